# Run by `cmake --install` (and cpack): writes the files that name the places
# of this install, for the prefix it installs to. The shipped files of
# contrib/ name the places of an install under /usr/local (so that they read
# as they are); here each of those places becomes this install's own. Then the
# settings (unless a sysop's are there already), the wrappers and the man
# pages. The UPSIEVE_* variables come from the install code of Install.cmake.

# The files name absolute places, also for --prefix with a relative path.
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)

# A GNUInstallDirs directory made absolute under this install's prefix.
function(upsieve_full_dir out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

upsieve_full_dir(BINDIR "${UPSIEVE_BINDIR}")
upsieve_full_dir(MANDIR "${UPSIEVE_MANDIR}")
upsieve_full_dir(MODULEDIR "${UPSIEVE_MODULE_DIR}")
upsieve_full_dir(DATADIR "${UPSIEVE_DATA_DIR}")
# The prefix /usr keeps its settings in /etc, as GNUInstallDirs has it.
if(UPSIEVE_SYSCONFDIR STREQUAL "etc" AND prefix STREQUAL "/usr")
  set(SYSCONFDIR "/etc/upsieve")
else()
  upsieve_full_dir(SYSCONFDIR "${UPSIEVE_SYSCONFDIR}/upsieve")
endif()
set(CONFIG "${SYSCONFDIR}/bbshost.toml")
set(VERSION "${UPSIEVE_VERSION}")

# Installs in turn may name other prefixes: each gets its own staging place.
string(MD5 stage_key "$ENV{DESTDIR}|${prefix}")
set(stage "${UPSIEVE_STAGE_DIR}/${stage_key}")
file(REMOVE_RECURSE "${stage}")
set(source "${UPSIEVE_SOURCE_DIR}")

# The shipped files that name places under /usr/local, with this install's.
file(GLOB_RECURSE shipped RELATIVE "${source}/contrib" "${source}/contrib/*")
foreach(name ${shipped})
  file(READ "${source}/contrib/${name}" text)
  if(NOT text MATCHES "/usr/local/")
    continue()
  endif()
  string(REPLACE "/usr/local/share/upsieve" "${DATADIR}" text "${text}")
  string(REPLACE "/usr/local/lib/upsieve" "${MODULEDIR}" text "${text}")
  string(REPLACE "/usr/local/etc/upsieve" "${SYSCONFDIR}" text "${text}")
  string(REPLACE "/usr/local/bin" "${BINDIR}" text "${text}")
  # Copied first so that the written file keeps the shipped one's mode.
  get_filename_component(dir "${name}" DIRECTORY)
  file(COPY "${source}/contrib/${name}" DESTINATION "${stage}/contrib/${dir}")
  file(WRITE "${stage}/contrib/${name}" "${text}")
  file(INSTALL "${stage}/contrib/${name}" DESTINATION "${DATADIR}/${dir}"
    USE_SOURCE_PERMISSIONS)
endforeach()

# The settings, from the sample; a sysop's own are kept.
if(EXISTS "$ENV{DESTDIR}${CONFIG}")
  message(STATUS "Kept: $ENV{DESTDIR}${CONFIG} (the new sample: ${DATADIR}/bbshost.toml)")
else()
  file(INSTALL "${stage}/contrib/bbshost.toml" DESTINATION "${SYSCONFDIR}")
endif()

# The wrappers, one per edition.
set(BBSHOST "${BINDIR}/bbshost")
foreach(edition en de)
  if(edition STREQUAL "en")
    set(WRAPPER upsieve)
    set(EDITION English)
  else()
    set(WRAPPER upsieve-de)
    set(EDITION German)
  endif()
  set(MODULE "${MODULEDIR}/upsieve_${edition}.so")
  configure_file("${source}/host/terminal/upsieve.sh.in" "${stage}/${WRAPPER}" @ONLY)
  file(INSTALL "${stage}/${WRAPPER}" DESTINATION "${BINDIR}"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
endforeach()

# The man pages, compressed as Debian keeps them.
foreach(page bbshost.1 purg_siv.1)
  configure_file("${source}/docs/man/${page}.in" "${stage}/man/${page}" @ONLY)
  file(ARCHIVE_CREATE OUTPUT "${stage}/${page}.gz" PATHS "${stage}/man/${page}"
    FORMAT raw COMPRESSION GZip)
  file(INSTALL "${stage}/${page}.gz" DESTINATION "${MANDIR}/man1")
endforeach()
