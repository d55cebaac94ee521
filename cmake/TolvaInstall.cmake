# Where `cmake --install` puts Tolva.
#
# Portable (TOLVA_PORTABLE_INSTALL, what ./scripts/run installs): only
# Tolva.app/tolva; the settings and backups live beside Tolva.app.
# System (the default, what the Debian package holds): the executable in bin/,
# and the desktop entry, icons, AppStream metainfo, manual page and copyright
# in share/, where the desktop and the package tools look for them.
option(TOLVA_PORTABLE_INSTALL "Install only Tolva.app/tolva, to keep its data beside it" OFF)

# day (YYYY-MM-DD) as "Www, DD Mmm YYYY 00:00:00 +0000", in English whatever
# the locale. The weekday comes from the days since 1970-01-01, a Thursday,
# counted in years that begin in March, so that a leap day ends its year.
function(tolva_rfc2822_day day out)
  if(NOT day MATCHES "^([0-9][0-9][0-9][0-9])-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])$")
    message(FATAL_ERROR "not a YYYY-MM-DD day: '${day}'")
  endif()
  set(yearText ${CMAKE_MATCH_1})
  set(monthText ${CMAKE_MATCH_2})
  set(dayText ${CMAKE_MATCH_3})
  # Leading zeros off: math() would read 08 and 09 as octal.
  string(REGEX REPLACE "^0+(.)" "\\1" year ${yearText})
  string(REGEX REPLACE "^0" "" month ${monthText})
  string(REGEX REPLACE "^0" "" dayOfMonth ${dayText})
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR yearOfEra "${year} - ${era} * 400")
  math(EXPR dayOfYear "(153 * ((${month} + 9) % 12) + 2) / 5 + ${dayOfMonth} - 1")
  math(EXPR dayOfEra "${yearOfEra} * 365 + ${yearOfEra} / 4 - ${yearOfEra} / 100 + ${dayOfYear}")
  math(EXPR days "${era} * 146097 + ${dayOfEra} - 719468")
  math(EXPR weekday "(${days} % 7 + 11) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekdayName)
  math(EXPR monthIndex "${month} - 1")
  list(GET months ${monthIndex} monthName)
  set(${out} "${weekdayName}, ${dayText} ${monthName} ${yearText} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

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

# The package's changelog, dated in the form Debian wants: midnight UTC of
# the release day as date -u -R prints it, "Sun, 13 Dec 2026 00:00:00 +0000".
# Worked out here, since not every date command reads a given day (-d).
tolva_rfc2822_day(${TOLVA_RELEASE_DATE} TOLVA_CHANGELOG_DATE)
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
