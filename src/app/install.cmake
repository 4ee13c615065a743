# `cmake --install`: the program (its web-process extension is installed by its own folder), the
# desktop entry, the icon in the hicolor theme and the AppStream description, under the GNU
# install folders of CMAKE_INSTALL_PREFIX.
set(KAVRI_ICON_SIZES 32 64 128 256)
set(icons ${CMAKE_CURRENT_BINARY_DIR}/icons)
add_executable(kavri_write_icons desktop/write_icons.cpp)
target_link_libraries(kavri_write_icons PRIVATE kavri_app_context kavri_media)
set(icon_files)
foreach(size IN LISTS KAVRI_ICON_SIZES)
  list(APPEND icon_files ${icons}/${size}.png)
endforeach()
add_custom_command(
  OUTPUT ${icon_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${icons}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:kavri_write_icons> ${icons} ${KAVRI_ICON_SIZES}
  DEPENDS kavri_write_icons
  COMMENT "Drawing the desktop icons"
  VERBATIM)
add_custom_target(kavri_desktop_icons ALL DEPENDS ${icon_files})

# The entry names the program by its installed path, under the prefix the install is given
# (`cmake --install --prefix`), which may not be the one the build was configured with.
install(CODE "
  set(KAVRI_INSTALLED_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kavri\")
  configure_file(\"${CMAKE_CURRENT_SOURCE_DIR}/desktop/ru.kavri.app.desktop.in\"
                 \"${CMAKE_CURRENT_BINARY_DIR}/ru.kavri.app.desktop\" @ONLY)")

install(TARGETS kavri RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ru.kavri.app.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES desktop/ru.kavri.app.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN LISTS KAVRI_ICON_SIZES)
  install(FILES ${icons}/${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ru.kavri.app.png)
endforeach()
