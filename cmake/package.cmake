# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

# `make package`: a Debian package of what `make install` installs, into /usr. Its run-time
# dependencies come from dpkg-shlibdeps (dpkg-dev), which needs `file` to find the binaries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvena)
set(CPACK_PACKAGE_VENDOR "Korvena developers")
set(CPACK_PACKAGE_CONTACT "${KORVENA_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "mouse-driven benchmark of floppy, hard disk and CD-ROM drives")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The long description; CPack puts the summary before it and indents it as Debian wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Korvena measures how fast a floppy drive, a hard disk and a CD-ROM drive read
and write, sequentially and at random places, and shows each figure in bytes
per second as a bar with its number, in a 640 x 480, 16-colour window worked
with the mouse or the keys. A small wireframe 3D intro plays first.

Every figure is the device's: files a test writes are flushed to the device
when they are closed, cached pages are dropped before a phase is timed, and
the phases are timed by the monotonic clock. A drive letter names any host
directory, and mounted media get their letters by themselves.

Every run is kept in a history of runs, one JSON line each. korvena-figures
runs the same tests from a terminal, prints the figures as text or JSON, lists
the history as a table and plots its figures against time.")
# Directories CPack makes itself would otherwise be group-writable under a umask of 002.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)

# The package's test builds a package of this build tree; a sanitizer build is no package.
if(BUILD_TESTING AND NOT KORVENA_SANITIZE)
    add_test(NAME package_deb COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package_deb.sh
                                      ${CMAKE_BINARY_DIR})
    set_tests_properties(package_deb PROPERTIES TIMEOUT 600 RESOURCE_LOCK dpkg)
endif()
if(BUILD_TESTING)
    add_test(NAME man_pages COMMAND bash ${CMAKE_SOURCE_DIR}/tests/man_pages.sh
             $<TARGET_FILE:korvena> ${CMAKE_SOURCE_DIR}/docs/korvena.1
             $<TARGET_FILE:korvena-figures> ${CMAKE_SOURCE_DIR}/docs/korvena-figures.1)
endif()
