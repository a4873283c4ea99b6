# kel_unity(<target>): with KELVANE_UNITY, the library compiles as a few
#   combined sources. Names in a source's anonymous namespace must then be
#   unique within its library (shared helpers belong in a header anyway).
function(kel_unity target)
  if(KELVANE_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

# kel_test_build(<target>): how a test executable compiles. In sanitized
# builds its own sources compile without optimisation: the code under test
# lives in the libraries (optimised and sanitized), while test bodies are
# long runs of assertion macros that take most of the optimiser's time and
# gain nothing from it. GoogleTest's header is precompiled once a target.
function(kel_test_build target)
  if(KELVANE_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  endif()
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <string> <vector> <memory>)
endfunction()

# kel_module(<target> LIBS <libs...> [TEST_LIBS <libs...>] [OWN_TEST_MAIN])
#   Builds every .cpp of the calling folder (tests/ excluded) into a static
#   library named <target>, with the repository root on the include path, and
#   every tests/*.cpp into one GoogleTest executable <target>Tests. With
#   OWN_TEST_MAIN the tests bring their own main() instead of gtest_main.
#   Tests link the test support library (testing/, KelTesting).
#   The target joins the global property KEL_MODULES, which the command-line
#   tools and the benchmarks link.
function(kel_module target)
  cmake_parse_arguments(ARG "OWN_TEST_MAIN" "" "LIBS;TEST_LIBS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY KEL_MODULES ${target})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/tests/")
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  kel_unity(${target})
  if(KELVANE_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(tests)
      add_executable(${target}Tests ${tests})
      # Every module's tests share the test support library.
      if(NOT target STREQUAL "KelTesting")
        target_link_libraries(${target}Tests PRIVATE KelTesting)
      endif()
      if(ARG_OWN_TEST_MAIN)
        target_link_libraries(${target}Tests PRIVATE ${target} ${ARG_TEST_LIBS} GTest::gtest GTest::gmock)
      else()
        target_link_libraries(${target}Tests PRIVATE ${target} ${ARG_TEST_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
      endif()
      target_compile_definitions(${target}Tests PRIVATE KEL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
      kel_test_build(${target}Tests)
      gtest_discover_tests(${target}Tests DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST
                           PROPERTIES TIMEOUT 300)
    endif()
  endif()
endfunction()
