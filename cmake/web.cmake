# The web build (emscripten): the libraries come from scripts/web-deps.sh, which builds
# them for WebAssembly from Debian's sources; pass its prefix as TAPVAULT_WEB_DEPS
# (scripts/web-build.sh does). They are provided under the target names the desktop
# build gets from its package lookups, so the rest of the project is the same.
set(TAPVAULT_WEB_DEPS "" CACHE PATH "Prefix of the web libraries (printed by scripts/web-deps.sh)")
if(NOT EXISTS "${TAPVAULT_WEB_DEPS}/lib/libSDL2.a" OR NOT EXISTS "${TAPVAULT_WEB_DEPS}/lib/libz.a")
  message(FATAL_ERROR "TAPVAULT_WEB_DEPS (${TAPVAULT_WEB_DEPS}) holds no web libraries: run scripts/web-deps.sh")
endif()
set(TAPVAULT_BUILD_BENCH OFF CACHE BOOL "" FORCE)
set(TAPVAULT_BUILD_SERVER OFF CACHE BOOL "" FORCE)
set(TAPVAULT_BUILD_FUZZ OFF CACHE BOOL "" FORCE)

# Exceptions are caught in a few places (damaged files, script errors).
add_compile_options(-fexceptions)
# The coroutine names come from std::experimental here (cmake/web-include/coroutine).
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)

# Boost and nlohmann-json are header-only: the build sees just their two folders, not the
# host's whole include tree (whose C library headers are not emscripten's).
set(web_headers ${CMAKE_BINARY_DIR}/web-headers)
file(MAKE_DIRECTORY ${web_headers})
foreach(dir boost nlohmann)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing (scripts/install-deps.sh)")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${web_headers}/${dir} SYMBOLIC)
endforeach()

add_library(Boost::headers INTERFACE IMPORTED)
target_include_directories(Boost::headers SYSTEM INTERFACE ${web_headers})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${web_headers})
# <coroutine> for this C++ library (see the header).
target_include_directories(Boost::headers SYSTEM INTERFACE ${CMAKE_SOURCE_DIR}/cmake/web-include)

add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES IMPORTED_LOCATION ${TAPVAULT_WEB_DEPS}/lib/libsqlite3.a
  INTERFACE_INCLUDE_DIRECTORIES ${TAPVAULT_WEB_DEPS}/include)

add_library(ZLIB::ZLIB STATIC IMPORTED)
set_target_properties(ZLIB::ZLIB PROPERTIES IMPORTED_LOCATION ${TAPVAULT_WEB_DEPS}/lib/libz.a
  INTERFACE_INCLUDE_DIRECTORIES ${TAPVAULT_WEB_DEPS}/include)

add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 SYSTEM INTERFACE ${TAPVAULT_WEB_DEPS}/include/SDL2
  ${TAPVAULT_WEB_DEPS}/include)
foreach(lib SDL2_ttf freetype SDL2_image SDL2_mixer SDL2)
  target_link_libraries(PkgConfig::SDL2 INTERFACE ${TAPVAULT_WEB_DEPS}/lib/lib${lib}.a)
endforeach()

# The browser's fetch serves the HTTP client (src/platform/web) where the desktop has
# libcurl, and the game's own fonts are the only ones (no fontconfig).
add_library(CURL::libcurl INTERFACE IMPORTED)
target_link_options(CURL::libcurl INTERFACE -sFETCH=1)
add_library(PkgConfig::FONTCONFIG INTERFACE IMPORTED)

if(TAPVAULT_BUILD_TESTS)
  # GoogleTest from its Debian source package (libgtest-dev ships the sources).
  enable_testing()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(lib gtest gtest_main gmock)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
  # These tests run under node from scripts/web-ci.sh, not through CTest.
  function(gtest_discover_tests)
  endfunction()
endif()
