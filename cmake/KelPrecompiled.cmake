# Precompiled headers, each made once and shared by every target compiled
# with the same options: the standard library, JSON, Qt and GoogleTest are
# most of the headers a source of this project parses (a view's source
# about 1,200 of them, 500 of them Qt's), and each test program used to
# precompile its own (42 of them, a fifth of the test programs' time).
# Loading one costs about a second a source, so they go where sources are
# large: the unity sources of the libraries and tests, the tools' and the
# benchmarks' sources.
#
#   KelQtPch           the application's folders (QtCore)
#   KelQtWidgetsPch    the application's views (the KelApp<Sub>Widgets
#                      libraries)
#   KelProgramPch      the other libraries on QtCore and the command-line
#                      tools: without Qt's headers, whose keywords (signals,
#                      slots, emit) are names there
#   KelTestPch         the test programs (GoogleTest), KelQtTestPch those
#                      under the Qt test main, KelQtWidgetsTestPch the widget
#                      tests
#   KelBenchPch        the benchmarks
#
# kel_reuse_pch(<target> <pch>) makes <target> use one. A shared header is
# compiled with its users' options (cmake/KelModule.cmake, kel_test_build),
# and GCC takes it only where they match: sources that define macros of
# their own before including these headers must not use it.
set(KEL_PCH_STD <algorithm> <chrono> <cstdint> <functional> <map> <memory> <optional> <set>
                <string> <string_view> <unordered_map> <utility> <variant> <vector>
                <nlohmann/json.hpp>)
set(KEL_PCH_QT <QCoreApplication> <QDir> <QObject> <QPointer> <QString> <QStringList>
               <QThreadPool> <QTimer> <QVariant> <QAbstractItemModel>)
set(KEL_PCH_WIDGETS <QApplication> <QWidget> <QPainter> <QVBoxLayout> <QHBoxLayout> <QLabel>
                    <QPushButton> <QToolButton> <QMenu> <QKeyEvent> <QHeaderView>
                    <QStyledItemDelegate> <QImage> <QPixmap> <QIcon> <QFrame> <QScrollArea>
                    <QDialog> <QLineEdit>)

file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/pch/Precompiled.cpp
     CONTENT "// Made by cmake/KelPrecompiled.cmake: the source a shared precompiled header is made with.\n")

# kel_pch(<name> <test options?> <libs> HEADERS <headers...>): the target that
# makes the precompiled header <name>, with the options of a test program
# (TRUE) or of a library (FALSE), and the usage requirements of <libs>.
function(kel_pch name as_test libs)
  cmake_parse_arguments(ARG "" "" "HEADERS" ${ARGN})
  add_library(${name} OBJECT ${CMAKE_BINARY_DIR}/pch/Precompiled.cpp)
  target_link_libraries(${name} PRIVATE ${libs})
  target_compile_options(${name} PRIVATE -pthread)
  if(as_test)
    kel_test_options(${name})
  endif()
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

# Every user of a shared header, and its maker, compiles with -pthread:
# some libraries' flags bring it (and the _REENTRANT it defines), which GCC
# would otherwise find differing from the header's.
function(kel_reuse_pch target pch)
  if(TARGET ${pch})
    target_precompile_headers(${target} REUSE_FROM ${pch})
    target_compile_options(${target} PRIVATE -pthread)
  endif()
endfunction()

# kel_program_pch(<target> <pch>): a library or program uses <pch> with
#   KELVANE_PCH (the test command's build from scratch). Off by default:
#   ccache doesn't cache a source compiled with a precompiled header, and a
#   developer's builds live on the cache. (The test programs always share
#   theirs; each precompiled its own before.)
option(KELVANE_PCH "Precompile the standard, JSON and Qt headers once for the libraries and programs" OFF)
function(kel_program_pch target pch)
  if(KELVANE_PCH)
    kel_reuse_pch(${target} ${pch})
  endif()
endfunction()

if(KELVANE_PCH)
  # Qt's options (position-independent code), not its headers.
  kel_pch(KelProgramPch FALSE "nlohmann_json::nlohmann_json;Qt6::Core" HEADERS ${KEL_PCH_STD})
  kel_pch(KelQtPch FALSE "nlohmann_json::nlohmann_json;Qt6::Core" HEADERS ${KEL_PCH_STD} ${KEL_PCH_QT})
  kel_pch(KelQtWidgetsPch FALSE "nlohmann_json::nlohmann_json;Qt6::Widgets"
          HEADERS ${KEL_PCH_STD} ${KEL_PCH_QT} ${KEL_PCH_WIDGETS})
endif()
if(KELVANE_TESTS)
  kel_pch(KelTestPch TRUE "nlohmann_json::nlohmann_json;GTest::gtest"
          HEADERS <gtest/gtest.h> ${KEL_PCH_STD})
  kel_pch(KelQtTestPch TRUE "nlohmann_json::nlohmann_json;GTest::gtest;Qt6::Core"
          HEADERS <gtest/gtest.h> ${KEL_PCH_STD} ${KEL_PCH_QT})
  kel_pch(KelQtWidgetsTestPch TRUE "nlohmann_json::nlohmann_json;GTest::gtest;Qt6::Widgets"
          HEADERS <gtest/gtest.h> ${KEL_PCH_STD} ${KEL_PCH_QT} ${KEL_PCH_WIDGETS})
endif()
if(KELVANE_BENCH AND KELVANE_PCH)
  kel_pch(KelBenchPch TRUE "nlohmann_json::nlohmann_json;Qt6::Widgets"
          HEADERS ${KEL_PCH_STD} ${KEL_PCH_QT} ${KEL_PCH_WIDGETS})
endif()
