# The application icon and the desktop integration. Included from src/app/CMakeLists.txt.
#
# Gives the lead:
#   TUVELKA_ICON_ICO     the generated MAINICON.ico (32 × 32 and 16 × 16, 16 colours), to embed:
#                        tuvelka_embed_resources(tuvelka NAME MAINICON FILE ${TUVELKA_ICON_ICO} ...)
#   TUVELKA_ICON48_ICO   MAINICON48.ico, the 48 × 48 image the X11 window icon adds
#   TUVELKA_APP_ID       the AppStream id, which also names the desktop file and the icon
#   tuvelka_icons        the target that generates the .ico files, the PNGs and the SVG (built by
#                        default)
# and install rules for the desktop entry, the hicolor icons and the metainfo. At the end of the
# including directory the program target `tuvelka`, if there is one, is made to depend on
# tuvelka_icons, so the .ico exists before the resource source that embeds it is generated.
include_guard(GLOBAL)

set(TUVELKA_APP_ID local.tuvelka.tuvelka)
# The sizes of the hicolor PNGs; icongen writes exactly these.
set(TUVELKA_ICON_SIZES 16 24 32 48 64 128 256)

add_subdirectory(${PROJECT_SOURCE_DIR}/tools/icongen ${PROJECT_BINARY_DIR}/tools/icongen)

set(_tuvelka_icon_sources
    ${PROJECT_SOURCE_DIR}/src/app/icons/MainIcon16.xpm
    ${PROJECT_SOURCE_DIR}/src/app/icons/MainIcon32.xpm
    ${PROJECT_SOURCE_DIR}/src/app/icons/MainIcon48.xpm)
set(TUVELKA_ICON_DIR ${CMAKE_CURRENT_BINARY_DIR}/icons)
set(TUVELKA_ICON_ICO ${TUVELKA_ICON_DIR}/MAINICON.ico)
set(TUVELKA_ICON48_ICO ${TUVELKA_ICON_DIR}/MAINICON48.ico)
set(TUVELKA_ICON_SVG ${TUVELKA_ICON_DIR}/tuvelka.svg)
set(_tuvelka_icon_outputs ${TUVELKA_ICON_ICO} ${TUVELKA_ICON48_ICO} ${TUVELKA_ICON_SVG})
foreach(size IN LISTS TUVELKA_ICON_SIZES)
    list(APPEND _tuvelka_icon_outputs ${TUVELKA_ICON_DIR}/tuvelka-${size}.png)
endforeach()

add_custom_command(
    OUTPUT ${_tuvelka_icon_outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TUVELKA_ICON_DIR}
    COMMAND tuvelka_icongen ${_tuvelka_icon_sources} ${TUVELKA_ICON_DIR}
    DEPENDS tuvelka_icongen ${_tuvelka_icon_sources}
    COMMENT "Generating the application icon"
    VERBATIM)
add_custom_target(tuvelka_icons ALL DEPENDS ${_tuvelka_icon_outputs})

# With Makefiles, two targets that both carry the icon rule could run it at the same time; making
# the program wait for tuvelka_icons leaves one of them to run it.
function(_tuvelka_order_icons)
    if(TARGET tuvelka)
        add_dependencies(tuvelka tuvelka_icons)
    endif()
endfunction()
cmake_language(DEFER CALL _tuvelka_order_icons)

set(_tuvelka_desktop_dir ${PROJECT_SOURCE_DIR}/src/app/desktop)
install(FILES ${_tuvelka_desktop_dir}/${TUVELKA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_tuvelka_desktop_dir}/${TUVELKA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN LISTS TUVELKA_ICON_SIZES)
    install(FILES ${TUVELKA_ICON_DIR}/tuvelka-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${TUVELKA_APP_ID}.png)
endforeach()
install(FILES ${TUVELKA_ICON_SVG}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${TUVELKA_APP_ID}.svg)
