# What `cmake --install` puts where a Debian desktop finds it: the game and its two tools in bin/,
# the content in share/gearyard/content (the game looks for it there, beside its bin/ folder), and
# a desktop entry with the icon and a MIME type of its own for machine files, which the file
# manager then opens in the game. The player's data stays in the XDG data folder.
include(GNUInstallDirs)

install(TARGETS gearyard gearyard-machine gearyard-db RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${GEARYARD_ROOT}/content/ DESTINATION ${CMAKE_INSTALL_DATADIR}/gearyard/content)

set(GEARYARD_DESKTOP ${GEARYARD_ROOT}/tools/desktop)
install(FILES ${GEARYARD_DESKTOP}/gearyard.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES ${GEARYARD_DESKTOP}/application-x-gearyard-machine.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/mimetypes)
install(FILES ${GEARYARD_DESKTOP}/gearyard-machine.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME gearyard.xml)

# The desktop entry names the installed game by its full path, which is known only when installing
# (the prefix may be given to `cmake --install --prefix`); then the desktop's caches are refreshed
# when the tools are there and the install is not staged for a package (DESTDIR).
install(CODE "
  set(bin \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/gearyard\")
  set(share \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}\")
  file(READ \"${GEARYARD_DESKTOP}/gearyard.desktop.in\" entry)
  string(REPLACE \"@GEARYARD_BIN@\" \"\${bin}\" entry \"\${entry}\")
  file(WRITE \"\${share}/applications/gearyard.desktop\" \"\${entry}\")
  message(STATUS \"Installing: \${share}/applications/gearyard.desktop\")
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    find_program(update_mime update-mime-database)
    find_program(update_desktop update-desktop-database)
    find_program(update_icons gtk-update-icon-cache)
    if(update_mime)
      execute_process(COMMAND \${update_mime} \"\${share}/mime\" OUTPUT_QUIET ERROR_QUIET)
    endif()
    if(update_desktop)
      execute_process(COMMAND \${update_desktop} \"\${share}/applications\" OUTPUT_QUIET ERROR_QUIET)
    endif()
    if(update_icons)
      execute_process(COMMAND \${update_icons} -q -t \"\${share}/icons/hicolor\" OUTPUT_QUIET ERROR_QUIET)
    endif()
  endif()
")
