# cpack -G DEB in a build folder: moxbrel_<version>_<arch>.deb with the
# installed files under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME moxbrel)
set(CPACK_PACKAGE_VENDOR "moxbrel")
set(CPACK_PACKAGE_CONTACT "moxbrel maintainers <root@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "Six one-shot programs run by cron or systemd timers: two samplers \
append the ppp0 byte counters and three temperatures to logs, two renderers turn the logs into BMP or PNG \
charts, statuspage fills an HTML page with the state of the machine, and mxtime prints the epoch \
seconds.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "net-tools, lm-sensors")
include(CPack)
