# The Win32 backend's tests under wine: its own ones (through a probe that speaks to
# Windows) and the contract tests on its driver, with the contract tests' probe; the rest
# on the null driver. The game end to end in Xvfb (the test stage provides wine's prefix).
list(APPEND KALVERN_TEST_SOURCES
  platform/win32/main.cpp
  platform/win32/contract_probe.cpp
  platform/win32/probe.cpp
  platform/win32/focus_probe.cpp
  platform/win32/test_focus.cpp
  platform/win32/test_forms.cpp
  platform/win32/test_modal_loops.cpp
  platform/win32/test_pad.cpp)
set(KALVERN_SYSTEM_TESTS "Win32*")
# Keys sent through the input queue: the tap reaches only the foreground window, which any
# other test's window takes, and a window taking the keyboard focus under wine releases
# what the held-key test holds. The window menu and moving end when their window loses the
# foreground.
set(KALVERN_FOREGROUND_TESTS
  "Win32Keys.ATapThroughTheInputQueueIsReadOnce:Win32Keys.KeysFromTheInputQueueShowWhileHeld:Win32ModalLoops.*")
set_source_files_properties(platform/win32/probe.cpp platform/win32/focus_probe.cpp PROPERTIES
  COMPILE_DEFINITIONS "WIN32_LEAN_AND_MEAN;NOMINMAX;UNICODE;_UNICODE")

function(kalvern_backend_tests)
  target_link_libraries(kalvern_tests PRIVATE user32 gdi32)

  # The end-to-end suite under wine, in Xvfb (tests/e2e/suite.cmake).
  if(NOT KALVERN_SANITIZE)
    include(${CMAKE_SOURCE_DIR}/tests/e2e/suite.cmake)
    kalvern_e2e_tests(PROFILE wine)
  endif()

  # The layering holds: game code cannot include <windows.h>.
  kalvern_layering_test(windows layering/includes_windows.cpp)
endfunction()
