# Helpers shared by every layer.
#
# A layer is one static library made of rooms: each room is a folder with its own CMakeLists.txt that lists its
# files through ox_room(). Objects that only register themselves before main (log channels, settings, factories)
# are referenced by nobody, so every layer is linked whole wherever it is linked.
#
# Include paths are rooted ("platform/files/paths.h", "oxlin/core/log.h", "appframework/image/image.h"), but no
# layer sees the whole source tree: each layer exposes its own folders through a small tree of links in the build
# folder, and a target sees only the trees of the layers it links. A lower layer that includes a higher layer's
# header fails to compile.

set(OX_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include)

# ox_add_layer(<name> [DEPS <layer>...] [PUBLIC_LIBS <lib>...] [PRIVATE_LIBS <lib>...] [PCH <header>...])
# Makes the layer's library from the folder of the same name; its rooms add their files to it afterwards. The layer
# exposes its own folder: "#include "<name>/<room>/x.h"" finds <name>/<room>/x.h. Its files are compiled in unity
# units (ox_unity).
function(ox_add_layer name)
  cmake_parse_arguments(A "" "" "DEPS;PUBLIC_LIBS;PRIVATE_LIBS;PCH" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  if(NOT folder STREQUAL name)
    message(FATAL_ERROR "the layer ${name} must live in a top-level folder of its own name, not in ${folder}/")
  endif()
  add_library(${name} STATIC)
  # The layer check (build.layers) reads which layers each layer stands on.
  set_property(GLOBAL PROPERTY OX_LAYER_DEPS_${name} ${A_DEPS})
  foreach(dep ${A_DEPS})
    target_link_libraries(${name} PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,${dep}>")
  endforeach()
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS})
  target_link_libraries(${name} PRIVATE ${A_PRIVATE_LIBS})
  ox_expose(${name} ${name} ${CMAKE_CURRENT_SOURCE_DIR})
  # The heavy headers most of the layer's files include, parsed once (PCH).
  if(A_PCH AND NOT OX_FUZZ)
    target_precompile_headers(${name} PRIVATE ${A_PCH})
  endif()
  ox_unity(${name})
endfunction()

# Unity units: a target's sources compiled OX_UNITY_BATCH to a unit, each unit a generated file that includes them.
# For files of many small sources over the same heavy headers (and under the sanitizers, which make every inline
# function each file instantiates costly to compile again) that is a third of the compiler's time or less: compiler
# CPU cold, single files against units of eight, kite_base 69 s and 22 s, resources 49 s and 14 s, d3d 41 s and 12 s,
# video 29 s and 7 s. The units are our own rather than CMake's UNITY_BUILD, whose units include the sources by
# absolute paths: the compiler cache keyed them by the clone they were made in, and a fresh clone (CI's) compiled
# every one of them again. Ours include them by paths relative to the unit, the same in every clone whose build
# folder lies where this one does (build/test).
#
# Every file of a target shares its unit's scope: two files of one target must not define the same internal name
# (in an anonymous namespace, or static). Where that cannot be helped, ox_unity_apart keeps a file out of the units.
option(OX_UNITY "Compile the layers and the test programs in unity units" ON)
set(OX_UNITY_BATCH 8 CACHE STRING "How many source files one unity unit includes")

# ox_unity(<target>): the target's C++ sources go into units once its folder is read (when all its rooms have added
# their files).
function(ox_unity target)
  if(OX_UNITY)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _ox_write_unity [[${target}]])")
  endif()
endfunction()

# ox_unity_apart(<target> <file>...): the files (relative to the calling folder) are compiled alone, outside the
# target's unity units.
function(ox_unity_apart target)
  foreach(f ${ARGN})
    get_filename_component(path ${f} ABSOLUTE)
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "ox_unity_apart(${target}): no file ${path}")
    endif()
    set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

