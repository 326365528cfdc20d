# The Debian package: CPack's DEB generator over the project's own install
# rules, so that the package holds exactly what `cmake --install` installs
# and its version is the project's. scripts/package.sh builds it.
#
# With KELVR8_DEB_LAYOUT the install takes Debian's shape: the licence as a
# machine-readable copyright file and a changelog in the package's doc folder,
# the man page compressed.
option(KELVR8_DEB_LAYOUT "Install in the shape a Debian package needs" OFF)

set(KELVR8_PACKAGE_NAME kelvr8)
set(KELVR8_PACKAGING ${PROJECT_SOURCE_DIR}/packaging)

if(KELVR8_DEB_LAYOUT)
  include(GNUInstallDirs)
  # The changelog's latest entry is the package's version; a version bump
  # without an entry would ship a changelog that lies.
  file(STRINGS ${KELVR8_PACKAGING}/changelog changelogHead LIMIT_COUNT 1)
  string(REGEX MATCH "^${KELVR8_PACKAGE_NAME} \\(([^)]+)\\)" _ "${changelogHead}")
  if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "packaging/changelog starts at '${CMAKE_MATCH_1}', the project is at "
                        "'${PROJECT_VERSION}': add an entry for the new version")
  endif()

  set(docDir ${CMAKE_INSTALL_DATADIR}/doc/${KELVR8_PACKAGE_NAME})
  # gzip -n: no name or time in the header, so two builds are byte-identical.
  set(changelogGz ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
  set(manGz ${PROJECT_BINARY_DIR}/packaging/kelvr8.1.gz)
  add_custom_command(
    OUTPUT ${changelogGz} ${manGz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${KELVR8_PACKAGING}/changelog ${changelogGz}
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${PROJECT_SOURCE_DIR}/doc/kelvr8.1 ${manGz}
    DEPENDS ${KELVR8_PACKAGING}/changelog ${PROJECT_SOURCE_DIR}/doc/kelvr8.1
    VERBATIM)
  add_custom_target(kelvr8packaging ALL DEPENDS ${changelogGz} ${manGz})
  # The plain man page and LICENSE that app/ installs give way to the
  # compressed page and the copyright file, which carries the same licence.
  install(CODE "
    set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    file(REMOVE \"\${root}/${CMAKE_INSTALL_MANDIR}/man1/kelvr8.1\"
                \"\${root}/${CMAKE_INSTALL_DOCDIR}/LICENSE\")
    file(GLOB left \"\${root}/${CMAKE_INSTALL_DOCDIR}/*\")
    if(NOT left)
      file(REMOVE_RECURSE \"\${root}/${CMAKE_INSTALL_DOCDIR}\")
    endif()
  ")
  # As Debian's own builds do: the compiler's version notes are no use to
  # anyone running the program.
  if(CMAKE_OBJCOPY)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kelvr8\"
                        COMMAND_ERROR_IS_FATAL ANY)
      endif()
    ")
  endif()
  install(FILES ${manGz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${KELVR8_PACKAGING}/copyright ${changelogGz} DESTINATION ${docDir})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KELVR8_PACKAGE_NAME})
# All four numbers; CPack's default stops at the third.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The kelVR8 developers")
set(CPACK_PACKAGE_CONTACT "kelVR8 developers <developers@kelvr8.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "MD5 checksum tool for the desktop")
set(CPACK_PACKAGE_DESCRIPTION
    "kelVR8 computes the MD5 digests of files and checks them against expected
digests. It keeps a list of files with a status for each (pending, match,
no match, error), compares a digest with a pasted reference character by
character, verifies whole checksum lists as md5sum writes them, and writes
such lists. Later launches hand their files to the running window.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KELVR8_HOMEPAGE}")
# Libraries the binary links come from dpkg-shlibdeps. What Qt loads at run
# time is no link: the platform plugins, X's (libqt6gui6 recommends them too)
# and Wayland's, which nothing else brings to a Wayland desktop without
# XWayland; and Qt's own catalogs for the file dialogs and message boxes.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-qpa-plugins, qt6-wayland, qt6-translations-l10n")
# The desktop's own file dialogs: GTK's, or the portal's in a sandbox.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-gtk-platformtheme, qt6-xdgdesktopportal-platformtheme")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
