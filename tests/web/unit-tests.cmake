# The in-process unit tests built for WebAssembly, to run under node (scripts/web-ci.sh).
# Node reaches the real file system (NODERAWFS), so the tests read the source assets and
# make their temporary folders as on the desktop. The tests that start the game's
# native binary are left out (tests/web/native-only.py lists them), and so are whole
# files about what the browser build has not: the window (X), the headless driver's
# program, the desktop HTTP client on libcurl (usage_test; the page's reports are
# fetches of the browser).
file(GLOB WEB_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
list(REMOVE_ITEM WEB_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/nrbf_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/window_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/driver_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/usage_test.cpp)
add_executable(tapvault_web_tests ${WEB_TEST_SOURCES} DriverRun.cpp web/NoMounts.cpp)
target_link_libraries(tapvault_web_tests PRIVATE tapvault_test_support tapvault_warnings
  GTest::gtest GTest::gtest_main GTest::gmock)
target_compile_definitions(tapvault_web_tests PRIVATE TAPVAULT_BINARY="/nonexistent/tapvault"
  TAPVAULT_TEST_LOCPATH="/nonexistent/locales")
set(node_test_link -sFETCH=1 -sNODERAWFS=1 -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
  -sINITIAL_MEMORY=128MB)
target_link_options(tapvault_web_tests PRIVATE ${node_test_link})
if(TARGET nrbf_test)
  target_link_options(nrbf_test PRIVATE ${node_test_link})
endif()