function(_ox_write_unity target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(home ${target} SOURCE_DIR)
  set(unit_dir ${CMAKE_BINARY_DIR}/unity/${target})
  set(batch)
  set(units)
  set(index 0)
  foreach(src ${sources} "")
    set(take OFF)
    if(src MATCHES "\\.(cpp|cc)$")
      if(NOT IS_ABSOLUTE ${src})
        set(src ${home}/${src})
      endif()
      # Generated files and files with flags of their own are compiled alone.
      string(FIND "${src}" "${PROJECT_SOURCE_DIR}/" in_tree)
      string(FIND "${src}" "${CMAKE_BINARY_DIR}/" in_build)
      if(in_tree EQUAL 0 AND NOT in_build EQUAL 0)
        get_source_file_property(apart ${src} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
        get_source_file_property(defs ${src} TARGET_DIRECTORY ${target} COMPILE_DEFINITIONS)
        get_source_file_property(opts ${src} TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
        get_source_file_property(claimed ${src} TARGET_DIRECTORY ${target} OX_UNITY_TARGET)
        if(claimed)
          # The sources of a folder share their properties: a file in the units of one target would be left out
          # of another's build altogether.
          message(FATAL_ERROR "${src} is in the unity units of ${claimed} and of ${target} (ox_unity_apart one)")
        endif()
        if(NOT apart AND NOT defs AND NOT opts)
          set(take ON)
        endif()
      endif()
    endif()
    if(take)
      list(APPEND batch ${src})
    endif()
    list(LENGTH batch n)
    if(n GREATER_EQUAL OX_UNITY_BATCH OR (src STREQUAL "" AND n GREATER 1))
      set(unit ${unit_dir}/unity_${index}.cpp)
      set(text "// Generated (ox_unity, cmake/Ox.cmake): a unity unit of ${target}.\n")
      foreach(member ${batch})
        file(RELATIVE_PATH rel ${unit_dir} ${member})
        string(APPEND text "#include \"${rel}\"\n")
      endforeach()
      # Rewritten only when it changes, so that a new configuration compiles nothing again.
      set(old "")
      if(EXISTS ${unit})
        file(READ ${unit} old)
      endif()
      if(NOT old STREQUAL text)
        file(WRITE ${unit} "${text}")
      endif()
      set_source_files_properties(${batch} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON
        OX_UNITY_TARGET ${target})
      list(APPEND units ${unit})
      math(EXPR index "${index} + 1")
      set(batch)
    endif()
  endforeach()
  if(units)
    target_sources(${target} PRIVATE ${units})
    # GCC holds an included file to the rules of a header: a class there whose member or base is of a type of an
    # anonymous namespace (a test fixture, a file's private helper) would have a different type in every file
    # including it. Every file of a unit is included, and only once.
    set_source_files_properties(${units} TARGET_DIRECTORY ${target} PROPERTIES
      COMPILE_OPTIONS $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# ox_expose(<target> <include prefix> <folder>): "#include "<include prefix>/x.h"" finds <folder>/x.h for the target
# and for everything that links it.
function(ox_expose target prefix folder)
  set(link ${OX_INCLUDE_ROOT}/${target}/${prefix})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  # A build folder made from an older layout may hold a folder of links, or a link to another place, there.
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} old)
    if(NOT old STREQUAL folder)
      file(REMOVE ${link})
    endif()
  elseif(IS_DIRECTORY ${link})
    file(REMOVE_RECURSE ${link})
  endif()
  if(NOT IS_SYMLINK ${link})
    file(CREATE_LINK ${folder} ${link} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${OX_INCLUDE_ROOT}/${target})
endfunction()

# ox_room(<layer> <file>...): the files of the room in the current folder. Every source and header lying in the
# folder must be listed, so that a file is never built, or left out, by accident.
function(ox_room layer)
  set(listed)
  foreach(f ${ARGN})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${f})
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: listed file '${f}' does not exist")
    endif()
    list(APPEND listed ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
  file(GLOB present CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(f ${present})
    if(NOT f IN_LIST listed)
      message(FATAL_ERROR "${f} lies in a room but is not listed in its CMakeLists.txt")
    endif()
  endforeach()
  target_sources(${layer} PRIVATE ${listed})
endfunction()

# ox_link_layers(<target> <layer>...): links layers whole into an executable.
function(ox_link_layers target)
  foreach(dep ${ARGN})
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${dep}>")
  endforeach()
endfunction()

# ox_add_tests(<layer> DIR <tests folder> [LIBS <other>...] [EXCLUDE <regex>] [PCH <header>...]
#              [PCH_FROM <test program>] [SHARDS <area>=<n>...])
# One test executable per layer. Each sub-folder of the tests folder (an area) is one CTest entry
# "<layer>.<area>" with the labels "<layer>" and "<layer>.<area>"; files directly in the tests folder form the entry
# "<layer>" with the label "<layer>". Entries of one executable share the files it writes beside itself (its log),
# so they never run at the same time. An area named in SHARDS is n entries "<layer>.<area>.<i>of<n>" with the same
# labels, each running every n-th of the area's tests (GoogleTest's sharding), so that no entry runs for minutes.
function(ox_add_tests layer)
  cmake_parse_arguments(A "" "DIR;EXCLUDE;PCH_FROM" "LIBS;NESTED;PCH;SHARDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  # Sources that a test executable of their own runs (EXCLUDE, a regular expression over their paths).
  if(A_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${A_EXCLUDE}")
  endif()
  if(NOT sources)
    return()
  endif()
  list(SORT sources)
  set(exe ${layer}_tests)
  add_executable(${exe} ${sources})
  ox_test_target(${exe} PCH ${A_PCH} PCH_FROM ${A_PCH_FROM})
  # Each test executable lives in a folder of its own: the logs the code writes beside the executable ("d3d.log",
  # the executable's own log) must not be shared by executables running at the same time.
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${layer})
  ox_link_layers(${exe} ${layer})
  target_link_libraries(${exe} PRIVATE ox_test_support ${A_LIBS})

  # A folder that holds no test file of its own only groups rooms (tests/<layer>/gui/controls/ mirrors the room
  # gui/controls/): each of its sub-folders is an area named by its last part ("<layer>.controls").
  set(direct)
  foreach(src ${sources})
    file(RELATIVE_PATH rel ${A_DIR} ${src})
    if(rel MATCHES "^([^/]+)/[^/]+$")
      list(APPEND direct ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(areas)
  foreach(src ${sources})
    file(RELATIVE_PATH rel ${A_DIR} ${src})
    if(rel MATCHES "^([^/]+)/([^/]+)/" AND CMAKE_MATCH_1 IN_LIST A_NESTED)
      # A NESTED group keeps its own name in the entry: tests/game/screens/farm/ is "game.screens.farm", labelled
      # "game", "game.screens" and "game.screens.farm".
      list(APPEND areas "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}=${CMAKE_MATCH_1}/${CMAKE_MATCH_2}")
    elseif(rel MATCHES "^([^/]+)/([^/]+)/" AND NOT CMAKE_MATCH_1 IN_LIST direct)
      list(APPEND areas "${CMAKE_MATCH_2}=${CMAKE_MATCH_1}/${CMAKE_MATCH_2}")
    elseif(rel MATCHES "^([^/]+)/")
      list(APPEND areas "${CMAKE_MATCH_1}=${CMAKE_MATCH_1}")
    else()
      list(APPEND areas .)
    endif()
  endforeach()
  list(REMOVE_DUPLICATES areas)
  foreach(entry ${areas})
    if(entry STREQUAL ".")
      add_test(NAME ${layer} COMMAND ${exe} --ox-only-dir=${A_DIR}/ --ox-skip-subdirs)
      set_tests_properties(${layer} PROPERTIES LABELS "${layer}" RESOURCE_LOCK ${exe} TIMEOUT 600)
    else()
      string(REPLACE "=" ";" parts ${entry})
      list(GET parts 0 area)
      list(GET parts 1 folder)
      set(labels "${layer};${layer}.${area}")
      if(area MATCHES "^([^.]+)\\.")
        list(APPEND labels "${layer}.${CMAKE_MATCH_1}")
      endif()
      set(shards 1)
      foreach(split ${A_SHARDS})
        if(split MATCHES "^${area}=([0-9]+)$")
          set(shards ${CMAKE_MATCH_1})
        endif()
      endforeach()
      if(shards EQUAL 1)
        ox_area_test(${layer}.${area} "${labels}" ${exe} --ox-only-dir=${A_DIR}/${folder}/)
      else()
        math(EXPR last "${shards} - 1")
        foreach(i RANGE ${last})
          math(EXPR n "${i} + 1")
          ox_area_test(${layer}.${area}.${n}of${shards} "${labels}" ${exe} --ox-only-dir=${A_DIR}/${folder}/)
          set_tests_properties(${layer}.${area}.${n}of${shards} PROPERTIES
            ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}")
        endforeach()
      endif()
    endif()
  endforeach()
  # A split of an area that is not there (renamed, moved) would silently leave the area whole.
  foreach(split ${A_SHARDS})
    string(REGEX REPLACE "=.*" "" area ${split})
    string(REGEX REPLACE ".*=" "" n ${split})
    if(NOT TEST ${layer}.${area}.1of${n})
      message(FATAL_ERROR "ox_add_tests(${layer}): SHARDS names ${split}, but ${layer} has no such area to split")
    endif()
  endforeach()
endfunction()

# One area's entry of a layer's test executable.
function(ox_area_test name labels exe)
  add_test(NAME ${name} COMMAND ${exe} ${ARGN})
  # A test that hangs fails after ten minutes instead of holding the run for the default 25.
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" RESOURCE_LOCK ${exe} TIMEOUT 600)
endfunction()

# Test programs find their tools and fixtures (the pak tool, the data folder, the screenshots' folder) by absolute
# paths of this build. Given on the command line of each of a program's files, those paths made every object differ
# from one clone of the tree to another, and the compiler cache reused none of them in CI's fresh clone, nor the
# precompiled headers built with them. So each path is a constant instead (ox_test_paths): the macro the code uses
# names an array that one generated file of the program defines, and a header of the declarations alone, the same
# in every clone, is part of the test programs' precompiled headers. Only that one small file is compiled again in
# another clone.
set(OX_TEST_PATHS_DIR ${CMAKE_BINARY_DIR}/generated/test_paths)

# ox_test_paths(<program> <NAME> <path> [<NAME> <path>...]): NAME is the path, as a const char array, in the
# program's code (a macro, so "#ifdef NAME" still tells whether the program has it). A path may hold generator
# expressions ($<TARGET_FILE:...>). A path the code joins to string literals ("..." NAME "...") cannot be an array:
# that one file takes a definition of its own instead (the COMPILE_DEFINITIONS of the source).
function(ox_test_paths target)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "ox_test_paths: no program ${target}")
  endif()
  set(pairs ${ARGN})
  list(LENGTH pairs n)
  math(EXPR odd "${n} % 2")
  if(n EQUAL 0 OR odd)
    message(FATAL_ERROR "ox_test_paths(${target}): give each name its path (${ARGN})")
  endif()
  get_property(known TARGET ${target} PROPERTY OX_TEST_PATHS)
  if(NOT known)
    # Written once the program's paths are all known, at the end of the folder that made it (a deferred call reads
    # its variables when it runs, so the name goes in now).
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _ox_write_test_paths [[${target}]])")
  endif()
  while(pairs)
    list(POP_FRONT pairs name path)
    if(NOT name MATCHES "^[A-Z][A-Z0-9_]*$")
      message(FATAL_ERROR "ox_test_paths(${target}): '${name}' is not a macro name")
    endif()
    if(name IN_LIST known)
      message(FATAL_ERROR "ox_test_paths(${target}): ${name} is given twice")
    endif()
    list(APPEND known ${name})
    set_property(TARGET ${target} APPEND PROPERTY OX_TEST_PATHS ${name})
    set_property(TARGET ${target} PROPERTY OX_TEST_PATH_${name} "${path}")
    set_property(GLOBAL APPEND PROPERTY OX_TEST_PATH_NAMES ${name})
    target_compile_definitions(${target} PRIVATE ${name}=ox_test_path_${name})
  endwhile()
endfunction()

# The values of one program's paths, and the header where programs without precompiled headers find the
# declarations.
function(_ox_write_test_paths target)
  get_property(names TARGET ${target} PROPERTY OX_TEST_PATHS)
  set(text "// The paths ${target} finds its tools and fixtures by (ox_test_paths, cmake/Ox.cmake).\n")
  string(APPEND text "#include <ox_test_paths.h>\n")
  foreach(name ${names})
    get_property(path TARGET ${target} PROPERTY OX_TEST_PATH_${name})
    string(REPLACE "\\" "\\\\" path "${path}")
    string(REPLACE "\"" "\\\"" path "${path}")
    string(APPEND text "extern \"C\" const char ox_test_path_${name}[] = \"${path}\";\n")
  endforeach()
  set(source ${OX_TEST_PATHS_DIR}/${target}.cpp)
  file(GENERATE OUTPUT ${source} CONTENT "${text}")
  target_sources(${target} PRIVATE ${source})
  set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES GENERATED ON
    SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
  target_include_directories(${target} PRIVATE ${OX_TEST_PATHS_DIR})
  get_target_property(pch ${target} PRECOMPILE_HEADERS)
  get_target_property(pch_from ${target} PRECOMPILE_HEADERS_REUSE_FROM)
  if(NOT pch AND NOT pch_from)
    # Not first on the command line before a precompiled header, which must come first.
    target_compile_options(${target} PRIVATE "SHELL:-include ${OX_TEST_PATHS_DIR}/ox_test_paths.h")
  endif()
endfunction()

# The declarations of every program's paths, written when the whole tree is read.
function(_ox_write_test_paths_header)
  get_property(names GLOBAL PROPERTY OX_TEST_PATH_NAMES)
  list(REMOVE_DUPLICATES names)
  list(SORT names)
  set(text "// The paths the test programs find their tools and fixtures by (ox_test_paths, cmake/Ox.cmake): the\n")
  string(APPEND text "// declarations alone, the same in every clone of the tree; each program defines its own.\n")
  string(APPEND text "#pragma once\n")
  foreach(name ${names})
    string(APPEND text "extern \"C\" const char ox_test_path_${name}[];\n")
  endforeach()
  # Rewritten only when it changes: every test program's precompiled header includes it.
  file(CONFIGURE OUTPUT ${OX_TEST_PATHS_DIR}/ox_test_paths.h CONTENT "${text}")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _ox_write_test_paths_header)

# The headers nearly every test file includes, compiled once per test program, and the declarations of the test
# programs' paths.
set(OX_TEST_PCH <ox_test_paths.h> <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <memory> <map> <functional>
    <algorithm> <filesystem> <sstream> <cstdint> <cstring> <boost/shared_ptr.hpp> <boost/make_shared.hpp>)

# ox_test_target(<target> [PCH <header>...] [PCH_FROM <target>]): a test program's own files. They are compiled
# without optimisation (the layers they test keep theirs, and the sanitizers stay on): a test file is mostly
# assertion macros, which cost twice as much to optimise as to compile, and run once. The common headers are
# precompiled, with PCH the test layer's own heavy headers besides. PCH_FROM takes the precompiled headers of
# another test program of the same headers and definitions (the same libraries) instead of making its own: each
# costs eight seconds and 125 MB. A program whose definitions differ where the headers look fails to build
# (-Winvalid-pch under -Werror) rather than silently parsing them again.
function(ox_test_target target)
  cmake_parse_arguments(A "" "PCH_FROM" "PCH" ${ARGN})
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
  target_include_directories(${target} PRIVATE ${OX_TEST_PATHS_DIR})
  # GoogleTest files combine well: each is mostly the same macros over the same headers.
  ox_unity(${target})
  if(OX_FUZZ)
    return()
  endif()
  if(A_PCH_FROM)
    target_precompile_headers(${target} REUSE_FROM ${A_PCH_FROM})
  else()
    target_precompile_headers(${target} PRIVATE ${OX_TEST_PCH} ${A_PCH})
  endif()
endfunction()

# ox_test_support_library(<name> LAYER <layer> SOURCES <file>... [LIBS <lib>...])
# Support code that several test programs share, compiled once. It sees the layer's headers (and the tests' own,
# "tests/..."), but links nothing of the layer: each program links its layers whole, and a second whole link of a
# layer would define all of it twice.
function(ox_test_support_library name)
  cmake_parse_arguments(A "" "LAYER" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:${A_LAYER},INTERFACE_INCLUDE_DIRECTORIES>
    PUBLIC $<TARGET_PROPERTY:ox_test_support,INTERFACE_INCLUDE_DIRECTORIES>)
  target_link_libraries(${name} PUBLIC ${A_LIBS})
endfunction()

# ox_add_gl_tests(<layer> <area> <sources folder> [TIMEOUT <seconds>] [PCH <header>...] [PCH_FROM <program>])
# The tests that draw with the OpenGL Direct3D device (Mesa's llvmpipe in CI): one executable <layer>_gl_tests of
# the folder's sources, run twice, as "<layer>.<area>.gl" on the test run's X display and as
# "<layer>.<area>.gl.offscreen" on SDL's offscreen driver without one. Both carry the labels "<layer>",
# "<layer>.<area>" and "gl", and share one resource lock, since they write beside the one executable.
function(ox_add_gl_tests layer area folder)
  cmake_parse_arguments(A "" "TIMEOUT;PCH_FROM" "PCH" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  set(exe ${layer}_gl_tests)
  add_executable(${exe} ${sources})
  ox_test_target(${exe} PCH ${A_PCH} PCH_FROM ${A_PCH_FROM})
  ox_link_layers(${exe} ${layer})
  target_link_libraries(${exe} PRIVATE ox_test_support SDL2::SDL2)
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${layer}_gl)
  foreach(driver x11 offscreen)
    set(name ${layer}.${area}.gl)
    if(driver STREQUAL "offscreen")
      set(name ${name}.offscreen)
    endif()
    add_test(NAME ${name} COMMAND ${exe})
    # A window mapped on the test run's X display takes the focus from another entry's window there (no window
    # manager: the focus follows the pointer), and a game that loses it pauses: those entries take turns.
    set(locks ${exe})
    if(driver STREQUAL "x11")
      list(APPEND locks x_display)
    endif()
    set_tests_properties(${name} PROPERTIES LABELS "${layer};${layer}.${area};gl"
      ENVIRONMENT "BRACKENFOLD_D3D=gl;SDL_VIDEODRIVER=${driver}" RESOURCE_LOCK "${locks}")
    if(A_TIMEOUT)
      set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT})
    endif()
  endforeach()
endfunction()
