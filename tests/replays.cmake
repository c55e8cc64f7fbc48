# The committed recordings (tests/data/replays/NAME.kvr), each verified by the program of
# this build: it must print exactly the line kept beside it in NAME.line, on every
# backend (the web build's program under node, the Windows one under wine). A change that
# alters the game on purpose writes the new lines in the same commit, and says why.
if(KALVERN_PLATFORM STREQUAL "web")
  # Plain node: the emulator the toolchain names passes options this node refuses.
  find_program(KALVERN_REPLAY_NODE node REQUIRED)
  set(replay_program ${KALVERN_REPLAY_NODE} $<TARGET_FILE:kalvern_node>)
  set(edges_program ${replay_program})
else()
  set(replay_program kalvern)
  # A script is not started through the emulator: it is given it.
  set(edges_program ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:kalvern>)
endif()
set(replay_dir ${CMAKE_CURRENT_SOURCE_DIR}/data/replays)
file(GLOB recordings CONFIGURE_DEPENDS ${replay_dir}/*.kvr)
foreach(recording ${recordings})
  get_filename_component(name ${recording} NAME_WE)
  set(expected_file ${replay_dir}/${name}.line)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${expected_file})
  file(STRINGS ${expected_file} expected LIMIT_COUNT 1)
  if(NOT expected MATCHES "^frames [0-9]+ score -?[0-9]+ level [0-9]+ lives -?[0-9]+ video [0-9a-f]+ audio [0-9a-f]+$")
    message(FATAL_ERROR "${expected_file} holds no line of --verify")
  endif()
  add_test(NAME replay.${name} COMMAND ${replay_program} --verify ${recording})
  # The whole line, alone on its own (a backend may say other things on stderr). Where
  # the backend still opens a window of its own to verify, SDL takes its dummy drivers.
  set_tests_properties(replay.${name} PROPERTIES LABELS unit TIMEOUT 120
    PASS_REGULAR_EXPRESSION "(^|\n)${expected}\r?\n"
    ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
endforeach()

# Devices, a folder, a sparse file and a FIFO given as recordings, and an answer that
# cannot be written, each said alike by every build (tests/recording_edges.sh).
if(CMAKE_HOST_UNIX)
  set(edges_recording ${replay_dir}/game-over-on-level-1)
  file(STRINGS ${edges_recording}.line edges_line LIMIT_COUNT 1)
  add_test(NAME replay.edges COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/recording_edges.sh
    ${edges_recording}.kvr "${edges_line}" ${edges_program})
  set_tests_properties(replay.edges PROPERTIES LABELS unit TIMEOUT 120
    ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
endif()
