# The site: index.html, kalvern.js and kalvern.wasm side by side in the build's site/,
# static files that any web server can serve. The splash picture and the icon are inside
# the .wasm, embedded like on the desktop.
set_target_properties(kalvern PROPERTIES SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/site)
target_link_options(kalvern PRIVATE -sENVIRONMENT=web -sEXIT_RUNTIME=0)
add_custom_command(TARGET kalvern POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_LIST_DIR}/index.html
          $<TARGET_FILE_DIR:kalvern>/index.html
  COMMENT "Page for the web build")
