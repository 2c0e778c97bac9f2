# Save-file codec: the MS-NRBF reader/writer, atomic file helpers and the two
# save formats (coins, idle roster). Pure C++20, no game or SDL dependencies.

add_library(tapvault_nrbf STATIC
  ${PROJECT_SOURCE_DIR}/src/services/nrbf/NrbfReader.cpp
  ${PROJECT_SOURCE_DIR}/src/services/nrbf/NrbfWriter.cpp
  ${PROJECT_SOURCE_DIR}/src/services/nrbf/Utf8.cpp
  ${PROJECT_SOURCE_DIR}/src/services/AtomicFile.cpp
  ${PROJECT_SOURCE_DIR}/src/services/nrbf/CoinFileFormat.cpp
  ${PROJECT_SOURCE_DIR}/src/services/nrbf/RosterFileFormat.cpp
)
# Part of the services layer: it sees only the services root.
tapvault_layer(tapvault_nrbf services)
target_compile_features(tapvault_nrbf PUBLIC cxx_std_20)
target_link_libraries(tapvault_nrbf PRIVATE tapvault_warnings)

if(TAPVAULT_BUILD_TESTS)
  add_executable(nrbf_test ${PROJECT_SOURCE_DIR}/tests/nrbf_test.cpp)
  target_link_libraries(nrbf_test PRIVATE tapvault_nrbf tapvault_warnings
    GTest::gtest GTest::gtest_main nlohmann_json::nlohmann_json)
  # The test also checks the coin records' JSON mapping, a header of the game.
  target_include_directories(nrbf_test PRIVATE ${TAPVAULT_LAYER_ROOTS}/game)
  gtest_discover_tests(nrbf_test)
endif()

if(TAPVAULT_BUILD_BENCH AND benchmark_FOUND)
  add_executable(nrbf_bench ${PROJECT_SOURCE_DIR}/bench/nrbf_bench.cpp)
  target_link_libraries(nrbf_bench PRIVATE tapvault_nrbf tapvault_warnings benchmark::benchmark)
endif()
