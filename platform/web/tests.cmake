# The web backend's tests under node: the contract tests and its own on the web driver with
# no page, everything else on the null driver (what node cannot give, a sound device's
# thread or a canvas to draw text in, the tests themselves skip, saying so); and the built
# site played in headless Chromium end to end.

# No GoogleTest is built for WebAssembly: build Debian's sources with the same compiler.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# The tests run under node (without its fetch, which would try to fetch the .wasm from a
# file path).
find_program(KALVERN_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${KALVERN_NODE};--no-experimental-fetch")
list(APPEND KALVERN_TEST_SOURCES
  platform/web/main.cpp
  platform/web/probe.cpp
  platform/web/test_keyboard.cpp
  platform/web/test_touch.cpp
  platform/web/test_waveout.cpp)
# The web driver's own tests, run on it as the contract tests are.
set(KALVERN_SYSTEM_TESTS "WebKeys.*:WebTouches.*:WebWaveOut.*:WebWaveOutOpen.*:WebGameAudio.*")

# The Linux program, whose --verify the browser tests hold the page's recordings to
# (tools/stages/50-web.sh builds it).
set(KALVERN_LINUX_PROGRAM ${CMAKE_SOURCE_DIR}/build-web-linux/kalvern CACHE FILEPATH
  "The Linux kalvern for the browser tests")

function(kalvern_backend_tests)
  # Run by node, reading the golden frames and test pictures from the source tree.
  target_link_options(kalvern_tests PRIVATE -sENVIRONMENT=node -sNODERAWFS=1)

  # Browser tests: the built site served on the loopback interface and played in headless
  # Chromium through puppeteer-core (installed by tools/install-web-deps.sh).
  file(GLOB scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/e2e/web/test_*.js)
  foreach(script ${scripts})
    get_filename_component(name ${script} NAME_WE)
    add_test(NAME e2e.web.${name} COMMAND ${KALVERN_NODE} ${script} $<TARGET_FILE_DIR:kalvern>)
    # The limit catches a hung browser; the pad test runs 160 s with the page 12 times slower.
    set_tests_properties(e2e.web.${name} PROPERTIES LABELS e2e TIMEOUT 300
      ENVIRONMENT "KALVERN_E2E_OUT=${CMAKE_BINARY_DIR}/e2e-web;KALVERN_GEOMETRY=$<TARGET_FILE:kalvern_geometry>;KALVERN_LINUX_PROGRAM=${KALVERN_LINUX_PROGRAM}")
    # The minutes of sound start first (ctest runs the costliest first), the rest beside them.
    if(name MATCHES "^test_sound_")
      set_tests_properties(e2e.web.${name} PROPERTIES COST 80)
    endif()
  endforeach()
endfunction()
