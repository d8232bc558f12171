# Installation as a desktop application, following the freedesktop and Debian
# conventions, and the Debian package CPack makes from the same rules.
#
#   cmake --install build/release --prefix /usr        (or DESTDIR=... for a scratch root)
#   cpack -G DEB --config build/release/CPackConfig.cmake
#
# Every file of the desktop integration is named after the application id.
include(GNUInstallDirs)

set(TESS_APP_ID cn.tessivanev.Tessivanev)
set(TESS_RELEASE_DATE 2026-12-11)
set(TESSIVANEV_HOMEPAGE "https://tessivanev.cn" CACHE STRING "The project's web site, named in the package and its metadata")
set(TESSIVANEV_SCREENSHOT_URL "${TESSIVANEV_HOMEPAGE}/screenshots/window.png" CACHE STRING
    "Where software centres fetch the window screenshot (docs/window.png) from")
set(TESSIVANEV_LICENSE "LicenseRef-proprietary" CACHE STRING "SPDX expression of the project's licence")
set(TESS_MAINTAINER "Tessivanev developers <maintainers@tessivanev.cn>")

# The photo types a file manager may open with the tool: exactly the formats
# the picture decoders read. A new decoder adds its type here, and the desktop
# entry and the AppStream metadata follow.
set(TESS_PHOTO_MIME_TYPES
  image/bmp
  image/jpeg
  image/gif
  image/x-icon
  image/x-pcx
  image/png
  image/webp
  image/heic
  image/heif
  image/avif
)

set(TESS_PACKAGING_SOURCE ${PROJECT_SOURCE_DIR}/packaging)
set(TESS_PACKAGING_BINARY ${PROJECT_BINARY_DIR}/packaging)

# --- The desktop entry and the AppStream metadata --------------------------
set(TESS_DESKTOP_MIME_TYPES "${TESS_PHOTO_MIME_TYPES};")
set(TESS_METAINFO_MEDIATYPES "")
foreach(type IN LISTS TESS_PHOTO_MIME_TYPES)
  string(APPEND TESS_METAINFO_MEDIATYPES "    <mediatype>${type}</mediatype>\n")
endforeach()
string(STRIP "${TESS_METAINFO_MEDIATYPES}" TESS_METAINFO_MEDIATYPES)
set(TESS_METAINFO_MEDIATYPES "    ${TESS_METAINFO_MEDIATYPES}")

# The screenshot's size, from its PNG header (width and height at bytes 16..23).
file(READ ${PROJECT_SOURCE_DIR}/docs/window.png screenshot_header OFFSET 16 LIMIT 8 HEX)
string(SUBSTRING "${screenshot_header}" 0 8 screenshot_width_hex)
string(SUBSTRING "${screenshot_header}" 8 8 screenshot_height_hex)
math(EXPR TESS_SCREENSHOT_WIDTH "0x${screenshot_width_hex}")
math(EXPR TESS_SCREENSHOT_HEIGHT "0x${screenshot_height_hex}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/window.png)

set(TESS_HOMEPAGE "${TESSIVANEV_HOMEPAGE}")
set(TESS_SCREENSHOT_URL "${TESSIVANEV_SCREENSHOT_URL}")
set(TESS_PROJECT_LICENSE "${TESSIVANEV_LICENSE}")
configure_file(${TESS_PACKAGING_SOURCE}/app.desktop.in ${TESS_PACKAGING_BINARY}/${TESS_APP_ID}.desktop @ONLY)
configure_file(${TESS_PACKAGING_SOURCE}/app.metainfo.xml.in ${TESS_PACKAGING_BINARY}/${TESS_APP_ID}.metainfo.xml @ONLY)
# Debian wants every package's copyright statement in its doc folder.
configure_file(${TESS_PACKAGING_SOURCE}/copyright.in ${TESS_PACKAGING_BINARY}/copyright @ONLY)

# --- Manual pages and the changelog, compressed as Debian wants them -------
# tess_compress(SOURCE COPY LIST): COPY.gz made from SOURCE, appended to LIST.
function(tess_compress source copy list)
  add_custom_command(
    OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND gzip -9nf ${copy}
    DEPENDS ${source}
    COMMENT "Compressing ${copy}"
    VERBATIM)
  set(${list} ${${list}} ${copy}.gz PARENT_SCOPE)
endfunction()

set(compressed_man_pages "")
foreach(page tessivanev tessivanev-render picture-decode)
  tess_compress(${TESS_PACKAGING_SOURCE}/man/${page}.1 ${TESS_PACKAGING_BINARY}/man/${page}.1 compressed_man_pages)
endforeach()
# The package is its own upstream (a native package): one changelog.
configure_file(${TESS_PACKAGING_SOURCE}/changelog.in ${TESS_PACKAGING_BINARY}/changelog.in @ONLY)
set(compressed_changelog "")
tess_compress(${TESS_PACKAGING_BINARY}/changelog.in ${TESS_PACKAGING_BINARY}/changelog compressed_changelog)
add_custom_target(compressed_docs ALL DEPENDS ${compressed_man_pages} ${compressed_changelog})

# --- Install rules -----------------------------------------------------------
# By target name, wherever each program is defined.
install(TARGETS tessivanev tessivanev-render picture-decode
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TESS_PACKAGING_BINARY}/${TESS_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TESS_PACKAGING_BINARY}/${TESS_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${compressed_man_pages}
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TESS_PACKAGING_BINARY}/copyright ${compressed_changelog}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tessivanev)

# The application icons card-artwork draws: icon-SIZE.png for each size of the
# hicolor theme, and icon.svg for its scalable folder.
set(icon_folder ${PROJECT_SOURCE_DIR}/pictures/assets/icons)
file(GLOB icon_pngs CONFIGURE_DEPENDS ${icon_folder}/icon-*.png)
foreach(png IN LISTS icon_pngs)
  get_filename_component(name ${png} NAME_WE)
  string(REPLACE "icon-" "" size ${name})
  install(FILES ${png}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${TESS_APP_ID}.png)
endforeach()
install(FILES ${icon_folder}/icon.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME ${TESS_APP_ID}.svg)

# --- The Debian package ------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessivanev)
set(CPACK_PACKAGE_VENDOR "Tessivanev developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "makes joke certificate cards")
# Debian shows the description as written: lines under 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "A small desktop tool for making joke certificate cards: type a name, pick"
  "a sex, an age, a photo and one of four card designs, and the window shows"
  "the finished card live and saves it as a BMP, PNG or JPEG file. Photos may"
  "be BMP, JPEG, GIF, PNG, WebP, HEIF, HEIC, AVIF, icon, cursor or PCX files."
  "tessivanev-render makes the same cards without a window, and"
  "picture-decode shows what the tool makes of a picture file.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TESS_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TESSIVANEV_HOMEPAGE})
# The libraries (Qt, libjpeg, the C++ run time) are found by dpkg-shlibdeps;
# the card's text needs a CJK face and the colour emoji face it falls back
# on, which no library names.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, fonts-noto-color-emoji")
include(CPack)
