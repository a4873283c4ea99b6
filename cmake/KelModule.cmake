# kel_unity(<target>): with KELVANE_UNITY, the library compiles as a few
#   combined sources. Names in a source's anonymous namespace must then be
#   unique within its library (shared helpers belong in a header anyway).
function(kel_unity target)
  if(KELVANE_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
endfunction()

# kel_test_options(<target>): the options a test executable compiles with.
#   In sanitized builds its own sources compile without optimisation and
#   without the undefined-behaviour checks: the code under test lives in the
#   libraries (optimised and fully sanitized), while test bodies are long
#   runs of assertion macros that take most of the optimiser's and the
#   checks' time and gain nothing from them; AddressSanitizer stays, since a
#   test's own buffers are handed to the code under test. Position-
#   independent code, as Qt asks of its users, so that every test program
#   compiles alike and shares one precompiled header (cmake/KelPrecompiled.cmake).
function(kel_test_options target)
  if(KELVANE_SANITIZE)
    target_compile_options(${target} PRIVATE -O0 -fno-sanitize=undefined)
  endif()
  target_compile_options(${target} PRIVATE -fPIC)
endfunction()

# kel_test_build(<target> [<main>]): how a test executable compiles: with
#   the test options, the test programs' precompiled header (GoogleTest, the
#   standard library, JSON; with <main> "core" or "widgets" Qt's headers
#   too), and with KELVANE_UNITY a few sources at a time, as the libraries'
#   do (the same rule on anonymous namespaces).
function(kel_test_build target)
  kel_test_options(${target})
  set(pch KelTestPch)
  if(ARGV1 STREQUAL "core")
    set(pch KelQtTestPch)
  elseif(ARGV1 STREQUAL "widgets")
    set(pch KelQtWidgetsTestPch)
  endif()
  kel_reuse_pch(${target} ${pch})
  if(KELVANE_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
endfunction()

# kel_module(<target> LIBS <libs...> [TEST_LIBS <libs...>] [QT_TEST_MAIN]
#            [WIDGETS_LIBS <libs...>] [WIDGETS_TEST_LIBS <libs...>])
#   Builds every .cpp of the calling folder and its subfolders (tests/ and
#   widgets/ excluded) into a static library named <target>, with the
#   repository root on the include path, and every tests/*.cpp into one
#   GoogleTest executable <target>Tests; with FOLDER_TESTS the tests/*.cpp
#   of each subfolder join that program too (a module whose folders are
#   layers keeps each folder's tests beside it). With QT_TEST_MAIN the tests
#   run under the Qt test main (a QCoreApplication, testing/qt/TestMain.cpp)
#   instead of gtest_main. Tests link the test support library (testing/,
#   KelTesting).
#   The target joins the global property KEL_MODULES, which the benchmarks
#   link; the command-line tools list the targets they call.
#
#   A folder's views live in its widgets/ subfolder: its .cpp files become
#   the sibling library <target>Widgets (KelApp<Sub>Widgets), which links
#   <target>, Qt Widgets and WIDGETS_LIBS, and its widgets/tests/*.cpp the
#   executable <target>WidgetsTests. Widget tests always run under the Qt
#   test main's QApplication, since one must exist before any widget
#   (kel_test_main sets a program's options). Widgets
#   targets join KEL_WIDGETS_MODULES, never KEL_MODULES.
#
#   The split is enforced: a QtCore target may not link Qt Widgets nor a
#   Widgets target, and links Qt Gui only when it is one of the few
#   libraries that need it and work without a display (KEL_GUI_TARGETS:
#   the export preview's page picture). Thumbnails and the pictures of
#   exports are made in the media module, so the tools load no Qt Gui.
set(KEL_GUI_TARGETS KelAppExport)

function(kel_check_core_links target)
  foreach(lib ${ARGN})
    if(lib MATCHES "^Qt6?::Widgets$|Widgets$")
      message(FATAL_ERROR "${target} is a QtCore target and must not link ${lib}; views go in widgets/")
    endif()
    if(lib MATCHES "^Qt6?::Gui$" AND NOT target IN_LIST KEL_GUI_TARGETS)
      message(FATAL_ERROR "${target} is a QtCore target and must not link ${lib}")
    endif()
  endforeach()
endfunction()

# kel_gtests(<program> <timeout>): registers a GoogleTest program's tests
#   with ctest. By default each test is a ctest test of its own, found when
#   ctest runs, with <timeout> seconds. With KELVANE_TEST_SHARDS=N the
#   program runs instead as N ctest tests <program>.0 … <program>.N-1, each
#   one process running a share of its tests (GoogleTest's sharding): a
#   sanitized program takes about a third of a second to start, which over
#   two and a half thousand tests cost more than the tests themselves.
set(KELVANE_TEST_SHARDS 0 CACHE STRING "Run each test program as this many processes (0: a process a test)")
function(kel_gtests program timeout)
  if(KELVANE_TEST_SHARDS GREATER 0)
    math(EXPR last "${KELVANE_TEST_SHARDS} - 1")
    # A shard holds many tests: its time is bounded by the test command's.
    foreach(shard RANGE ${last})
      add_test(NAME ${program}.${shard} COMMAND ${program})
      set_tests_properties(${program}.${shard} PROPERTIES TIMEOUT 1200 ENVIRONMENT
                           "GTEST_TOTAL_SHARDS=${KELVANE_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  else()
    gtest_discover_tests(${program} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST
                         PROPERTIES TIMEOUT ${timeout})
  endif()
endfunction()

# kel_test_main(<program> [ENGLISH] [PROGRAM]): the options of a program's
#   Qt test main (testing/qt/TestMain.cpp): ENGLISH reads counts and sizes
#   as in English whatever the machine's locale; PROGRAM names and versions
#   the application as kelvane-app and keeps it running when its last window
#   closes.
function(kel_test_main program)
  cmake_parse_arguments(ARG "ENGLISH;PROGRAM" "" "" ${ARGN})
  if(ARG_ENGLISH)
    target_compile_definitions(${program} PRIVATE KEL_TEST_MAIN_ENGLISH)
  endif()
  if(ARG_PROGRAM)
    target_compile_definitions(${program} PRIVATE KEL_TEST_MAIN_PROGRAM="${PROJECT_VERSION}")
  endif()
endfunction()

# kel_add_tests(<target> <test dir> <main> <libs> [<more globs>...]): the
#   test program <target>Tests of every .cpp in <test dir> and the sources
#   the further globs match; its data is <test dir>/data. <main> is its main(): empty
#   for GoogleTest's, "core" or "widgets" for the Qt test main
#   (testing/qt/TestMain.cpp) under a QCoreApplication or, for widget
#   tests, an offscreen QApplication.
function(kel_add_tests target test_dir main libs)
  file(GLOB tests CONFIGURE_DEPENDS ${test_dir}/*.cpp ${ARGN})
  if(NOT tests)
    return()
  endif()
  add_executable(${target}Tests ${tests})
  # Every module's tests share the test support library.
  if(NOT target STREQUAL "KelTesting")
    target_link_libraries(${target}Tests PRIVATE KelTesting)
  endif()
  target_link_libraries(${target}Tests PRIVATE ${target} ${libs} GTest::gtest GTest::gmock)
  if(NOT main)
    target_link_libraries(${target}Tests PRIVATE GTest::gtest_main)
  else()
    target_sources(${target}Tests PRIVATE ${CMAKE_SOURCE_DIR}/testing/qt/TestMain.cpp)
    target_link_libraries(${target}Tests PRIVATE KelStore)
    if(main STREQUAL "widgets")
      target_compile_definitions(${target}Tests PRIVATE KEL_TEST_MAIN_WIDGETS)
      target_link_libraries(${target}Tests PRIVATE Qt6::Widgets)
    else()
      target_link_libraries(${target}Tests PRIVATE Qt6::Core)
    endif()
  endif()
  target_compile_definitions(${target}Tests PRIVATE KEL_TEST_DATA_DIR="${test_dir}/data")
  kel_test_build(${target}Tests "${main}")
  kel_gtests(${target}Tests 300)
endfunction()

function(kel_module target)
  cmake_parse_arguments(ARG "QT_TEST_MAIN;FOLDER_TESTS" "" "LIBS;TEST_LIBS;WIDGETS_LIBS;WIDGETS_TEST_LIBS" ${ARGN})
  kel_check_core_links(${target} ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY KEL_MODULES ${target})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/(tests|widgets)/")
  if(NOT sources)
    # A folder whose code has not arrived yet: a name to link, nothing more.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_LIBS})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  kel_unity(${target})
  if("Qt6::Core" IN_LIST ARG_LIBS AND target MATCHES "^KelApp")
    kel_program_pch(${target} KelQtPch)
  elseif("Qt6::Core" IN_LIST ARG_LIBS)
    kel_program_pch(${target} KelProgramPch)
  endif()
  if(KELVANE_TESTS)
    set(main "")
    if(ARG_QT_TEST_MAIN)
      set(main core)
    endif()
    set(folder_tests)
    if(ARG_FOLDER_TESTS)
      set(folder_tests ${CMAKE_CURRENT_SOURCE_DIR}/*/tests/*.cpp)
    endif()
    kel_add_tests(${target} ${CMAKE_CURRENT_SOURCE_DIR}/tests "${main}" "${ARG_TEST_LIBS}" ${folder_tests})
  endif()

  file(GLOB widget_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/widgets/*.cpp)
  if(widget_sources)
    set(widgets ${target}Widgets)
    set_property(GLOBAL APPEND PROPERTY KEL_WIDGETS_MODULES ${widgets})
    add_library(${widgets} STATIC ${widget_sources})
    target_include_directories(${widgets} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${widgets} PUBLIC ${target} Qt6::Widgets ${ARG_WIDGETS_LIBS})
    kel_unity(${widgets})
    kel_program_pch(${widgets} KelQtWidgetsPch)
    if(KELVANE_TESTS)
      kel_add_tests(${widgets} ${CMAKE_CURRENT_SOURCE_DIR}/widgets/tests widgets
                    "Qt6::Test;${ARG_WIDGETS_TEST_LIBS}")
    endif()
  endif()
endfunction()
