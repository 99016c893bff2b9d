# The two documents every Debian package carries in /usr/share/doc/<package>/,
# written at configure time from the files kept in the repository:
#   copyright      machine-readable (DEP-5), from LICENSE;
#   changelog      in Debian's changelog format, from NEWS, whose top entry
#                  must be this version. The package is native (its version
#                  has no Debian revision: the packaging lives here, with the
#                  code), so Debian expects changelog.gz, not changelog.Debian.gz.
# MOXBREL_MAINTAINER (Package.cmake) signs each changelog entry.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/NEWS)
set(MOXBREL_DOC_BUILD_DIR ${CMAKE_BINARY_DIR}/doc)

# copyright
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" holder "${license}")
set(holder "${CMAKE_MATCH_1}")
string(FIND "${license}" "Permission is hereby granted" start)
if(holder STREQUAL "" OR start LESS 0)
    message(FATAL_ERROR "LICENSE: no copyright line or no MIT permission text")
endif()
string(SUBSTRING "${license}" ${start} -1 terms)
string(STRIP "${terms}" terms)
# A DEP-5 license text: every line indented by one blank, empty lines as " .".
string(REGEX REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REGEX REPLACE "\n" "\n " terms "${terms}")
file(WRITE ${MOXBREL_DOC_BUILD_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}

Files: *
Copyright: ${holder}
License: Expat

License: Expat
 ${terms}
")

# changelog: each NEWS heading "moxbrel <version> (<yyyy-mm-dd>)" becomes
# "moxbrel (<version>) unstable; urgency=medium", the lines below it stay as
# they are, and a signature with that day closes the entry. A second release
# on one day gives its time, "(<yyyy-mm-dd> <hh:mm>)" in UTC, as each entry's
# signature must be later than the one before it.
# Read by lines without CMake's list separator getting in the way.
file(READ ${PROJECT_SOURCE_DIR}/NEWS news)
string(ASCII 1 semicolon)
string(REPLACE ";" "${semicolon}" news "${news}")
string(REPLACE "\n" ";" news "${news}")
set(changelog "")
set(entry "")
set(days Sun Mon Tue Wed Thu Fri Sat)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(heading "^${PROJECT_NAME} ([0-9.]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])( [0-2][0-9]:[0-5][0-9])?\\)$")
macro(moxbrel_close_entry)
    if(NOT entry STREQUAL "")
        string(STRIP "${body}" body)
        string(APPEND changelog "${entry}\n\n  ${body}\n\n -- ${MOXBREL_MAINTAINER}  ${signed}\n")
    endif()
endmacro()
foreach(line IN LISTS news)
    if(line MATCHES "${heading}")
        set(version ${CMAKE_MATCH_1})
        set(time "00:00")
        if(NOT CMAKE_MATCH_5 STREQUAL "")
            string(STRIP "${CMAKE_MATCH_5}" time)
        endif()
        math(EXPR y "${CMAKE_MATCH_2}")
        math(EXPR m "${CMAKE_MATCH_3}")
        math(EXPR d "${CMAKE_MATCH_4}")
        if(entry STREQUAL "" AND NOT version STREQUAL PROJECT_VERSION)
            message(FATAL_ERROR "NEWS: the top entry is ${version}, the project ${PROJECT_VERSION}")
        endif()
        moxbrel_close_entry()
        if(NOT changelog STREQUAL "")
            string(APPEND changelog "\n")
        endif()
        # Sakamoto's day of the week, 0 for Sunday.
        math(EXPR m0 "${m} - 1")
        list(GET months ${m0} month)
        set(shifts 0 3 2 5 0 3 5 1 4 6 2 4)
        list(GET shifts ${m0} shift)
        set(yy ${y})
        if(m LESS 3)
            math(EXPR yy "${y} - 1")
        endif()
        math(EXPR dow "(${yy} + ${yy} / 4 - ${yy} / 100 + ${yy} / 400 + ${shift} + ${d}) % 7")
        list(GET days ${dow} day)
        set(entry "${PROJECT_NAME} (${version}) unstable; urgency=medium")
        set(signed "${day}, ${d} ${month} ${y} ${time}:00 +0000")
        set(body "")
    elseif(entry STREQUAL "")
        message(FATAL_ERROR "NEWS: the first line is not \"${PROJECT_NAME} <version> (<yyyy-mm-dd>)\" or \"(<yyyy-mm-dd> <hh:mm>)\"")
    else()
        string(APPEND body "${line}\n")
    endif()
endforeach()
moxbrel_close_entry()
string(REPLACE "${semicolon}" ";" changelog "${changelog}")
file(WRITE ${MOXBREL_DOC_BUILD_DIR}/changelog "${changelog}")
