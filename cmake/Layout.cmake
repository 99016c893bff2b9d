# The packager's choices (MOXBREL_HOME, MOXBREL_WEB_DIR, MOXBREL_INTERFACE, set
# in CMakeLists.txt) and the project folder below the home folder reach the
# programs as macros for common/layout.h. The
# files installed beside them (man pages, the setup script, the examples)
# are kept in the repository as today's machine has them; moxbrel_layout()
# writes each into the build tree with the chosen values in place of those
# defaults, so that a default build installs them byte for byte.

# Each value goes into C++ string literals, shell scripts and a command line:
# plain names only, and absolute folders without a trailing slash.
foreach(var MOXBREL_HOME MOXBREL_WEB_DIR)
    if(NOT ${var} MATCHES "^(/[A-Za-z0-9._-]+)+$" OR ${var} MATCHES "/\\.\\.?(/|$)")
        message(FATAL_ERROR "${var}=\"${${var}}\": an absolute folder of letters, digits, "
            "'.', '_' and '-', without a trailing slash")
    endif()
endforeach()
if(NOT MOXBREL_INTERFACE MATCHES "^[A-Za-z0-9][A-Za-z0-9._-]*$")
    message(FATAL_ERROR "MOXBREL_INTERFACE=\"${MOXBREL_INTERFACE}\": an interface name "
        "(letters, digits, '.', '_', '-')")
endif()
# The project folder: the two logs, mxalert's state, and the page template in data/. Moving
# the logs to another folder is this line (and the text of README).
set(MOXBREL_PROJECT_DIR "${MOXBREL_HOME}/develop/moxbrel")
if(NOT MOXBREL_PROJECT_DIR MATCHES "^(/[A-Za-z0-9._-]+)+$")
    message(FATAL_ERROR "MOXBREL_PROJECT_DIR=\"${MOXBREL_PROJECT_DIR}\": an absolute folder")
endif()

# The names the programs, the schedule and the setup meet at, each spelled
# here once: the logs and the template folder in the project folder, the
# page (in the template folder and in the web folder), the charts' pictures
# and nettotals' page in the web folder (the shipped crontab's -o names), and
# the programs'
# scratch names in /tmp, which the setup takes back from other owners. The
# programs have them through common/layout.h, the scripts through layout.sh.
set(MOXBREL_TRAFFIC_LOG netst.log)
set(MOXBREL_TEMPERATURE_LOG tempst.log)
set(MOXBREL_TEMPLATE_DIR data)
set(MOXBREL_PAGE index.htm)
set(MOXBREL_SETTINGS panel.conf)
set(MOXBREL_ALERT_STATE mxalert.state)
set(MOXBREL_ALERT_LOCK mxalert.lock)
set(MOXBREL_PICTURES net1.png net2.png temp.png)
set(MOXBREL_TOTALS totals.htm)
set(MOXBREL_TRAFFIC_CAPTURE mxntmp)
set(MOXBREL_PROCESS_CAPTURE mxptmp)
set(MOXBREL_SENSORS_CAPTURE mxmain_sen)
set(MOXBREL_TEMPERATURE_CAPTURE tempst.tmp)
set(MOXBREL_COLLECTED collect.txt)
set(MOXBREL_SCRATCH ${MOXBREL_TRAFFIC_CAPTURE} ${MOXBREL_PROCESS_CAPTURE}
    ${MOXBREL_SENSORS_CAPTURE} ${MOXBREL_TEMPERATURE_CAPTURE} ${MOXBREL_COLLECTED})

# The project's user is the owner of the home folder; the schedule and the
# setup name it after the folder's last component, as today's tovik.
get_filename_component(MOXBREL_USER "${MOXBREL_HOME}" NAME)

# The defaults as the kept files spell them, longest first so that the home
# folder is replaced before the user's name inside it.
set(MOXBREL_LAYOUT_DEFAULTS
    "/var/www/htdocs/moxbrel" "${MOXBREL_WEB_DIR}"
    "/home/tovik/develop/moxbrel" "${MOXBREL_PROJECT_DIR}"
    "/home/tovik" "${MOXBREL_HOME}"
    "tovik" "${MOXBREL_USER}"
    "ppp0" "${MOXBREL_INTERFACE}")

set(MOXBREL_LAYOUT_BUILD_DIR ${CMAKE_BINARY_DIR}/layout)

# Written only when changed, so that what depends on it is not rebuilt.
function(moxbrel_write_changed file text)
    if(EXISTS ${file})
        file(READ ${file} old)
        if(old STREQUAL text)
            return()
        endif()
    endif()
    file(WRITE ${file} "${text}")
endfunction()

# moxbrel_layout(<source relative to the project> <output variable>)
# writes the source with the chosen values into build/layout/ (at configure
# time, again whenever the source changes) and names the copy in <output>.
function(moxbrel_layout source out)
    set(from ${PROJECT_SOURCE_DIR}/${source})
    set(to ${MOXBREL_LAYOUT_BUILD_DIR}/${source})
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${from})
    file(READ ${from} text)
    set(pairs ${MOXBREL_LAYOUT_DEFAULTS})
    while(pairs)
        list(POP_FRONT pairs default chosen)
        string(REPLACE "${default}" "${chosen}" text "${text}")
    endwhile()
    moxbrel_write_changed(${to} "${text}")
    set(${out} ${to} PARENT_SCOPE)
endfunction()

# The same values for the shell scripts of the build tree (scripts/demo.sh,
# bench/, the tests' scripts) and for the installed setup, which reads its
# copy in share/moxbrel/: the folders as the programs see them, the names
# relative to their folders (the lists space-separated).
list(JOIN MOXBREL_PICTURES " " pictures)
list(JOIN MOXBREL_SCRATCH " " scratch)
moxbrel_write_changed(${MOXBREL_LAYOUT_BUILD_DIR}/layout.sh
"# Written by cmake/Layout.cmake: the fixed folders and names of this build.
home='${MOXBREL_HOME}'
project='${MOXBREL_PROJECT_DIR}'
web='${MOXBREL_WEB_DIR}'
interface='${MOXBREL_INTERFACE}'
user='${MOXBREL_USER}'
# In the project folder.
traffic_log='${MOXBREL_TRAFFIC_LOG}'
temperature_log='${MOXBREL_TEMPERATURE_LOG}'
template_dir='${MOXBREL_TEMPLATE_DIR}'
# In the template folder and in the web folder.
page='${MOXBREL_PAGE}'
# In the template folder.
settings='${MOXBREL_SETTINGS}'
# In the project folder: mxalert's.
alert_state='${MOXBREL_ALERT_STATE}'
alert_lock='${MOXBREL_ALERT_LOCK}'
# In the web folder.
pictures='${pictures}'
totals='${MOXBREL_TOTALS}'
# In /tmp.
traffic_capture='${MOXBREL_TRAFFIC_CAPTURE}'
process_capture='${MOXBREL_PROCESS_CAPTURE}'
sensors_capture='${MOXBREL_SENSORS_CAPTURE}'
temperature_capture='${MOXBREL_TEMPERATURE_CAPTURE}'
collected='${MOXBREL_COLLECTED}'
scratch='${scratch}'
")
