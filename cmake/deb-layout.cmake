# Run by cpack after it has staged each package's files and before it packs them, so the
# Debian packages are laid out for /usr whatever prefix the tree was configured for:
# the game moves to /usr/games (Debian's policy for games) and the systemd unit names
# the server by its path in the package. The game itself finds its assets relative to
# its own folder, so moving it needs nothing else.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(stage "${CPACK_TEMPORARY_DIRECTORY}")

set(game "${stage}/game/usr/${CPACK_TAPVAULT_GAME_BINDIR}/tapvault")
if(EXISTS "${game}" AND NOT CPACK_TAPVAULT_GAME_BINDIR STREQUAL "games")
  file(MAKE_DIRECTORY "${stage}/game/usr/games")
  file(RENAME "${game}" "${stage}/game/usr/games/tapvault")
  file(GLOB left "${stage}/game/usr/${CPACK_TAPVAULT_GAME_BINDIR}/*")
  if(NOT left)
    file(REMOVE_RECURSE "${stage}/game/usr/${CPACK_TAPVAULT_GAME_BINDIR}")
  endif()
endif()

if(IS_ABSOLUTE "${CPACK_TAPVAULT_UNIT_DIR}")
  set(unit "${stage}/server${CPACK_TAPVAULT_UNIT_DIR}/tapvault-usage-server.service")
else()
  set(unit "${stage}/server/usr/${CPACK_TAPVAULT_UNIT_DIR}/tapvault-usage-server.service")
endif()
if(EXISTS "${unit}")
  file(READ "${unit}" text)
  string(REPLACE "ExecStart=${CPACK_TAPVAULT_FULL_BINDIR}/" "ExecStart=/usr/bin/" text "${text}")
  file(WRITE "${unit}" "${text}")
endif()
