# Run by the test "build.paths": no compile command of the build holds a path of this tree in a definition, but
# for the files that must (ALLOW). Such a path makes the object differ in every clone of the tree, and the compiler
# cache then reuses none of those objects in CI's fresh clone, nor any object over a precompiled header built with
# it: a test program takes its paths through ox_test_paths (cmake/Ox.cmake) instead.
#   cmake -DCOMMANDS=<build>/compile_commands.json -DSOURCE_DIR=<dir> -DBINARY_DIR=<dir> [-DALLOW=<file>,...]
#         -P check_clone_independent.cmake

cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" allowed "${ALLOW}")
file(STRINGS ${COMMANDS} lines REGEX "^  \"(command|file)\": ")
set(found)
set(checked 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^  \"command\": \"(.*)\",$")
    set(command "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  \"file\": \"(.*)\"$")
    set(file "${CMAKE_MATCH_1}")
    math(EXPR checked "${checked} + 1")
    if(file IN_LIST allowed)
      continue()
    endif()
    string(REPLACE " " ";" args "${command}")
    foreach(arg IN LISTS args)
      if(arg MATCHES "^-D")
        string(FIND "${arg}" "${SOURCE_DIR}" in_source)
        string(FIND "${arg}" "${BINARY_DIR}" in_build)
        if(in_source GREATER -1 OR in_build GREATER -1)
          list(APPEND found "${file}: ${arg}")
        endif()
      endif()
    endforeach()
  endif()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no compile commands in ${COMMANDS}")
endif()
if(found)
  list(LENGTH found n)
  list(SUBLIST found 0 10 first)
  list(JOIN first "\n  " shown)
  message(FATAL_ERROR "${n} definitions of the compile commands hold a path of this tree (use ox_test_paths):\n"
          "  ${shown}")
endif()
message(STATUS "${checked} compile commands, none with a path of this tree in a definition")
