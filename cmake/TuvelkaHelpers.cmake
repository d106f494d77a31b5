# One library per folder, from every .cpp in it.
function(tuvelka_folder_library name)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()

# What every test program gets: tests/TestEnvironment.cpp sets the source tree and a cache
# directory of the build's own before main (a ctest ENVIRONMENT list of two would be split at
# its semicolon by test discovery).
function(tuvelka_test_environment name)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/TestEnvironment.cpp)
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
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()
