# The Debian package, made by `cpack -G DEB` in the build folder (scripts/package does it all):
# caromel_<version>_<architecture>.deb with the program, its desktop entry, icons, AppStream
# metainfo, the run files' MIME type, the manual page, the copyright file in Debian's
# machine-readable format and the changelog. The libraries it depends on are found by
# dpkg-shlibdeps from the program itself. Desktops pick up the entry, the MIME type and the
# icons through the triggers of desktop-file-utils, shared-mime-info and the icon theme, so the
# package needs no scripts of its own.

include(GNUInstallDirs)

install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# A package whose version has no Debian revision is native: its changelog is changelog.gz.
set(CAROMEL_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
find_program(GZIP gzip REQUIRED)
execute_process(COMMAND ${GZIP} -9nc ${CMAKE_CURRENT_LIST_DIR}/changelog
                OUTPUT_FILE ${CAROMEL_CHANGELOG} COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog)
install(FILES ${CAROMEL_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME caromel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Caromel developers")
set(CPACK_PACKAGE_CONTACT "Caromel developers <caromel@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "replay of one ball on a frictionless billiard table")
# The extended description: CPack puts the summary above it and indents each line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Caromel simulates one ball on a frictionless square billiard table and replays
its path with OpenGL, as a growing trace or as a single moving point, at an
adjustable speed. It follows a run with the stepped model or with the exact
billiard, shows the two side by side, and keeps runs in small .caromel files.

Without a window it writes pictures, videos (MP4, WebM, GIF), the path and
the coverage of the table as CSV, and the coverage plot as SVG or PNG.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/caromel/caromel")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's Wayland plugin for a native window on a Wayland desktop; Mesa's drivers for OpenGL; the
# tools whose triggers register the desktop entry, the run files' type and the icons.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "qt6-wayland, libgl1-mesa-dri, desktop-file-utils, shared-mime-info, hicolor-icon-theme")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
