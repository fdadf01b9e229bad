# Packs the staging folder: data/ into main.pak and xml/ into xml.pak with file times zeroed, so the paks depend
# on the contents alone; or, loose, copies the two folders beside the executable.
#   cmake -DMKPAK=... -DSTAGE=<staging folder> -DBIN=<executable folder> -DLOOSE=ON|OFF [-DSTAMP=...] -P pack_data.cmake
file(MAKE_DIRECTORY ${BIN})
if(LOOSE)
  foreach(folder data xml)
    file(REMOVE_RECURSE ${BIN}/${folder})
    file(COPY ${STAGE}/${folder} DESTINATION ${BIN})
  endforeach()
  file(REMOVE ${BIN}/main.pak ${BIN}/xml.pak)
  file(WRITE ${STAMP} "loose\n")
  return()
endif()
foreach(pair "main.pak;data" "xml.pak;xml")
  list(GET pair 0 pak)
  list(GET pair 1 folder)
  execute_process(COMMAND ${MKPAK} --zero-times ${BIN}/${pak} ${STAGE} ${folder}
                  RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "mkpak could not pack ${folder}/ into ${pak}")
  endif()
endforeach()
