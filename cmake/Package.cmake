# The Debian package: `cpack -G DEB` in a Release build makes upsieve_*.deb
# with the programs under /usr and the settings in /etc/upsieve as a conffile.
set(UPSIEVE_DEB_SETTINGS /etc/upsieve/bbshost.toml)

# README.Debian goes into the package only; it names the package's places.
set(CONFIG ${UPSIEVE_DEB_SETTINGS})
set(DATADIR /usr/share/upsieve)
configure_file(${PROJECT_SOURCE_DIR}/docs/debian/README.Debian.in
  ${PROJECT_BINARY_DIR}/debian/README.Debian @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/debian/README.Debian
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/upsieve COMPONENT debian EXCLUDE_FROM_ALL)
file(WRITE ${PROJECT_BINARY_DIR}/debian/conffiles "${UPSIEVE_DEB_SETTINGS}\n")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME upsieve)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "UPSIEVE developers <upsieve@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "upload checker for a bulletin board system")
# CPack indents the lines below the summary and marks the empty one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[
UPSIEVE checks a caller's uploads on a node of a BBS: it receives them
with an outside transfer protocol, tests each archive with an outside
archiver, scans it with an outside virus scanner, checks its age,
repacks it, lists it in FILES.BBS, adds it to the file index, logs it
and thanks the caller.

The package holds bbshost, the host that runs the checker for one
caller, the checker in an English and a German edition, the wrappers
upsieve and upsieve-de, and purg_siv, a tree delete tool.]])
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Under /usr, with DESTDIR, so that what the install writes names /usr and
# the settings land in /etc.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The default settings receive with rz, unpack and repack ZIP with Info-ZIP
# and scan with clamdscan against a clamd of the node's own: without them no
# upload is filed. clamscan is the scanner without a clamd; ARJ, 7-Zip, LHA,
# RAR and bzip2'ed tar uploads need their own archivers.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "lrzsz, unzip, zip, clamdscan, clamav-daemon")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "clamav, arj, p7zip-full, lhasa, unar, bzip2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# One package with everything, README.Debian included.
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${PROJECT_BINARY_DIR};upsieve;Unspecified;/" "${PROJECT_BINARY_DIR};upsieve;debian;/")
include(CPack)
