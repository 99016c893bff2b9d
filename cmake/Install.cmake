# Everything besides the programs (their rules are in Programs.cmake and
# mxtime/), all below the install prefix; the machine itself (folders under
# /home and /var/www, /etc/sensors.d, /usr/local/bin/sensors) is left to the
# installed machine-setup.sh. The exact list is tests/install/files.txt.
set(MOXBREL_PROGRAMS netsampler tempsampler netchart tempchart statuspage mxtime mxexport)

include(cmake/DebianDocs.cmake)

# Man pages and the changelog go out compressed, as Debian has them, by
# either install route (man reads both): gzip -9n, so that the same page
# always gives the same bytes (no name, no time stamp inside).
function(moxbrel_gzip source output)
    add_custom_command(OUTPUT ${output}
        COMMAND sh -c "gzip -9n <\"$1\" >\"$2\"" sh ${source} ${output}
        DEPENDS ${source}
        VERBATIM)
    set_property(GLOBAL APPEND PROPERTY MOXBREL_GZIPPED ${output})
endfunction()

foreach(p ${MOXBREL_PROGRAMS})
    moxbrel_gzip(${PROJECT_SOURCE_DIR}/docs/man/${p}.1 ${MOXBREL_DOC_BUILD_DIR}/${p}.1.gz)
    install(FILES ${MOXBREL_DOC_BUILD_DIR}/${p}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
moxbrel_gzip(${PROJECT_SOURCE_DIR}/docs/man/moxbrel.7 ${MOXBREL_DOC_BUILD_DIR}/moxbrel.7.gz)
install(FILES ${MOXBREL_DOC_BUILD_DIR}/moxbrel.7.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man7)

moxbrel_gzip(${MOXBREL_DOC_BUILD_DIR}/changelog ${MOXBREL_DOC_BUILD_DIR}/changelog.gz)
install(FILES ${MOXBREL_DOC_BUILD_DIR}/changelog.gz ${MOXBREL_DOC_BUILD_DIR}/copyright
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
get_property(gzipped GLOBAL PROPERTY MOXBREL_GZIPPED)
add_custom_target(moxbrel_docs ALL DEPENDS ${gzipped})

set(MOXBREL_DATADIR ${CMAKE_INSTALL_DATADIR}/moxbrel)
install(FILES statuspage/template/index.htm DESTINATION ${MOXBREL_DATADIR})
install(PROGRAMS scripts/machine-setup.sh DESTINATION ${MOXBREL_DATADIR})

set(MOXBREL_EXAMPLES ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES contrib/crontab DESTINATION ${MOXBREL_EXAMPLES})
install(FILES contrib/sensors.d/moxbrel.conf DESTINATION ${MOXBREL_EXAMPLES}/sensors.d)
install(PROGRAMS contrib/sensors-wrapper DESTINATION ${MOXBREL_EXAMPLES})
install(FILES contrib/nginx/moxbrel DESTINATION ${MOXBREL_EXAMPLES}/nginx)
install(DIRECTORY contrib/systemd/ DESTINATION ${MOXBREL_EXAMPLES}/systemd
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The one lintian tag the package's programs raise as a false alarm, and why.
install(FILES cmake/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
    RENAME moxbrel)
