# Everything besides the programs (their rules are in Programs.cmake and
# mxtime/), all below the install prefix; the machine itself (folders under
# /home and /var/www, /etc/sensors.d, /usr/local/bin/sensors) is left to the
# installed machine-setup.sh. The exact list is tests/install/files.txt.
set(MOXBREL_PROGRAMS netsampler tempsampler netchart tempchart statuspage mxtime mxexport)

foreach(p ${MOXBREL_PROGRAMS})
    install(FILES docs/man/${p}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES docs/man/moxbrel.7 DESTINATION ${CMAKE_INSTALL_MANDIR}/man7)

set(MOXBREL_DATADIR ${CMAKE_INSTALL_DATADIR}/moxbrel)
install(FILES statuspage/template/index.htm DESTINATION ${MOXBREL_DATADIR})
install(PROGRAMS scripts/machine-setup.sh DESTINATION ${MOXBREL_DATADIR})

set(MOXBREL_EXAMPLES ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES contrib/crontab DESTINATION ${MOXBREL_EXAMPLES})
install(FILES contrib/sensors.d/moxbrel.conf DESTINATION ${MOXBREL_EXAMPLES}/sensors.d)
install(PROGRAMS contrib/sensors-wrapper DESTINATION ${MOXBREL_EXAMPLES})
install(DIRECTORY contrib/systemd/ DESTINATION ${MOXBREL_EXAMPLES}/systemd
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
