# The site: index.html, kalvern.js, kalvern.wasm and LICENSE.txt side by side in the
# build's site/, with the web app manifest, its icons and the service worker: static files
# that any web server can serve (the target kalvern_site makes them all). The splash
# picture and the window icon are inside the .wasm, embedded like on the desktop. The
# service worker is written last: it lists and hashes every other file.
set_target_properties(kalvern PROPERTIES SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/site)
# The functions whose calls to the driver may wait for the browser: the message loop and
# the modal loop, and whatever the optimiser inlined them into (their classes and the
# splash; the build finds the callers of these itself). Whole classes are named, as the
# optimiser decides which of their functions remain to be named.
target_link_options(kalvern PRIVATE -sENVIRONMENT=web -sEXIT_RUNTIME=0
  "-sASYNCIFY_ADD=['main','TApplication::*','TForm::*','platcommon::*','*Splash*']")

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

set(KALVERN_SITE ${CMAKE_BINARY_DIR}/site)
set(KALVERN_SITE_PAGE ${CMAKE_CURRENT_LIST_DIR}/index.html ${CMAKE_CURRENT_LIST_DIR}/manifest.json
  ${CMAKE_CURRENT_LIST_DIR}/verify_worker.js)
set(KALVERN_SITE_ICONS "")
foreach(size 48 64 128 256)
  list(APPEND KALVERN_SITE_ICONS ${CMAKE_SOURCE_DIR}/resources/icons/kalvern-${size}.png)
endforeach()
add_custom_command(OUTPUT ${KALVERN_SITE}/sw.js
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KALVERN_SITE_PAGE} ${KALVERN_SITE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KALVERN_SITE}/icons
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KALVERN_SITE_ICONS} ${KALVERN_SITE}/icons
  COMMAND ${CMAKE_COMMAND} -DSITE=${KALVERN_SITE} -DVERSION=${PROJECT_VERSION}
          -DTEMPLATE=${CMAKE_CURRENT_LIST_DIR}/sw.js.in -P ${CMAKE_CURRENT_LIST_DIR}/service_worker.cmake
  DEPENDS kalvern kalvern_verify ${KALVERN_SITE_PAGE} ${KALVERN_SITE_ICONS} ${CMAKE_CURRENT_LIST_DIR}/sw.js.in
          ${CMAKE_CURRENT_LIST_DIR}/service_worker.cmake ${KALVERN_SITE}/LICENSE.txt
  COMMENT "Site of the web build"
  VERBATIM)
add_custom_target(kalvern_site ALL DEPENDS ${KALVERN_SITE}/sw.js)
