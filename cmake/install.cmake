# What `cmake --install` puts where, and the two Debian packages `cpack -G DEB` makes:
#   tapvault               the game, its assets, menu entry, icons, AppStream data, manual page
#   tapvault-usage-server  the usage-counter server and its systemd unit
# The packages are laid out for /usr whatever the configured prefix (cmake/deb-layout.cmake).

set(TAPVAULT_HOMEPAGE "https://tapvault.game" CACHE STRING "Project home page (AppStream data, packages)")
set(TAPVAULT_PACKAGE_MAINTAINER "The Tapvault developers <developers@tapvault.game>"
    CACHE STRING "Maintainer named in the packages")
set(TAPVAULT_GAME_BINDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING
    "Folder for the game's executable, relative to the prefix (the Debian package uses games)")
set(TAPVAULT_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING
    "Folder for the server's systemd unit, relative to the prefix or absolute")

set(TAPVAULT_APP_ID com.tapvault.game)
set(TAPVAULT_DATA_OUT ${CMAKE_BINARY_DIR}/data)
file(MAKE_DIRECTORY ${TAPVAULT_DATA_OUT})

configure_file(${CMAKE_SOURCE_DIR}/data/${TAPVAULT_APP_ID}.metainfo.xml.in
               ${TAPVAULT_DATA_OUT}/${TAPVAULT_APP_ID}.metainfo.xml @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/tapvault-usage-server.service.in
               ${TAPVAULT_DATA_OUT}/tapvault-usage-server.service @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/copyright.in ${TAPVAULT_DATA_OUT}/copyright @ONLY)

# Manual pages and the changelog go compressed, without a name or time stamp in the
# gzip header, so the same sources give the same package.
find_program(TAPVAULT_GZIP gzip REQUIRED)
set(TAPVAULT_GZIPPED)
foreach(doc tapvault.6 tapvault-usage-server.8 changelog)
  if(EXISTS ${CMAKE_SOURCE_DIR}/data/${doc}.in)
    configure_file(${CMAKE_SOURCE_DIR}/data/${doc}.in ${TAPVAULT_DATA_OUT}/${doc} @ONLY)
  else()
    configure_file(${CMAKE_SOURCE_DIR}/data/${doc} ${TAPVAULT_DATA_OUT}/${doc} @ONLY)
  endif()
  add_custom_command(OUTPUT ${TAPVAULT_DATA_OUT}/${doc}.gz
    COMMAND ${TAPVAULT_GZIP} -9nkf ${doc}
    WORKING_DIRECTORY ${TAPVAULT_DATA_OUT}
    DEPENDS ${TAPVAULT_DATA_OUT}/${doc}
    VERBATIM)
  list(APPEND TAPVAULT_GZIPPED ${TAPVAULT_DATA_OUT}/${doc}.gz)
endforeach()

