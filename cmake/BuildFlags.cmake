# With MOXBREL_DPKG_BUILDFLAGS (the install preset, and so the .deb) the
# programs are built as Debian builds its packages: the compiler and linker
# flags of dpkg-buildflags with every hardening feature on (PIE, which g++
# already defaults to, stack protector, fortified functions, read-only
# relocations bound at start-up). They come first, so the build type's
# optimisation level (-O3 for Release) still decides; the bench's hardening
# mode measures what they cost (bench/run.sh hardening).
if(NOT MOXBREL_DPKG_BUILDFLAGS)
    return()
endif()
find_program(MOXBREL_DPKG_BUILDFLAGS_TOOL dpkg-buildflags)
if(NOT MOXBREL_DPKG_BUILDFLAGS_TOOL)
    message(FATAL_ERROR "The hardening flags come from dpkg-buildflags: apt-get install dpkg-dev "
        "(or configure with -DMOXBREL_DPKG_BUILDFLAGS=OFF for a build without them)")
endif()
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${MOXBREL_DPKG_BUILDFLAGS_TOOL} --get ${kind}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE flags_${kind}
        OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
endforeach()
string(APPEND CMAKE_CXX_FLAGS " ${flags_CPPFLAGS} ${flags_CXXFLAGS}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${flags_LDFLAGS}")
message(STATUS "dpkg-buildflags: ${flags_CPPFLAGS} ${flags_CXXFLAGS} ${flags_LDFLAGS}")
