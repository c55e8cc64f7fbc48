# The SDL backend's tests: the contract tests and its own ones on the SDL driver, over
# SDL's dummy drivers (the test main chooses them, never the program), everything else on
# the null driver; and the game in Xvfb end to end.
list(APPEND KALVERN_TEST_SOURCES
  platform/sdl/main.cpp
  platform/sdl/probe.cpp
  platform/sdl/test_audio_blocked.cpp
  platform/sdl/test_audio_no_device.cpp
  platform/sdl/test_events.cpp
  platform/sdl/test_fullscreen.cpp
  platform/sdl/test_gamepad.cpp
  platform/sdl/test_huge_window.cpp
  platform/sdl/test_window_memory.cpp
  platform/sdl/test_keyboard.cpp
  platform/sdl/test_splash_events.cpp
  platform/sdl/test_waveout.cpp)
# The tests here that need the SDL driver itself.
set(KALVERN_SYSTEM_TESTS "AudioBlockedDevice.*:AudioNoDevice.*:SdlEvents.*:FullScreen.*:Gamepad.*:GamepadPoll.*:HugeWindow.*:SdlKeys.*:SplashClose.*:WaveOut.ManyTinyBuffersAllComeBack:WaveOut.ResetHandsBuffersBackOnTheCallersOwnThread:WaveOut.RefusesAQueuedBufferAndFormatsItCannotPlay:WaveOutNoDevice.*:WaveOutStream.*:WaveOutBlocked.*:WindowMemory.*")

function(kalvern_backend_tests)
  # Tests of the SDL backend itself speak to SDL directly.
  target_link_libraries(kalvern_tests PRIVATE PkgConfig::SDL2)

  # End-to-end tests: the real program in Xvfb, driven by xdotool (tests/e2e/suite.cmake).
  if(NOT KALVERN_SANITIZE)
    # The game with a virtual gamepad played from a script, for the pad's end-to-end test.
    add_executable(kalvern_padscript ${CMAKE_SOURCE_DIR}/app/main.cpp e2e/pad_driver.cpp)
    target_link_libraries(kalvern_padscript PRIVATE kalvern_core kalvern_resources PkgConfig::SDL2)
    include(${CMAKE_SOURCE_DIR}/tests/e2e/suite.cmake)
    kalvern_e2e_tests(PROFILE native
      ENVIRONMENT "KALVERN_PAD_GAME=$<TARGET_FILE:kalvern_padscript>")
  endif()

  # The layering holds: game code cannot include SDL.
  kalvern_layering_test(sdl layering/includes_sdl.cpp)
endfunction()
