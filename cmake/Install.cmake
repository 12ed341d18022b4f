# Install rules: bbshost, PURG_SIV, the two module editions, the wrappers, the
# shipped files of contrib/, the settings and the man pages, laid out by
# GNUInstallDirs.
#
# The settings, wrappers and man pages name the places of the installed
# programs. Those are known only when installing (`cmake --install BUILD
# --prefix P` may name another prefix than the one configured), so they are
# written then, by InstallConfigured.cmake, from the prefix of that install.
include(GNUInstallDirs)

set(UPSIEVE_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/upsieve)
set(UPSIEVE_DATA_DIR ${CMAKE_INSTALL_DATADIR}/upsieve)

install(TARGETS bbshost purg_siv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS upsieve_en upsieve_de LIBRARY DESTINATION ${UPSIEVE_MODULE_DIR})
# bbshost.toml names installed places: it is written at install time.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/contrib/ DESTINATION ${UPSIEVE_DATA_DIR}
  USE_SOURCE_PERMISSIONS PATTERN bbshost.toml EXCLUDE)

install(CODE "
  set(UPSIEVE_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
  set(UPSIEVE_STAGE_DIR \"${PROJECT_BINARY_DIR}/install-stage\")
  set(UPSIEVE_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(UPSIEVE_SYSCONFDIR \"${CMAKE_INSTALL_SYSCONFDIR}\")
  set(UPSIEVE_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
  set(UPSIEVE_MODULE_DIR \"${UPSIEVE_MODULE_DIR}\")
  set(UPSIEVE_DATA_DIR \"${UPSIEVE_DATA_DIR}\")
  set(UPSIEVE_VERSION \"${PROJECT_VERSION}\")
")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/InstallConfigured.cmake)
