# Where `cmake --install` puts Tolva.
#
# Portable (TOLVA_PORTABLE_INSTALL, what ./scripts/run installs): only
# Tolva.app/tolva; the settings and backups live beside Tolva.app.
# System (the default, what the Debian package holds): the executable in bin/,
# and the desktop entry, icons, AppStream metainfo, manual page and copyright
# in share/, where the desktop and the package tools look for them.
option(TOLVA_PORTABLE_INSTALL "Install only Tolva.app/tolva, to keep its data beside it" OFF)

# The homepage and the screenshot stand in until the project has a home.
set(TOLVA_HOMEPAGE "https://github.com/tolva/tolva")
set(TOLVA_MAINTAINER "The Tolva developers <maintainers@tolva.org>")
set(TOLVA_SCREENSHOT_URL "https://raw.githubusercontent.com/tolva/tolva/main/docs/window.png")
set(TOLVA_RESOURCES ${PROJECT_SOURCE_DIR}/resources)
set(TOLVA_DIST_DIR ${PROJECT_BINARY_DIR}/dist)

# Generated even for the portable install, so that the tests check them in
# every build.
configure_file(${TOLVA_RESOURCES}/org.tolva.Tolva.metainfo.xml.in
               ${TOLVA_DIST_DIR}/org.tolva.Tolva.metainfo.xml @ONLY)
configure_file(${TOLVA_RESOURCES}/tolva.1.in ${TOLVA_DIST_DIR}/tolva.1 @ONLY)

if(TOLVA_PORTABLE_INSTALL)
  install(TARGETS tolva RUNTIME DESTINATION Tolva.app)
  return()
endif()

include(GNUInstallDirs)
# Folders made by the install are rwxr-xr-x whatever the umask, as Debian wants.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS tolva RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TOLVA_RESOURCES}/org.tolva.Tolva.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TOLVA_DIST_DIR}/org.tolva.Tolva.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${TOLVA_RESOURCES}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
        FILES_MATCHING PATTERN "org.tolva.Tolva.png" PATTERN "org.tolva.Tolva.svg")

# The package's changelog, dated in the form Debian wants (date -R is
# always English).
execute_process(COMMAND date -u -R -d "${TOLVA_RELEASE_DATE}"
                OUTPUT_VARIABLE TOLVA_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${TOLVA_RESOURCES}/changelog.in ${TOLVA_DIST_DIR}/changelog @ONLY)

# The copyright file in Debian's machine-readable form, its licence text
# taken from LICENSE (indented, empty lines as " .").
file(READ ${PROJECT_SOURCE_DIR}/LICENSE TOLVA_LICENSE_TEXT)
string(REGEX REPLACE "^MIT License\n\n" "" TOLVA_LICENSE_TEXT "${TOLVA_LICENSE_TEXT}")
string(REGEX REPLACE "\n+$" "" TOLVA_LICENSE_TEXT "${TOLVA_LICENSE_TEXT}")
string(REPLACE "\n\n" "\n.\n" TOLVA_LICENSE_TEXT "${TOLVA_LICENSE_TEXT}")
string(REPLACE "\n" "\n " TOLVA_LICENSE_TEXT " ${TOLVA_LICENSE_TEXT}")
configure_file(${TOLVA_RESOURCES}/copyright.in ${TOLVA_DIST_DIR}/copyright @ONLY)

# Debian wants the manual page and the changelog compressed, the same bytes
# every build (gzip -n: no name, no time).
find_program(TOLVA_GZIP gzip REQUIRED)
foreach(file tolva.1 changelog)
  add_custom_command(OUTPUT ${TOLVA_DIST_DIR}/${file}.gz
    COMMAND ${TOLVA_GZIP} -9 -n -c ${TOLVA_DIST_DIR}/${file} > ${TOLVA_DIST_DIR}/${file}.gz
    DEPENDS ${TOLVA_DIST_DIR}/${file} VERBATIM)
endforeach()
add_custom_target(tolva_dist_files ALL DEPENDS ${TOLVA_DIST_DIR}/tolva.1.gz ${TOLVA_DIST_DIR}/changelog.gz)

install(FILES ${TOLVA_DIST_DIR}/tolva.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The package's name, lower case, not the project's (CMAKE_INSTALL_DOCDIR).
install(FILES ${TOLVA_DIST_DIR}/copyright ${TOLVA_DIST_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tolva)
