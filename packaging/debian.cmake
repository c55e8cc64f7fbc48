# The Debian package: `cpack -G DEB` in a build tree (tools/build-deb.sh makes one with
# Debian's paths and build flags) writes kalvern_<version>_<arch>.deb holding what
# `cmake --install` installs, plus the copyright and changelog Debian asks every package
# to carry. The version is the project's; dependencies are computed from the libraries
# the executable links (dpkg-shlibdeps).
set(KALVERN_MAINTAINER "The KALVERN team <kalvern@example.org>")

configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/generated/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/generated/changelog.gz
  COMMAND gzip -9 -n -c changelog > changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/generated/changelog
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/generated VERBATIM)
add_custom_target(kalvern_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/generated/changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_BINARY_DIR}/generated/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalvern)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KALVERN_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KALVERN_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/strip-comment.cmake)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "arcade shooter on the rim of a wire-frame tube
Your ship rides the near rim of a wire-frame tube of sixteen lanes, seen
end-on. Enemies climb the lanes from the far end and fire back; step from
lane to lane and shoot down your lane before they reach you. Two
sweepcharges per level clear the tube in a pinch.

Everything is drawn as glowing vector lines and every sound is synthesised
while you play. Keyboard or gamepad; windowed or fullscreen.")
include(CPack)
