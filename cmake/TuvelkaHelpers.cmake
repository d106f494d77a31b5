# The .cpp files of the current folder for this platform: a file whose name ends in Posix.cpp is
# only for the POSIX systems, one ending in Win32.cpp or Gdi.cpp only for Windows (the small
# per-platform halves of what the standard library does not cover, and the GDI back ends).
function(tuvelka_platform_sources out)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(WIN32)
        list(FILTER sources EXCLUDE REGEX "Posix\\.cpp$")
    else()
        list(FILTER sources EXCLUDE REGEX "(Win32|Gdi)\\.cpp$")
    endif()
    set(${out} ${sources} PARENT_SCOPE)
endfunction()

# One library per folder, from every .cpp in it (for this platform).
function(tuvelka_folder_library name)
    tuvelka_platform_sources(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()

# What every test program gets: tests/TestEnvironment.cpp sets the source tree and a cache
# directory of the build's own before main (a ctest ENVIRONMENT list of two would be split at
# its semicolon by test discovery).
function(tuvelka_test_environment name)
    if(WIN32)
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/TestEnvironment.cpp
                       ${PROJECT_SOURCE_DIR}/tests/TestEnvironmentWin32.cpp)
    else()
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/TestEnvironment.cpp
                       ${PROJECT_SOURCE_DIR}/tests/TestEnvironmentPosix.cpp)
    endif()
    target_compile_definitions(${name} PRIVATE TUVELKA_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                               TUVELKA_TEST_CACHE_HOME="${PROJECT_BINARY_DIR}/test-cache")
endfunction()

# One test program per test folder, from every .cpp in it, registered with ctest.
function(tuvelka_folder_tests name)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_executable(${name} ${sources})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest_main GTest::gmock)
    tuvelka_test_environment(${name})
    tuvelka_discover_tests(${name})
endfunction()

# gtest_discover_tests, for a cross build at test time: building needs no emulator then, and the
# tests run in the Wine prefix that the fixture makes (cmake/TuvelkaWindows.cmake).
function(tuvelka_discover_tests name)
    if(WIN32)
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST ${ARGN}
            PROPERTIES FIXTURES_REQUIRED wineprefix)
    else()
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${ARGN})
    endif()
endfunction()
