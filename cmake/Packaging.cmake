# Install layout and Debian package.
# Included from the top level after src/ and resources/, so the program targets exist here.

install(TARGETS quenvar-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET quenvar)
    install(TARGETS quenvar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

configure_file(${PROJECT_SOURCE_DIR}/resources/man/quenvar-cli.1.in
    ${PROJECT_BINARY_DIR}/man/quenvar-cli.1 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/man/quenvar-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TARGET quenvar)
    configure_file(${PROJECT_SOURCE_DIR}/resources/man/quenvar.1.in
        ${PROJECT_BINARY_DIR}/man/quenvar.1 @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/man/quenvar.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quenvar RENAME copyright)

# `cpack -G DEB` in the build folder makes quenvar_<version>_<arch>.deb for Debian 12.
set(CPACK_PACKAGE_NAME quenvar)
set(CPACK_PACKAGE_VENDOR "the Quenvar developers")
set(CPACK_PACKAGE_CONTACT "the Quenvar developers <${QUENVAR_EMAIL}>")
set(CPACK_PACKAGE_HOMEPAGE_URL "${QUENVAR_WEB_ADDRESS}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Control file lines: dpkg shows them as written, so they are kept under 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Quenvar reads a text, splits it into words and writes an HTML page with one\n\
hyperlink for every word. A path, a file type, a target frame and the letter\n\
case of the links can be chosen, or an HTML pattern written for every word.")
if(TARGET quenvar)
    string(APPEND CPACK_PACKAGE_DESCRIPTION
        "\n.\nThis package holds the desktop program quenvar and the command quenvar-cli.")
else()
    string(APPEND CPACK_PACKAGE_DESCRIPTION "\n.\nThis package holds the command quenvar-cli.")
endif()
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps (package dpkg-dev) finds the Qt libraries the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET quenvar)
    # Loaded at run time, so dpkg-shlibdeps cannot see them: the window system plugins and the
    # web view's helper process.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6webenginecore6-bin")
endif()

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/bench/data/" "/bench/out/")

include(CPack)
