# The optional parts of the build and the Debian packages they come from, for the Makefile.
#
# A part is found or not each time CMake configures; at the end of the configure step the parts
# that were not found are written to ${CMAKE_BINARY_DIR}/missing-parts.txt, one line each:
#
#   <goal> <part> <package> [<package> ...]
#
# The Makefile's goals install their packages, configure again (so CMake looks again for what it
# did not find before) and then stop with one line if a part their build needs is still listed.
#
#   tuvelka_part(<goal> TARGET <target> <package>...)    the part is the target; it exists
#                                                         only when its packages were found
#   tuvelka_part(<goal> PROGRAM <program> <package>...)  a program found on PATH
#
# A new goal (for example a Windows cross build) adds its lines here and calls the Makefile's
# `require` with its name.
include_guard(GLOBAL)

set_property(GLOBAL PROPERTY TUVELKA_PARTS "")

function(tuvelka_part goal kind name)
    if(NOT kind MATCHES "^(TARGET|PROGRAM)$" OR NOT ARGN)
        message(FATAL_ERROR "tuvelka_part(${goal} ${kind} ${name}): expected TARGET or PROGRAM and at least one package")
    endif()
    list(JOIN ARGN " " packages)
    set_property(GLOBAL APPEND PROPERTY TUVELKA_PARTS "${goal}|${kind}|${name}|${packages}")
endfunction()

# Targets exist only once every directory has been read, so the check runs at the end.
function(_tuvelka_write_missing_parts)
    get_property(parts GLOBAL PROPERTY TUVELKA_PARTS)
    set(lines "")
    foreach(part IN LISTS parts)
        string(REPLACE "|" ";" fields "${part}")
        list(GET fields 0 goal)
        list(GET fields 1 kind)
        list(GET fields 2 name)
        list(GET fields 3 packages)
        if(kind STREQUAL "TARGET")
            if(TARGET ${name})
                continue()
            endif()
        else()
            # Not cached: a program installed since the last configure is found the next time.
            unset(_tuvelka_program)
            find_program(_tuvelka_program ${name} NO_CACHE)
            if(_tuvelka_program)
                continue()
            endif()
        endif()
        string(APPEND lines "${goal} ${name} ${packages}\n")
    endforeach()
    file(WRITE ${CMAKE_BINARY_DIR}/missing-parts.txt "${lines}")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _tuvelka_write_missing_parts)

# What `make bench` measures: the measuring client, the Xlib floor and the three toolkits.
tuvelka_part(bench TARGET first-frame libxdamage-dev libxtst-dev)
tuvelka_part(bench TARGET peer-xlib libx11-dev)
tuvelka_part(bench TARGET peer-fltk libfltk1.3-dev)
tuvelka_part(bench TARGET peer-gtk3 libgtk-3-dev)
tuvelka_part(bench TARGET peer-qt5 qtbase5-dev)

# What `make deb` runs: CPack's DEB generator finds the libraries with dpkg-shlibdeps, the ELF
# files with file, splits the debug symbols with objcopy and readelf; the build compresses the
# manual page and the changelog with gzip.
tuvelka_part(deb PROGRAM dpkg-shlibdeps dpkg-dev)
tuvelka_part(deb PROGRAM file file)
tuvelka_part(deb PROGRAM objcopy binutils)
tuvelka_part(deb PROGRAM readelf binutils)
tuvelka_part(deb PROGRAM gzip gzip)
