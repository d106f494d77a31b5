# What the Windows build adds before the sources: GoogleTest for the target, static linking, and
# the Wine prefix the cross-built tests run in.

# Debian ships GoogleTest as sources; built for the target like any other library of ours.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(lib gtest gtest_main gmock gmock_main)
    # Its sources do not build warning-free under our flags; they are not ours to fix.
    target_compile_options(${lib} PRIVATE -w)
    if(NOT TARGET GTest::${lib})
        add_library(GTest::${lib} ALIAS ${lib})
    endif()
endforeach()

# One file per program, no DLLs beside it: the C and C++ runtimes and winpthread linked in.
add_link_options(-static)
set(ZLIB_USE_STATIC_LIBS ON)
# No windows.h min/max macros, and only the API of the oldest Windows we run on (10).
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00 UNICODE _UNICODE)

# The tests run through Wine in a prefix of the build's own with a scratch HOME (tests/windows/
# wine-run), so no test touches the user's ~/.wine or configuration; one server for the run.
set(TUVELKA_WINE_RUN ${PROJECT_SOURCE_DIR}/tests/windows/wine-run)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TUVELKA_WINE_RUN} ${PROJECT_BINARY_DIR})
add_test(NAME wineprefix.setup COMMAND ${TUVELKA_WINE_RUN} ${PROJECT_BINARY_DIR} --setup)
add_test(NAME wineprefix.cleanup COMMAND ${TUVELKA_WINE_RUN} ${PROJECT_BINARY_DIR} --cleanup)
set_tests_properties(wineprefix.setup PROPERTIES FIXTURES_SETUP wineprefix)
set_tests_properties(wineprefix.cleanup PROPERTIES FIXTURES_CLEANUP wineprefix)
