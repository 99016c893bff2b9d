# cpack -G DEB in a build folder: moxbrel_<version>_<arch>.deb with the
# installed files under /usr. A native package (no Debian revision in the
# version): the packaging is kept here, with the code.
#
# The maintainer, as Debian's tools take it: DEBFULLNAME and DEBEMAIL of the
# environment at configure time (DEBEMAIL may also be "Name <address>"),
# otherwise the project's own neutral address.
set(MOXBREL_MAINTAINER_NAME "moxbrel developers")
set(MOXBREL_MAINTAINER_EMAIL "moxbrel@example.org")
if(DEFINED ENV{DEBEMAIL} AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
    if("$ENV{DEBEMAIL}" MATCHES "^(.*[^ ]) *<([^>]+)>$")
        set(MOXBREL_MAINTAINER_NAME "${CMAKE_MATCH_1}")
        set(MOXBREL_MAINTAINER_EMAIL "${CMAKE_MATCH_2}")
    else()
        set(MOXBREL_MAINTAINER_EMAIL "$ENV{DEBEMAIL}")
    endif()
endif()
if(DEFINED ENV{DEBFULLNAME} AND NOT "$ENV{DEBFULLNAME}" STREQUAL "")
    set(MOXBREL_MAINTAINER_NAME "$ENV{DEBFULLNAME}")
endif()
set(MOXBREL_MAINTAINER "${MOXBREL_MAINTAINER_NAME} <${MOXBREL_MAINTAINER_EMAIL}>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME moxbrel)
set(CPACK_PACKAGE_VENDOR "moxbrel")
set(CPACK_PACKAGE_CONTACT "${MOXBREL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MOXBREL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "status panel of a home server: traffic, temperatures, charts")
set(CPACK_PACKAGE_DESCRIPTION "Seven one-shot programs run by cron or systemd timers as an
ordinary user. Two samplers append the ${MOXBREL_INTERFACE} byte counters and three
temperatures to logs, two renderers turn the logs into BMP or PNG charts,
statuspage fills an HTML page with the state of the machine, mxexport gives
the readings to Prometheus, and mxtime prints the epoch seconds.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "net-tools, lm-sensors")
# The prerm takes away what the machine setup placed when the package goes.
set(MOXBREL_PACKAGE_PREFIX "${CPACK_PACKAGING_INSTALL_PREFIX}")
configure_file(cmake/prerm.in "${CMAKE_BINARY_DIR}/debian/prerm" @ONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${CMAKE_BINARY_DIR}/debian/prerm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
