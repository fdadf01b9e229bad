# The install step: `cmake --install <build> [--prefix <prefix>]` (and `make install PREFIX=...`) lays the game
# out as a Linux program. The executable goes to <prefix>/games/, the data it reads (the paks or the loose
# folders, config/, publisher/ and the licences) to <prefix>/share/games/brackenfold/, where the program looks
# when its own folder holds no data; the desktop entry, the icon in the hicolor theme at every size the data
# build draws, and the AppStream metadata go where desktops look for them. The program finds its data folder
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
foreach(size ${OX_ICON_SIZES})
  install(FILES ${OX_WINDOW_ICON_DIR}/brackenfold_${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${OX_APP_ID}.png)
endforeach()
install(FILES ${OX_SCALABLE_ICON} DESTINATION share/icons/hicolor/scalable/apps RENAME ${OX_APP_ID}.svg)
