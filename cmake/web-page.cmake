# The game's module (tapvault.js, .wasm, .data with the assets) and its page, all in
# ${CMAKE_BINARY_DIR}/web: serve that folder as it is.
set(web_out ${CMAKE_BINARY_DIR}/web)
file(MAKE_DIRECTORY ${web_out})
add_executable(tapvault src/app/WebMain.cpp)
target_link_libraries(tapvault PRIVATE tapvault_app tapvault_warnings)
set_target_properties(tapvault PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${web_out} SUFFIX ".js")
set(web_library ${CMAKE_SOURCE_DIR}/web/library.js)
target_link_options(tapvault PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sFETCH=1
  -lidbfs.js --js-library=${web_library}
  "-sEXPORTED_RUNTIME_METHODS=['ccall','UTF8ToString','FS']"
  --preload-file ${CMAKE_SOURCE_DIR}/assets@/assets
  --exclude-file ${CMAKE_SOURCE_DIR}/assets/fonts/LICENSE)
set_property(TARGET tapvault APPEND PROPERTY LINK_DEPENDS ${web_library})
file(GLOB_RECURSE web_assets CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
set_property(TARGET tapvault APPEND PROPERTY LINK_DEPENDS ${web_assets})

# The page, its configuration, manifest, icons and service worker. The service worker's
# cache is named after the build's files, so a new build replaces the cached game.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(page_files index.html page.js config.js manifest.webmanifest)
set(page_outputs)
foreach(f ${page_files})
  add_custom_command(OUTPUT ${web_out}/${f}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/${f} ${web_out}/${f}
    DEPENDS ${CMAKE_SOURCE_DIR}/web/${f} VERBATIM)
  list(APPEND page_outputs ${web_out}/${f})
endforeach()
add_custom_command(OUTPUT ${web_out}/icon.svg ${web_out}/icon-192.png ${web_out}/icon-512.png
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/assets/art/icon.svg ${web_out}/icon.svg
  COMMAND ${RSVG_CONVERT} -w 192 -h 192 -o ${web_out}/icon-192.png ${CMAKE_SOURCE_DIR}/assets/art/icon.svg
  COMMAND ${RSVG_CONVERT} -w 512 -h 512 -o ${web_out}/icon-512.png ${CMAKE_SOURCE_DIR}/assets/art/icon.svg
  DEPENDS ${CMAKE_SOURCE_DIR}/assets/art/icon.svg VERBATIM)
add_custom_target(tapvault_page ALL DEPENDS ${page_outputs} ${web_out}/icon.svg)
add_custom_command(TARGET tapvault POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DOUT=${web_out} -DIN=${CMAKE_SOURCE_DIR}/web/sw.js -P ${CMAKE_SOURCE_DIR}/cmake/web-sw.cmake
  VERBATIM)
add_dependencies(tapvault tapvault_page)
