# Writes one page with every picture of the built data set at its own size, and every screenshot the screen tests
# and the playthroughs took, so the whole set can be looked at at once:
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

set(page "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Brackenfold: the pictures and screens</title>\n")
string(APPEND page "<style>body{font-family:sans-serif;background:#e8e4d8;color:#3b2a1e;margin:2em}"
  ".set{display:flex;flex-wrap:wrap;gap:12px;align-items:flex-end}"
  "figure{margin:0;padding:6px;background:repeating-conic-gradient(#d8d4c8 0 25%,#f0ece0 0 50%) 0 0/16px 16px;"
  "border:1px solid #b8b0a0}figcaption{font-size:11px;max-width:260px;word-break:break-all}"
  "img{image-rendering:pixelated;display:block}</style></head><body>\n<h1>Brackenfold: the pictures and screens</h1>\n")
section("Pictures of the data set" ${BUILD}/gamedata/data "*.png" page)
section("The program's icon" ${BUILD}/icon "*.png" page)
if(EXISTS ${BUILD}/screenshots)
  section("Screenshots of the screen tests and playthroughs" ${BUILD}/screenshots "*.png" page)
endif()
string(APPEND page "</body></html>\n")
file(MAKE_DIRECTORY ${OUT})
file(WRITE ${OUT}/index.html "${page}")
message(STATUS "gallery: ${OUT}/index.html")
