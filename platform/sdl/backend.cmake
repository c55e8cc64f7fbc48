# SDL2 backend (Linux and other desktops SDL covers): the driver only (sdl_driver.h); the
# toolkit over it comes from platform/common.
# SDL2_image is for the tools and benchmarks that link this target, not for the game.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET GLOBAL sdl2 SDL2_image SDL2_ttf fontconfig)
target_sources(kalvern_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sdl_audio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl_system.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl_window.cpp)
target_link_libraries(kalvern_platform PRIVATE PkgConfig::SDL2 m ${CMAKE_DL_LIBS})
