# The Debian package, built by CPack's DEB generator from the install rules (`make deb`), and the
# files only an installed program carries: the manual page, the copyright in the machine-readable
# format, the changelog and the screenshot. Included from src/app/CMakeLists.txt, after the
# desktop files.
#
# The version is the project's (the top-level project() call); the release date is that
# version's <release> in the metainfo, so a new version needs its release entry there first and
# the manual page, the changelog and the software catalogue agree.
include_guard(GLOBAL)

set(_tuvelka_packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(_tuvelka_packaging_out ${PROJECT_BINARY_DIR}/packaging)
# The project has no mail host of its own: the address is under the reserved .invalid domain, so it
# claims nobody's name. Whoever publishes the package sets theirs here.
set(TUVELKA_MAINTAINER "Tuvelka developers <tuvelka@tuvelka.invalid>" CACHE STRING
    "The Maintainer of the Debian package and of its changelog entry")

file(READ ${PROJECT_SOURCE_DIR}/src/app/desktop/${TUVELKA_APP_ID}.metainfo.xml _tuvelka_metainfo)
string(REPLACE "." "\\." _tuvelka_version_pattern "${PROJECT_VERSION}")
if(NOT _tuvelka_metainfo MATCHES "<release version=\"${_tuvelka_version_pattern}\" date=\"([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\"")
    message(FATAL_ERROR "src/app/desktop/${TUVELKA_APP_ID}.metainfo.xml has no <release version=\"${PROJECT_VERSION}\" "
                        "date=\"YYYY-MM-DD\"/>: add the release of the project's version there")
endif()
set(TUVELKA_RELEASE_DATE "${CMAKE_MATCH_1}-${CMAKE_MATCH_2}-${CMAKE_MATCH_3}")

# The date as a Debian changelog writes it (RFC 5322), the weekday by Sakamoto's method.
math(EXPR _tuvelka_year "${CMAKE_MATCH_1}")
math(EXPR _tuvelka_month "${CMAKE_MATCH_2}")
math(EXPR _tuvelka_day "${CMAKE_MATCH_3}")
set(_tuvelka_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
math(EXPR _tuvelka_index "${_tuvelka_month} - 1")
list(GET _tuvelka_offsets ${_tuvelka_index} _tuvelka_offset)
set(_tuvelka_y ${_tuvelka_year})
if(_tuvelka_month LESS 3)
    math(EXPR _tuvelka_y "${_tuvelka_y} - 1")
endif()
math(EXPR _tuvelka_weekday "(${_tuvelka_y} + ${_tuvelka_y} / 4 - ${_tuvelka_y} / 100 + ${_tuvelka_y} / 400 + ${_tuvelka_offset} + ${_tuvelka_day}) % 7")
set(_tuvelka_weekdays Sun Mon Tue Wed Thu Fri Sat)
set(_tuvelka_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET _tuvelka_weekdays ${_tuvelka_weekday} _tuvelka_weekday_name)
list(GET _tuvelka_months ${_tuvelka_index} _tuvelka_month_name)
set(TUVELKA_CHANGELOG_DATE "${_tuvelka_weekday_name}, ${CMAKE_MATCH_3} ${_tuvelka_month_name} ${CMAKE_MATCH_1} 00:00:00 +0000")

configure_file(${_tuvelka_packaging_dir}/tuvelka.1.in ${_tuvelka_packaging_out}/tuvelka.1 @ONLY)
configure_file(${_tuvelka_packaging_dir}/changelog.in ${_tuvelka_packaging_out}/changelog @ONLY)

# Compressed as Debian wants them: best compression, no name or time stamp in the header, so the
# same sources give the same bytes.
find_program(TUVELKA_GZIP gzip)
set(_tuvelka_compressed)
foreach(file tuvelka.1 changelog)
    add_custom_command(
        OUTPUT ${_tuvelka_packaging_out}/${file}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${_tuvelka_packaging_out}/${file} ${_tuvelka_packaging_out}/gz/${file}
        COMMAND ${TUVELKA_GZIP} -9nf ${_tuvelka_packaging_out}/gz/${file}
        COMMAND ${CMAKE_COMMAND} -E rename ${_tuvelka_packaging_out}/gz/${file}.gz ${_tuvelka_packaging_out}/${file}.gz
        DEPENDS ${_tuvelka_packaging_out}/${file}
        COMMENT "Compressing ${file}"
        VERBATIM)
    list(APPEND _tuvelka_compressed ${_tuvelka_packaging_out}/${file}.gz)
endforeach()
add_custom_target(tuvelka_package_files ALL DEPENDS ${_tuvelka_compressed})

install(FILES ${_tuvelka_packaging_out}/tuvelka.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Named after the package (GNUInstallDirs' DOCDIR would take the project's capitalised name).
install(FILES ${_tuvelka_packaging_dir}/copyright ${_tuvelka_packaging_out}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tuvelka)
# The picture the metainfo's screenshot shows, for catalogues built from the installed files.
install(FILES ${PROJECT_SOURCE_DIR}/docs/window.png DESTINATION ${CMAKE_INSTALL_DATADIR}/tuvelka/screenshots)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tuvelka)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TUVELKA_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "body mass index calculator")
# The control file's description after the synopsis above, in paragraphs (CPack indents them).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tuvelka computes the body mass index from a height (150 to 210 cm) and a
weight (40 to 160 kg) set with spin arrows, and shows it as a whole number in
a round gauge coloured by weight class; the status bar names the class.
A slider from 20 to 25 sets the weight to the ideal weight for the height at
that index.

It is one small native X11 window, in Finnish, that stays on top of other
windows. It keeps no settings and no data.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TUVELKA_MAINTAINER}")
# The libraries the program links are found by dpkg-shlibdeps. FreeType and fontconfig are opened
# with dlopen when the font caches miss, so no scan sees them; the window's faces resolve to
# Liberation Sans.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfontconfig1, libfreetype6, fonts-liberation2")
# The binary is stripped into the package; its debug symbols go to tuvelka-dbgsym, under
# /usr/lib/debug/.build-id, where debuggers look for them by the binary's build id.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGE_FILE_NAME tuvelka)    # the staging folder's name; the .deb is named DEB-DEFAULT
include(CPack)
