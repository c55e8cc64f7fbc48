# Run by CPack on the staged files before packing: strip keeps the compilers' .comment
# notes, which a package has no use for (Debian's own builds drop them too).
file(GLOB_RECURSE staged_programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*/games/*")
foreach(program ${staged_programs})
  execute_process(COMMAND objcopy --remove-section=.comment "${program}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objcopy failed on ${program}")
  endif()
endforeach()
