# WebAssembly backend (a browser page), built with emscripten: the driver (driver.h) over
# the browser itself (html5.h, EM_JS and the page half in page.js), under the toolkit.
# Emscripten's SDL port would have to be downloaded.
target_sources(kalvern_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/audio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/driver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp)
set(KALVERN_BACKEND_OWN_PAGE ON)

# Every program linked with the platform gets these. The modal loop and the frame loop
# wait for the browser with ASYNCIFY; only the functions on the way from main to a wait
# are rewritten for it, and nothing else reached through an indirect call (the frame
# itself, every event handler) is, so a frame runs at full speed: the game's program has
# about 2 % more code for it, against a fifth more (LineTo and PresentFrame among the
# rewritten) when every indirect call counts. A wait and its resumption cost about 0.5 us
# a frame. The loop reaches the driver's waits through virtual calls, which the build does
# not follow, so the program names the functions that make them (site.cmake).
target_link_options(kalvern_platform PUBLIC
  -sASYNCIFY
  -sASYNCIFY_IGNORE_INDIRECT=1
  -sALLOW_MEMORY_GROWTH=1
  "SHELL:--pre-js ${CMAKE_CURRENT_LIST_DIR}/page.js"
  "SHELL:--pre-js ${CMAKE_CURRENT_LIST_DIR}/recordings.js")
set_property(TARGET kalvern_platform APPEND PROPERTY INTERFACE_LINK_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/page.js ${CMAKE_CURRENT_LIST_DIR}/recordings.js)

# WebAssembly SIMD (every current browser has it); the rasteriser's SSE2 paths build on it
# through emscripten's SSE2 headers.
foreach(lib kalvern_platform kalvern_raster kalvern_png)
  target_compile_options(${lib} PUBLIC -msimd128 -msse2)
endforeach()

# emscripten's optimiser, run at link time under node, needs Debian's node modules (acorn);
# set here so a plain cmake --build links without the variable in the environment.
if(EXISTS /usr/share/nodejs)
  set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")
endif()
