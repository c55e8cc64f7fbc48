# The SDL backend's tests: its own ones, on SDL's dummy drivers (the test main chooses them,
# never the program), the wave-out contract, and the game in Xvfb end to end.
list(APPEND KALVERN_TEST_SOURCES
  platform/sdl/main.cpp
  platform/sdl/test_audio_blocked.cpp
  platform/sdl/test_audio_no_device.cpp
  platform/sdl/test_forms.cpp
  platform/sdl/test_fullscreen.cpp
  platform/sdl/test_gamepad.cpp
  platform/sdl/test_huge_window.cpp
  platform/sdl/test_window_memory.cpp
  platform/sdl/test_keyboard.cpp
  platform/sdl/test_png_decode.cpp
  platform/sdl/test_splash_events.cpp
  platform/sdl/test_waveout.cpp
  platform/test_waveout.cpp)

function(kalvern_backend_tests)
  # Tests of the SDL backend itself speak to SDL directly.
  target_link_libraries(kalvern_tests PRIVATE PkgConfig::SDL2)

  # End-to-end tests: the real program in Xvfb, driven by xdotool. Each script gets the
  # path of the built executable.
  if(NOT KALVERN_SANITIZE)
    set(env "KALVERN_SOURCE_DIR=${CMAKE_SOURCE_DIR};KALVERN_BUILD_DIR=${CMAKE_BINARY_DIR}")
    # The game with a virtual gamepad played from a script, for the pad's end-to-end test.
    add_executable(kalvern_padscript ${CMAKE_SOURCE_DIR}/app/main.cpp e2e/pad_driver.cpp)
    target_link_libraries(kalvern_padscript PRIVATE kalvern_core kalvern_resources PkgConfig::SDL2)
    list(APPEND env "KALVERN_PAD_GAME=$<TARGET_FILE:kalvern_padscript>")
    file(GLOB scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/e2e/test_*.sh)
    foreach(script ${scripts})
      get_filename_component(name ${script} NAME_WE)
      add_test(NAME e2e.${name} COMMAND bash ${script} $<TARGET_FILE:kalvern>)
      set_tests_properties(e2e.${name} PROPERTIES LABELS e2e TIMEOUT 240 ENVIRONMENT "${env}")
    endforeach()
  endif()

  # The layering holds: a file built like game code (linked to the core only) cannot
  # include the backend's system headers. The probe is never part of the normal build.
  add_executable(layering_probe EXCLUDE_FROM_ALL layering/includes_sdl.cpp)
  target_link_libraries(layering_probe PRIVATE kalvern_core)
  add_test(NAME layering.game_code_cannot_include_sdl
    COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target layering_probe)
  set_tests_properties(layering.game_code_cannot_include_sdl PROPERTIES WILL_FAIL TRUE LABELS unit)
endfunction()
