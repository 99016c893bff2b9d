# Everything besides the programs (their rules are in Programs.cmake and
# mxtime/), all below the install prefix; the machine itself (folders under
# /home and /var/www, /etc/sensors.d, /usr/local/bin/sensors) is left to the
# installed machine-setup.sh. The exact list is tests/install/files.txt.
set(MOXBREL_PROGRAMS netsampler tempsampler netchart tempchart statuspage mxtime mxexport nettotals mxalert)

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

# The pages, the setup script and the examples are the build's copies
# (Layout.cmake): the same bytes as the kept files in a default build.
foreach(p ${MOXBREL_PROGRAMS})
    moxbrel_layout(docs/man/${p}.1 page)
    moxbrel_gzip(${page} ${MOXBREL_DOC_BUILD_DIR}/${p}.1.gz)
    install(FILES ${MOXBREL_DOC_BUILD_DIR}/${p}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
moxbrel_layout(docs/man/moxbrel.7 page)
moxbrel_gzip(${page} ${MOXBREL_DOC_BUILD_DIR}/moxbrel.7.gz)
install(FILES ${MOXBREL_DOC_BUILD_DIR}/moxbrel.7.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man7)

moxbrel_gzip(${MOXBREL_DOC_BUILD_DIR}/changelog ${MOXBREL_DOC_BUILD_DIR}/changelog.gz)
install(FILES ${MOXBREL_DOC_BUILD_DIR}/changelog.gz ${MOXBREL_DOC_BUILD_DIR}/copyright
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
get_property(gzipped GLOBAL PROPERTY MOXBREL_GZIPPED)
add_custom_target(moxbrel_docs ALL DEPENDS ${gzipped})

set(MOXBREL_DATADIR ${CMAKE_INSTALL_DATADIR}/moxbrel)
moxbrel_layout(statuspage/template/index.htm template)
install(FILES ${template} DESTINATION ${MOXBREL_DATADIR})
moxbrel_layout(contrib/panel.conf settings)
install(FILES ${settings} DESTINATION ${MOXBREL_DATADIR})
moxbrel_layout(scripts/machine-setup.sh setup)
install(PROGRAMS ${setup} DESTINATION ${MOXBREL_DATADIR})
# Beside it, read by it: the steps it runs as the project's user, and the
# names of the files the programs meet at.
moxbrel_layout(scripts/machine-setup-steps.sh steps)
install(FILES ${steps} ${MOXBREL_LAYOUT_BUILD_DIR}/layout.sh DESTINATION ${MOXBREL_DATADIR})

set(MOXBREL_EXAMPLES ${CMAKE_INSTALL_DOCDIR}/examples)
moxbrel_layout(contrib/crontab crontab)
install(FILES ${crontab} DESTINATION ${MOXBREL_EXAMPLES})
moxbrel_layout(contrib/cron.d/moxbrel cron_d)
install(FILES ${cron_d} DESTINATION ${MOXBREL_EXAMPLES}/cron.d)
install(FILES contrib/sensors.d/moxbrel.conf DESTINATION ${MOXBREL_EXAMPLES}/sensors.d)
install(PROGRAMS contrib/sensors-wrapper DESTINATION ${MOXBREL_EXAMPLES})
moxbrel_layout(contrib/nginx/moxbrel site)
install(FILES ${site} DESTINATION ${MOXBREL_EXAMPLES}/nginx)
file(GLOB units RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/contrib/systemd/*)
foreach(unit ${units})
    moxbrel_layout(${unit} unit)
    install(FILES ${unit} DESTINATION ${MOXBREL_EXAMPLES}/systemd)
endforeach()

# The one lintian tag the package's programs raise as a false alarm, and why.
install(FILES cmake/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
    RENAME moxbrel)
