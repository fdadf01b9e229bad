# Run by the test "build.layers": a lower layer's include paths must not reach a higher layer's headers, while its
# own headers are reachable. Each case compiles a one-line file with only the include paths the lower layer has.
#   cmake -DCXX=<compiler> -DSOURCE_DIR=<root> -D<LAYER>_INCLUDES=<dirs> -P check_layer_includes.cmake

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

set(below_app ${PLATFORM_INCLUDES} ${OXLIN_INCLUDES})
check(platform_own platform/win32.h ok ${PLATFORM_INCLUDES})
check(platform_up oxlin/core/log.h fail ${PLATFORM_INCLUDES})
check(oxlin_own oxlin/core/log.h ok ${below_app})
check(oxlin_up appframework/image/image.h fail ${below_app})
check(oxlin_up_kite oxlin/kite/config/config.h fail ${below_app})
check(oxlin_up_d3d ox/g/d3d/excd3d.h fail ${below_app})
check(d3d_own ox/g/d3d/excd3d.h ok ${below_app} ${D3D_INCLUDES})
check(appframework_own appframework/image/image.h ok ${below_app} ${APPFRAMEWORK_INCLUDES})
check(appframework_up oxlin/kite/config/config.h fail ${below_app} ${APPFRAMEWORK_INCLUDES})
# The framework draws through the device layer, and so sees it and the imaging below it.
check(appframework_d3d ox/g/d3d/device.h ok ${below_app} ${APPFRAMEWORK_INCLUDES})
