# Links with mold, else lld, when the compiler can use them: both link the
# project's many test executables in a fraction of the time GNU ld takes,
# sanitized builds included. Falls back to the default linker silently.
include(CheckLinkerFlag)
foreach(linker mold lld)
  string(TOUPPER ${linker} upper)
  check_linker_flag(CXX "-fuse-ld=${linker}" KEL_HAS_${upper})
  if(KEL_HAS_${upper})
    add_link_options(-fuse-ld=${linker})
    break()
  endif()
endforeach()

# The programs (kelvane, kelvane-app, and the benches that stand in for the
# window) allocate and free on many threads at once: a scan's readers, and
# the window's pool, which builds and frees sets of a million rows. The C
# library's allocator serves that with more CPU and, worse for the window,
# merges freed blocks under an arena lock that the main thread then waits
# on. jemalloc does neither, so these link it when it is installed.
# Sanitized builds keep the sanitizers' allocator.
option(KELVANE_JEMALLOC "Link the programs with jemalloc when it is installed" ON)
if(KELVANE_JEMALLOC AND NOT KELVANE_SANITIZE)
  find_library(KEL_JEMALLOC NAMES jemalloc libjemalloc.so.2)
endif()
# Its options, read from the program's own `malloc_conf`: pages freed stay
# with the process for a second rather than ten before they go back to the
# system. The window lets go of a million rows' sets at a time; without this
# the next set is built while the last one's pages are still held. (With
# jemalloc's own purging thread as well, the window's main thread stalled
# for 50 ms during a scan: the pages are given back by the threads that
# free.)
set(KEL_JEMALLOC_OPTIONS "dirty_decay_ms:1000")
if(KEL_JEMALLOC)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/jemalloc/JemallocOptions.cpp
       CONTENT "// Made by cmake/KelLinker.cmake: jemalloc's options for this program.
extern \"C\" {
extern const char* malloc_conf;
const char* malloc_conf = \"@KEL_JEMALLOC_OPTIONS@\";
}
" @ONLY)
endif()
function(kel_link_jemalloc target)
  if(KEL_JEMALLOC)
    target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/jemalloc/JemallocOptions.cpp)
    target_link_libraries(${target} PRIVATE "-Wl,--push-state,--no-as-needed" ${KEL_JEMALLOC}
                          "-Wl,--pop-state")
  endif()
endfunction()
