# Run by the test "build.layers": a layer's include paths reach its own headers and those of the layers it stands
# on, and never a header of a layer above it that it does not stand on. Each case compiles a one-line file with only
# the include paths the layer has. The cases come from the one list of layers in the root CMakeLists.txt, written
# at configure time into CONFIG (OX_LAYERS, and per layer OX_LAYER_<name>_BELOW and OX_LAYER_<name>_HEADER).
#   cmake -DCXX=<compiler> -DINCLUDE_ROOT=<build>/include -DCONFIG=<file> -P check_layer_includes.cmake

cmake_minimum_required(VERSION 3.25)
include(${CONFIG})
set(work ${CMAKE_CURRENT_BINARY_DIR}/layer_include_check)
file(MAKE_DIRECTORY ${work})

# check(<name> <header> <expect: ok|fail> <include dirs>...)
function(check name header expect)
  set(flags)
  foreach(dir ${ARGN})
    list(APPEND flags -I${dir})
  endforeach()
  file(WRITE ${work}/${name}.cpp "#include \"${header}\"\n")
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only ${flags} ${work}/${name}.cpp
                  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  if(expect STREQUAL "ok" AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: '${header}' should compile with these include paths:\n${err}")
  elseif(expect STREQUAL "fail")
    if(rc EQUAL 0)
      message(FATAL_ERROR "${name}: '${header}' is reachable from a lower layer")
    elseif(NOT err MATCHES "No such file or directory")
      message(FATAL_ERROR "${name}: '${header}' failed for another reason than being unreachable:\n${err}")
    endif()
  endif()
endfunction()

set(cases 0)
foreach(layer ${OX_LAYERS})
  set(dirs ${INCLUDE_ROOT}/${layer})
  foreach(below ${OX_LAYER_${layer}_BELOW})
    list(APPEND dirs ${INCLUDE_ROOT}/${below})
  endforeach()
  check(${layer}_own ${layer}/${OX_LAYER_${layer}_HEADER} ok ${dirs})
  foreach(other ${OX_LAYERS})
    if(NOT other STREQUAL layer AND NOT other IN_LIST OX_LAYER_${layer}_BELOW)
      check(${layer}_sees_${other} ${other}/${OX_LAYER_${other}_HEADER} fail ${dirs})
    endif()
  endforeach()
  math(EXPR cases "${cases} + 1")
endforeach()
if(cases LESS 11)
  message(FATAL_ERROR "only ${cases} layers were checked")
endif()
message(STATUS "build.layers: ${cases} layers checked")
