# Save-file codec: the MS-NRBF reader/writer, atomic file helpers and the two
# save formats (coins, idle roster). Pure C++20, no game or SDL dependencies.

add_library(tapvault_nrbf STATIC
  ${PROJECT_SOURCE_DIR}/src/platform/nrbf/NrbfReader.cpp
  ${PROJECT_SOURCE_DIR}/src/platform/nrbf/NrbfWriter.cpp
  ${PROJECT_SOURCE_DIR}/src/platform/nrbf/Utf8.cpp
  ${PROJECT_SOURCE_DIR}/src/platform/AtomicFile.cpp
  ${PROJECT_SOURCE_DIR}/src/coins/CoinFileFormat.cpp
  ${PROJECT_SOURCE_DIR}/src/idle/RosterFileFormat.cpp
)
target_include_directories(tapvault_nrbf PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_compile_features(tapvault_nrbf PUBLIC cxx_std_20)
target_compile_options(tapvault_nrbf PRIVATE -Wall -Wextra -Werror)

find_package(GTest QUIET)
if(GTest_FOUND)
  enable_testing()
  include(GoogleTest)
  add_executable(nrbf_test ${PROJECT_SOURCE_DIR}/tests/nrbf_test.cpp)
  target_link_libraries(nrbf_test PRIVATE tapvault_nrbf GTest::gtest GTest::gtest_main)
  target_compile_options(nrbf_test PRIVATE -Wall -Wextra -Werror)
  find_package(nlohmann_json 3 QUIET)
  if(nlohmann_json_FOUND)
    target_link_libraries(nrbf_test PRIVATE nlohmann_json::nlohmann_json)
  endif()
  gtest_discover_tests(nrbf_test)
endif()

find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(nrbf_bench ${PROJECT_SOURCE_DIR}/bench/nrbf_bench.cpp)
  target_link_libraries(nrbf_bench PRIVATE tapvault_nrbf benchmark::benchmark)
  target_compile_options(nrbf_bench PRIVATE -Wall -Wextra -Werror)
endif()
