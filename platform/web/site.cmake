# The site: index.html, kalvern.js, kalvern.wasm and LICENSE.txt side by side in the
# build's site/, static files that any web server can serve. The splash picture and the
# icon are inside the .wasm, embedded like on the desktop.
set_target_properties(kalvern PROPERTIES SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/site)
target_link_options(kalvern PRIVATE -sENVIRONMENT=web -sEXIT_RUNTIME=0)
add_custom_command(TARGET kalvern POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_LIST_DIR}/index.html
          $<TARGET_FILE_DIR:kalvern>/index.html
  COMMENT "Page for the web build")

# LICENSE.txt beside the page: the project's licence and the terms of the code of others
# the page compiles in (stb_image's in its header's own words, musl's from emscripten).
file(READ ${CMAKE_SOURCE_DIR}/LICENSE KALVERN_LICENSE)
file(READ ${KALVERN_STB_DIR}/stb_image.h kalvern_stb)
string(FIND "${kalvern_stb}" "This software is available under 2 licenses" kalvern_at)
string(SUBSTRING "${kalvern_stb}" ${kalvern_at} -1 kalvern_stb)
string(FIND "${kalvern_stb}" "*/" kalvern_at)
string(SUBSTRING "${kalvern_stb}" 0 ${kalvern_at} KALVERN_STB_TERMS)
string(STRIP "${KALVERN_STB_TERMS}" KALVERN_STB_TERMS)
set(kalvern_musl ${EMSCRIPTEN_ROOT_PATH}/system/lib/libc/musl/COPYRIGHT)
file(READ ${kalvern_musl} KALVERN_MUSL_TERMS)
configure_file(${CMAKE_SOURCE_DIR}/resources/web-licence.txt.in ${CMAKE_BINARY_DIR}/site/LICENSE.txt @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/LICENSE ${KALVERN_STB_DIR}/stb_image.h ${kalvern_musl})