# The icon: the SVG for scalable/, and PNGs rendered from it for desktops that want them.
set(TAPVAULT_ICON_SIZES 32 48 64 128 256)
set(TAPVAULT_ICON_PNGS)
find_program(TAPVAULT_RSVG_CONVERT rsvg-convert)
if(TAPVAULT_RSVG_CONVERT)
  foreach(size ${TAPVAULT_ICON_SIZES})
    set(png ${TAPVAULT_DATA_OUT}/icons/${size}x${size}/${TAPVAULT_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${TAPVAULT_DATA_OUT}/icons/${size}x${size}
      COMMAND ${TAPVAULT_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${CMAKE_SOURCE_DIR}/assets/art/icon.svg
      DEPENDS ${CMAKE_SOURCE_DIR}/assets/art/icon.svg
      VERBATIM)
    list(APPEND TAPVAULT_ICON_PNGS ${png})
  endforeach()
else()
  message(STATUS "rsvg-convert not found (librsvg2-bin): only the scalable icon is installed")
endif()
add_custom_target(tapvault_install_data ALL DEPENDS ${TAPVAULT_GZIPPED} ${TAPVAULT_ICON_PNGS})

# --- the game ------------------------------------------------------------------------
install(TARGETS tapvault RUNTIME DESTINATION ${TAPVAULT_GAME_BINDIR} COMPONENT game)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tapvault COMPONENT game)
install(FILES ${CMAKE_SOURCE_DIR}/data/${TAPVAULT_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
install(FILES ${TAPVAULT_DATA_OUT}/${TAPVAULT_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)
install(FILES ${CMAKE_SOURCE_DIR}/assets/art/icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${TAPVAULT_APP_ID}.svg COMPONENT game)
if(TAPVAULT_RSVG_CONVERT)
  foreach(size ${TAPVAULT_ICON_SIZES})
    install(FILES ${TAPVAULT_DATA_OUT}/icons/${size}x${size}/${TAPVAULT_APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT game)
  endforeach()
endif()
install(FILES ${TAPVAULT_DATA_OUT}/tapvault.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)
install(FILES ${TAPVAULT_DATA_OUT}/copyright ${TAPVAULT_DATA_OUT}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tapvault COMPONENT game)
install(FILES ${CMAKE_SOURCE_DIR}/data/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tapvault COMPONENT game)

# --- the usage-counter server ------------------------------------------------------------
if(TARGET tapvault-usage-server)
  install(TARGETS tapvault-usage-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
  install(FILES ${TAPVAULT_DATA_OUT}/tapvault-usage-server.service
          DESTINATION ${TAPVAULT_SYSTEMD_UNIT_DIR} COMPONENT server)
  install(FILES ${TAPVAULT_DATA_OUT}/tapvault-usage-server.8.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man8 COMPONENT server)
  install(FILES ${TAPVAULT_DATA_OUT}/copyright ${TAPVAULT_DATA_OUT}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tapvault-usage-server COMPONENT server)
endif()

# --- Debian packages -----------------------------------------------------------------------
set(CPACK_PACKAGE_NAME tapvault)
set(CPACK_PACKAGE_VENDOR "The Tapvault developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TAPVAULT_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${TAPVAULT_HOMEPAGE}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/deb-layout.cmake)
set(CPACK_TAPVAULT_GAME_BINDIR ${TAPVAULT_GAME_BINDIR})
set(CPACK_TAPVAULT_FULL_BINDIR ${CMAKE_INSTALL_FULL_BINDIR})
set(CPACK_TAPVAULT_UNIT_DIR ${TAPVAULT_SYSTEMD_UNIT_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game)
if(TARGET tapvault-usage-server)
  list(APPEND CPACK_COMPONENTS_ALL server)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAPVAULT_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_GAME_PACKAGE_NAME tapvault)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
# libcurl is loaded at the first usage report rather than linked, so dpkg-shlibdeps
# cannot see it.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "libcurl4")
set(CPACK_COMPONENT_GAME_DESCRIPTION "idle clicker game: tap the vault, collect coins
Tap the treasure block and coins of random kinds fly out; each coin is
credited as it falls out of the field. Spend them in the shop on each
kind's worth and chance, buy mini games and tubes for idle income, and
prestige into new worlds with new coin kinds.")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME tapvault-usage-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_COMPONENT_SERVER_DESCRIPTION "usage-counter server for the Tapvault game
Counts the game's start-ups and rewarded ads per day and, with an admin
token, shows them on a small dashboard. Comes with a systemd service that
runs it under a dynamic user with a private state folder.")
include(CPack)

# Installing and packaging, tested against the finished build (cpack installs every target).
if(TAPVAULT_BUILD_TESTS)
  add_test(NAME install.layout
           COMMAND ${CMAKE_SOURCE_DIR}/tests/install_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_INSTALL_PREFIX}
                   ${TAPVAULT_GAME_BINDIR} ${TAPVAULT_SYSTEMD_UNIT_DIR} ${PROJECT_VERSION} ${CMAKE_SOURCE_DIR})
  add_test(NAME install.package_deb
           COMMAND ${CMAKE_SOURCE_DIR}/tests/package_test.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION} ${CMAKE_SOURCE_DIR})
  set_tests_properties(install.layout install.package_deb PROPERTIES TIMEOUT 600 RESOURCE_LOCK tapvault_install)
endif()
