# Writes one page with every picture of the built data set at its own size, every screenshot the screen tests and
# the playthroughs took, and every sound and piece of music with its length, so the whole set can be looked at and
# listened to at once:
#   cmake -DBUILD=<build folder> -DOUT=<gallery folder> -P tools/gallery.cmake
# The pictures stay where the build made them; the page links them by relative paths.
cmake_minimum_required(VERSION 3.25)
if(NOT BUILD OR NOT OUT)
  message(FATAL_ERROR "usage: cmake -DBUILD=<build folder> -DOUT=<gallery folder> -P gallery.cmake")
endif()
get_filename_component(BUILD ${BUILD} ABSOLUTE)
get_filename_component(OUT ${OUT} ABSOLUTE)
if(NOT EXISTS ${BUILD}/gamedata/data)
  message(FATAL_ERROR "no data set in ${BUILD}/gamedata: build the gamedata target first")
endif()

# The size of a PNG from its header: the width and height are the big-endian words at bytes 16 and 20.
function(png_size file out)
  file(READ ${file} header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 32 8 w)
  string(SUBSTRING "${header}" 40 8 h)
  math(EXPR w "0x${w}")
  math(EXPR h "0x${h}")
  set(${out} "${w} x ${h}" PARENT_SCOPE)
endfunction()

function(section title root pattern html)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${root} ${root}/${pattern})
  list(SORT files)
  list(LENGTH files count)
  set(text "<h2>${title} (${count})</h2>\n<div class=\"set\">\n")
  foreach(f ${files})
    file(RELATIVE_PATH link ${OUT} ${root}/${f})
    png_size(${root}/${f} size)
    string(APPEND text "<figure><img src=\"${link}\" alt=\"${f}\"><figcaption>${f}<br>${size}</figcaption></figure>\n")
  endforeach()
  string(APPEND text "</div>\n")
  set(${html} "${${html}}${text}" PARENT_SCOPE)
endfunction()

# A little-endian number of `bytes` bytes at `at` in a hex dump.
function(le_number hex at bytes out)
  set(value 0)
  math(EXPR last "${bytes} - 1")
  foreach(i RANGE ${last} 0 -1)
    math(EXPR pos "(${at} + ${i}) * 2")
    string(SUBSTRING "${hex}" ${pos} 2 byte)
    math(EXPR value "${value} * 256 + 0x${byte}")
  endforeach()
  set(${out} ${value} PARENT_SCOPE)
endfunction()

# A sound's length in seconds, two decimals: a WAV's from its header, an Ogg Vorbis file's from the sample rate of
# its first page and the granule position (frames) of its last.
function(sound_length file out)
  if(file MATCHES "\\.wav$")
    file(READ ${file} hex LIMIT 44 HEX)
    le_number("${hex}" 22 2 channels)
    le_number("${hex}" 24 4 rate)
    le_number("${hex}" 40 4 bytes)
    math(EXPR centis "${bytes} * 100 / (${rate} * ${channels} * 2)")
  else()
    file(READ ${file} hex HEX)
    le_number("${hex}" 40 4 rate)
    string(FIND "${hex}" "4f676753" last REVERSE)
    math(EXPR last "${last} / 2 + 6")
    le_number("${hex}" ${last} 4 frames)
    math(EXPR centis "${frames} * 100 / ${rate}")
  endif()
  math(EXPR whole "${centis} / 100")
  math(EXPR part "${centis} % 100")
  if(part LESS 10)
    set(part "0${part}")
  endif()
  set(${out} "${whole}.${part} s" PARENT_SCOPE)
endfunction()

function(sound_section title root html)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${root} ${root}/*.wav ${root}/*.ogg ${root}/*.mod)
  list(SORT files)
  list(LENGTH files count)
  set(text "<h2>${title} (${count})</h2>\n<div class=\"sounds\">\n")
  foreach(f ${files})
    file(RELATIVE_PATH link ${OUT} ${root}/${f})
    if(f MATCHES "\\.mod$")
      string(APPEND text "<figure><figcaption>${f}<br>a tracker module (the game plays it; <a href=\"${link}\">"
        "the file</a>)</figcaption></figure>\n")
    else()
      sound_length(${root}/${f} length)
      string(APPEND text "<figure><audio controls preload=\"none\" src=\"${link}\"></audio>"
        "<figcaption>${f}<br>${length}</figcaption></figure>\n")
    endif()
  endforeach()
  string(APPEND text "</div>\n")
  set(${html} "${${html}}${text}" PARENT_SCOPE)
endfunction()

set(page "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Brackenfold: the pictures, screens and sounds</title>\n")
string(APPEND page "<style>body{font-family:sans-serif;background:#e8e4d8;color:#3b2a1e;margin:2em}"
  ".set{display:flex;flex-wrap:wrap;gap:12px;align-items:flex-end}"
  "figure{margin:0;padding:6px;background:repeating-conic-gradient(#d8d4c8 0 25%,#f0ece0 0 50%) 0 0/16px 16px;"
  "border:1px solid #b8b0a0}figcaption{font-size:11px;max-width:260px;word-break:break-all}"
  "img{image-rendering:pixelated;display:block}.sounds{display:flex;flex-wrap:wrap;gap:12px}"
  ".sounds figure{background:#f0ece0}</style></head><body>\n<h1>Brackenfold: the pictures, screens and sounds</h1>\n")
section("Pictures of the data set" ${BUILD}/gamedata/data "*.png" page)
section("The program's icon" ${BUILD}/icon "*.png" page)
sound_section("Sounds and music of the data set" ${BUILD}/gamedata/data page)
if(EXISTS ${BUILD}/screenshots)
  section("Screenshots of the screen tests and playthroughs" ${BUILD}/screenshots "*.png" page)
endif()
string(APPEND page "</body></html>\n")
file(MAKE_DIRECTORY ${OUT})
file(WRITE ${OUT}/index.html "${page}")
message(STATUS "gallery: ${OUT}/index.html")
