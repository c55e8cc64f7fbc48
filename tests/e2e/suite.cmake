# The end-to-end suite, one set of scripts for every desktop build: each
# tests/e2e/test_*.sh whose line "# e2e-profiles: ..." names PROFILE becomes the test
# e2e.<script> (e2e.<profile>.<script> for a profile other than native), run with the
# built program's path, the profile in KALVERN_E2E_PROFILE and the ENVIRONMENT given.
#   kalvern_e2e_tests(PROFILE native|wine [ENVIRONMENT VAR=value ...])
function(kalvern_e2e_tests)
  cmake_parse_arguments(E2E "" "PROFILE" "ENVIRONMENT" ${ARGN})
  set(prefix e2e.)
  if(NOT E2E_PROFILE STREQUAL "native")
    set(prefix e2e.${E2E_PROFILE}.)
  endif()
  set(env ${E2E_ENVIRONMENT}
    "KALVERN_E2E_PROFILE=${E2E_PROFILE}"
    "KALVERN_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    "KALVERN_BUILD_DIR=${CMAKE_BINARY_DIR}")
  file(GLOB scripts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/test_*.sh)
  foreach(script ${scripts})
    get_filename_component(name ${script} NAME_WE)
    file(STRINGS ${script} profiles REGEX "^# e2e-profiles:" LIMIT_COUNT 1)
    if(NOT profiles)
      message(FATAL_ERROR "${script} names no profiles (a line \"# e2e-profiles: native wine\")")
    endif()
    string(REGEX REPLACE "^# e2e-profiles:" "" profiles "${profiles}")
    separate_arguments(profiles)
    if(E2E_PROFILE IN_LIST profiles)
      add_test(NAME ${prefix}${name} COMMAND bash ${script} $<TARGET_FILE:kalvern>)
      set_tests_properties(${prefix}${name} PROPERTIES LABELS e2e TIMEOUT 240
        ENVIRONMENT "${env}")
    endif()
  endforeach()
endfunction()
