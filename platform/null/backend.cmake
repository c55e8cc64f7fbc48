# The null backend: no window system and no device (platform/null/null_driver.h). The null
# driver, which every driver build carries, is the system driver here; it has the
# embedded resource table and the executable's path of its own, and renders no text.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/null_driver.cpp PROPERTIES
  COMPILE_DEFINITIONS KALVERN_NULL_IS_SYSTEM)
