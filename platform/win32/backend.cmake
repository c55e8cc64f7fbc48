# Native Win32 backend: the driver (platform/driver.h) over user32 windows and GDI output,
# winmm audio, XInput pads, WIC pictures, GDI text and the resources windres compiled in;
# the toolkit above it is the shared one. Each win_*.cpp is one part of the driver.
set(KALVERN_WIN32_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/win_audio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win_kernel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win_pad.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win_picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win_window.cpp)
target_sources(kalvern_platform PRIVATE ${KALVERN_WIN32_SOURCES})
# The system headers' own names, kept out of the way of ours (UNICODE: the W functions).
set_source_files_properties(${KALVERN_WIN32_SOURCES} PROPERTIES
  COMPILE_DEFINITIONS "WIN32_LEAN_AND_MEAN;NOMINMAX;UNICODE;_UNICODE;_WIN32_WINNT=0x0A00")
target_link_libraries(kalvern_platform PRIVATE winmm windowscodecs ole32 uuid gdi32 user32 shell32)
# The executable's RCDATA are the embedded resources (FindEmbedded), not the shared table;
# files go through the UTF-16 calls, and WIC decodes the pictures (win_picture.cpp), not
# the built-in decoder.
set(KALVERN_BACKEND_OWN_RESOURCES ON)
set(KALVERN_BACKEND_OWN_FILES ON)
set(KALVERN_BACKEND_OWN_PNG_DECODER ON)


# kalvern_backend_resources(<target> NAME FILE [NAME FILE ...])
# An OBJECT library holding the compiled resource script: each FILE as RCDATA under NAME,
# the icon group built from resources/icons, the manifest and the version block.
function(kalvern_backend_resources target)
  set(args ${ARGN})
  set(rcdata "")
  set(deps "")
  while(args)
    list(POP_FRONT args name file)
    if(EXISTS ${file})
      # Quoted, as a name may be a keyword of the script (ICON). windres joins a quoted
      # name to the string before it, so a statement without strings comes between.
      string(APPEND rcdata "LANGUAGE 0, 0\n\"${name}\" RCDATA \"${file}\"\n")
      list(APPEND deps ${file})
    endif()
  endwhile()
  set(icons "")
  foreach(size 16 24 32 48 64 128 256)
    list(APPEND icons ${CMAKE_SOURCE_DIR}/resources/icons/kalvern-${size}.png)
  endforeach()
  set(ico ${CMAKE_CURRENT_BINARY_DIR}/kalvern.ico)
  add_custom_command(OUTPUT ${ico}
    COMMAND bash ${CMAKE_SOURCE_DIR}/tools/make-ico.sh ${ico} ${icons}
    DEPENDS ${icons} ${CMAKE_SOURCE_DIR}/tools/make-ico.sh
    COMMENT "Packing the icon pictures into kalvern.ico")
  set(KALVERN_RC_DATA "${rcdata}")
  set(KALVERN_RC_ICON "${ico}")
  # The manifest carries the project's version, filled in here like the version block.
  set(KALVERN_RC_MANIFEST "${CMAKE_BINARY_DIR}/generated/kalvern.manifest")
  configure_file(${CMAKE_SOURCE_DIR}/resources/kalvern.manifest.in ${KALVERN_RC_MANIFEST} @ONLY)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/kalvern.rc.in ${rc} @ONLY)
  add_library(${target} OBJECT ${rc} ${ico})
  set_source_files_properties(${rc} PROPERTIES
    OBJECT_DEPENDS "${deps};${ico};${KALVERN_RC_MANIFEST}")
endfunction()
