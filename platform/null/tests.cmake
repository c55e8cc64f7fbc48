# The null backend's tests: every portable test, on the null driver.
list(APPEND KALVERN_TEST_SOURCES platform/null/main.cpp platform/null/probe.cpp)

function(kalvern_backend_tests)
endfunction()
