# Desktop integration, under the install prefix's standard directories: the menu entry,
# the program's icon in the hicolor theme at each drawn size, and the software-centre
# metadata.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kalvern.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/kalvern-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME kalvern.png)
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/org.kalvern.kalvern.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/generated/org.kalvern.kalvern.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/generated/org.kalvern.kalvern.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The executable embeds whichever of these pictures exist when the build is configured;
# watching them makes a build tree configured before one was added pick it up.
file(GLOB KALVERN_RESOURCE_PICTURES CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_LIST_DIR}/*.png ${CMAKE_CURRENT_LIST_DIR}/icons/*.png)

# The manual page, kalvern(6), compressed as manual pages are installed.
configure_file(${CMAKE_CURRENT_LIST_DIR}/kalvern.6.in ${CMAKE_BINARY_DIR}/generated/kalvern.6 @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/generated/kalvern.6.gz
  COMMAND gzip -9 -n -c kalvern.6 > kalvern.6.gz
  DEPENDS ${CMAKE_BINARY_DIR}/generated/kalvern.6
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/generated VERBATIM)
add_custom_target(kalvern_manpage ALL DEPENDS ${CMAKE_BINARY_DIR}/generated/kalvern.6.gz)
install(FILES ${CMAKE_BINARY_DIR}/generated/kalvern.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
