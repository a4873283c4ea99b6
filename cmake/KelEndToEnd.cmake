# The end-to-end paths: every app/<sub>/tests/e2e/<name>_e2e_test.sh is a test
# named e2e.<sub>.<name>, labelled "e2e", so a new path joins the test command
# by its file being there (CONFIGURE_DEPENDS makes the build see a new file).
#
# Each runs as
#   bash SCRIPT KELVANE-APP KELVANE OUTPUT-DIR BUILD-DIR
# with its screenshots in OUTPUT-DIR, build/.../app/<sub>/e2e/<name>/, and the
# build folder for the paths that install it. A script starts its own Xvfb
# (xvfb-run -a), its own homes and its own temporary folder, so the paths run
# side by side under `ctest -j N`; it exits 77 (skipped) where Xvfb or a tool
# it needs is missing. It stops itself (and cleans up) KEL_E2E_TIME_LIMIT
# seconds after its start, before ctest would kill it without a chance to.
#
# A path that holds the program to a time (Stop ends a scan within 1.5 s,
# Quit within 1.5 s, a second start answered within 3 s) says so with a
# line "# e2e: runs alone" and is run with nothing beside it: on a machine
# loaded past its cores by the other paths those times measure the load,
# not the program.
set(KEL_E2E_TIMEOUT 900 CACHE STRING "Seconds one end-to-end path may take")

function(kel_add_e2e_tests)
  if(NOT KELVANE_TESTS)
    return()
  endif()
  file(GLOB scripts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/*/tests/e2e/*_e2e_test.sh)
  math(EXPR limit "${KEL_E2E_TIMEOUT} - 30")
  foreach(script ${scripts})
    get_filename_component(name ${script} NAME)
    string(REGEX REPLACE "_e2e_test\\.sh$" "" name ${name})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR}/app ${script})
    string(REGEX REPLACE "/.*" "" sub ${relative})
    set(test e2e.${sub}.${name})
    add_test(NAME ${test}
             COMMAND bash ${script} $<TARGET_FILE:kelvane-app> $<TARGET_FILE:kelvane>
                     ${CMAKE_BINARY_DIR}/app/${sub}/e2e/${name} ${CMAKE_BINARY_DIR})
    set_tests_properties(${test} PROPERTIES LABELS e2e TIMEOUT ${KEL_E2E_TIMEOUT} SKIP_RETURN_CODE 77
                         ENVIRONMENT KEL_E2E_TIME_LIMIT=${limit})
    file(STRINGS ${script} alone REGEX "^# e2e: runs alone" LIMIT_COUNT 1)
    if(alone)
      set_tests_properties(${test} PROPERTIES RUN_SERIAL TRUE)
    endif()
  endforeach()
endfunction()
