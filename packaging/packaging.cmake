# Installation as a desktop application, and its Debian package
# (`cpack -G DEB` in the build folder, or `make package`).
if(NOT TARGET ringtally)
  return()
endif()

set(APP_ID org.ringtally.Zuzu)
set(PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)
# The release's day, so that the manual pages come out the same every build.
set(RELEASE_EPOCH 1796947200)  # 2026-12-11 00:00 UTC

# The manual pages are made from the programs' own --help and --version.
set(MAN_PAGES)
set(MAN_NAME_ringtally "run livestock judging contests")
set(MAN_NAME_ringtally-host "run the Ringtally Zuzu core without a window")
foreach(program ringtally ringtally-host)
  set(page ${PACKAGING_OUT}/${program}.1.gz)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PACKAGING_OUT}
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${RELEASE_EPOCH}
            ${HELP2MAN} --no-info --section=1 "--name=${MAN_NAME_${program}}"
            "--version-string=${PROJECT_VERSION}" "--source=Ringtally Zuzu ${PROJECT_VERSION}"
            --output=${PACKAGING_OUT}/${program}.1 $<TARGET_FILE:${program}>
    COMMAND ${GZIP} -9nf ${PACKAGING_OUT}/${program}.1
    DEPENDS ${program}
    COMMENT "Making the manual page ${program}(1)"
    VERBATIM)
  list(APPEND MAN_PAGES ${page})
endforeach()

set(CHANGELOG_GZ ${PACKAGING_OUT}/changelog.gz)
add_custom_command(OUTPUT ${CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PACKAGING_OUT}
  COMMAND sh -c "${GZIP} -9nc < \"$0\" > \"$1\"" ${CMAKE_SOURCE_DIR}/packaging/changelog ${CHANGELOG_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(package_files ALL DEPENDS ${MAN_PAGES} ${CHANGELOG_GZ})

configure_file(${CMAKE_SOURCE_DIR}/packaging/${APP_ID}.metainfo.xml.in
               ${PACKAGING_OUT}/${APP_ID}.metainfo.xml @ONLY)

install(TARGETS ringtally ringtally-host RUNTIME DESTINATION bin)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${APP_ID}.desktop DESTINATION share/applications)
install(FILES ${PACKAGING_OUT}/${APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${MAN_PAGES} DESTINATION share/man/man1)
# A native package: its changelog is changelog.gz (Debian policy 12.7).
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CHANGELOG_GZ} DESTINATION share/doc/ringtally)
install(FILES ${CMAKE_SOURCE_DIR}/ui/icons/ringtally.svg
        DESTINATION share/icons/hicolor/scalable/apps)
# The PNG sizes rendered for the window's own icon.
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor DESTINATION share/icons)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ringtally)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ringtally Zuzu")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "livestock judging contests: placings, reasons and rankings")
# CPack puts the summary first; lines of at most 80 characters, the blank
# line becoming " ." in the control file.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Ringtally Zuzu runs a livestock judging contest on one computer.
Contestants place classes of four animals and give oral reasons; each
placing is scored out of 50 against the official placing and cuts, the
reasons scores are added, and contestants and teams are ranked per
division.

Contestants and reasons judges submit their cards from their phones over
the local Wi-Fi: the application serves a Placing Card and a Reasons Card
and shows their addresses with a QR code each. Each contest is one SQLite
file in a folder on the desktop.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Ringtally Zuzu developers <developers@ringtally.org>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://ringtally.org/")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends computed from the libraries the binary links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# STRICT tables and window functions need a newer SQLite than its symbols show;
# the page's navigation bar is laid out for Arial's metrics.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsqlite3-0 (>= 3.37), fonts-liberation2")
include(CPack)
