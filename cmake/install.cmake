# The install step: `cmake --install <build> [--prefix <prefix>]` (and `make install PREFIX=...`) lays the game
# out as a Linux program. The executable goes to <prefix>/games/, the data it reads (the paks or the loose
# folders, config/, publisher/ and the licences) to <prefix>/share/games/brackenfold/, where the program looks
# when its own folder holds no data; the desktop entry, the icon in the hicolor theme at every size the data
# build draws, and the AppStream metadata go where desktops look for them, the manual page to share/man/man6/ and
# the licences to share/doc/brackenfold/. The program finds its data folder
# relative to itself, so a tree staged under DESTDIR runs as it will once in place.

# Without the data build (its tools not built) there is nothing to install.
if(NOT TARGET gamedata OR NOT TARGET brackenfold)
  return()
endif()

set(OX_APP_ID com.oxlinworks.brackenfold CACHE INTERNAL "the desktop's name of the program")

install(TARGETS brackenfold RUNTIME DESTINATION ${OX_INSTALL_BINDIR})

if(OX_DATA_LOOSE)
  install(DIRECTORY ${OX_BIN_DIR}/xml ${OX_BIN_DIR}/data DESTINATION ${OX_INSTALL_DATADIR})
else()
  install(FILES ${OX_BIN_DIR}/main.pak ${OX_BIN_DIR}/xml.pak ${OX_BIN_DIR}/paks.md5 DESTINATION ${OX_INSTALL_DATADIR})
endif()
install(DIRECTORY ${OX_BIN_DIR}/config ${OX_BIN_DIR}/publisher ${OX_BIN_DIR}/licenses
        DESTINATION ${OX_INSTALL_DATADIR})
install(FILES ${OX_BIN_DIR}/LICENSES DESTINATION ${OX_INSTALL_DATADIR})
# The licences where a distribution looks for them: which licence covers which path, with each licence's text or
# where it lies, in Debian's machine-readable form.
install(FILES ${PROJECT_SOURCE_DIR}/data/copyright DESTINATION share/doc/brackenfold)
# The changelog, compressed as Debian keeps it, and without a time stamp.
set(changelog ${CMAKE_BINARY_DIR}/doc/changelog.Debian.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND sh -c "gzip -9n < '${PROJECT_SOURCE_DIR}/data/changelog' > '${changelog}'"
  DEPENDS ${PROJECT_SOURCE_DIR}/data/changelog VERBATIM)
add_custom_target(changelog ALL DEPENDS ${changelog})
install(FILES ${changelog} DESTINATION share/doc/brackenfold)

set(desktop_dir ${CMAKE_BINARY_DIR}/desktop)
configure_file(${PROJECT_SOURCE_DIR}/data/desktop/${OX_APP_ID}.metainfo.xml.in
               ${desktop_dir}/${OX_APP_ID}.metainfo.xml @ONLY)
# The desktop entry starts the installed program by its full path (<prefix>/games is not on every user's PATH),
# so it is written when the prefix is known: at install time, where `--prefix` may differ from the configured one.
if(IS_ABSOLUTE ${OX_INSTALL_BINDIR})
  set(executable_at_install ${OX_INSTALL_BINDIR}/brackenfold)
else()
  set(executable_at_install "\${CMAKE_INSTALL_PREFIX}/${OX_INSTALL_BINDIR}/brackenfold")
endif()
install(CODE "
  set(OX_INSTALLED_EXECUTABLE \"${executable_at_install}\")
  set(OX_APP_ID ${OX_APP_ID})
  configure_file(${PROJECT_SOURCE_DIR}/data/desktop/${OX_APP_ID}.desktop.in ${desktop_dir}/${OX_APP_ID}.desktop @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/applications\" TYPE FILE
       FILES ${desktop_dir}/${OX_APP_ID}.desktop)
")
install(FILES ${desktop_dir}/${OX_APP_ID}.metainfo.xml DESTINATION share/metainfo)
# The manual page names the data folder of the install's own prefix; compressed as Debian's manual pages are, and
# without a time stamp, so that two installs of one build are byte for byte the same.
if(IS_ABSOLUTE ${OX_INSTALL_DATADIR})
  set(data_at_install ${OX_INSTALL_DATADIR})
else()
  set(data_at_install "\${CMAKE_INSTALL_PREFIX}/${OX_INSTALL_DATADIR}")
endif()
install(CODE "
  set(PROJECT_VERSION ${PROJECT_VERSION})
  set(OX_INSTALLED_DATA \"${data_at_install}\")
  configure_file(${PROJECT_SOURCE_DIR}/data/man/brackenfold.6 ${desktop_dir}/brackenfold.6 @ONLY)
  execute_process(COMMAND gzip -9nf ${desktop_dir}/brackenfold.6 COMMAND_ERROR_IS_FATAL ANY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/man/man6\" TYPE FILE FILES ${desktop_dir}/brackenfold.6.gz)
")
foreach(size ${OX_ICON_SIZES})
  install(FILES ${OX_WINDOW_ICON_DIR}/brackenfold_${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${OX_APP_ID}.png)
endforeach()
install(FILES ${OX_SCALABLE_ICON} DESTINATION share/icons/hicolor/scalable/apps RENAME ${OX_APP_ID}.svg)

include(${PROJECT_SOURCE_DIR}/cmake/package.cmake)
