# What `cmake --install` puts where a Linux desktop looks for it, and the Debian
# package made from the same files (`cpack -G DEB` in the build folder).
include(GNUInstallDirs)

set(_desktop ${CMAKE_SOURCE_DIR}/res/desktop)
set(_generated ${CMAKE_BINARY_DIR}/desktop)
configure_file(${_desktop}/${VELTRIN_DESKTOP_ID}.metainfo.xml.in ${_generated}/${VELTRIN_DESKTOP_ID}.metainfo.xml @ONLY)
configure_file(${_desktop}/veltrin.1.in ${_generated}/veltrin.1 @ONLY)

# The icon: the picture itself, and PNGs for the sizes the desktops ask for.
set(VELTRIN_ICON_SIZES 16 22 24 32 48 64 128 256)
set(_pngs)
foreach(_size ${VELTRIN_ICON_SIZES})
  list(APPEND _pngs ${_generated}/icons/${_size}x${_size}/apps/${VELTRIN_DESKTOP_ID}.png)
endforeach()
add_custom_command(
  OUTPUT ${_pngs}
  # The drawing tool is ours; a sanitizer build must not fail on Qt's plugin leaks here.
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:veltrin_render_icons> ${CMAKE_SOURCE_DIR}/res/app.svg ${_generated}/icons
          ${VELTRIN_DESKTOP_ID} ${VELTRIN_ICON_SIZES}
  DEPENDS veltrin_render_icons ${CMAKE_SOURCE_DIR}/res/app.svg
  COMMENT "Drawing the application icon's PNGs")
add_custom_target(veltrin_icons ALL DEPENDS ${_pngs})

install(TARGETS veltrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${_desktop}/${VELTRIN_DESKTOP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_generated}/${VELTRIN_DESKTOP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_generated}/veltrin.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/res/app.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${VELTRIN_DESKTOP_ID}.svg)
foreach(_size ${VELTRIN_ICON_SIZES})
  install(FILES ${_generated}/icons/${_size}x${_size}/apps/${VELTRIN_DESKTOP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()

# The package: its version is project()'s, as --version's; the libraries it needs
# come from the binary (dpkg-shlibdeps). Qt's plugins are loaded at run time, so
# shlibdeps cannot see them: the SVG plugin draws every picture of the window.
set(VELTRIN_MAINTAINER "Quenmark <veltrin@quenmark.example>" CACHE STRING "The Debian package's maintainer")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veltrin)
set(CPACK_PACKAGE_VENDOR Quenmark)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VELTRIN_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer and editor for XML files, as a tree")
set(CPACK_PACKAGE_DESCRIPTION "Veltrin shows an XML file's elements as a tree and the selected \
element's attributes as a two-column list. It saves the tree back as indented XML, replacing the file \
atomically, and stays fast on files of hundreds of megabytes. veltrin --format prints a file in the same \
layout without a window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
