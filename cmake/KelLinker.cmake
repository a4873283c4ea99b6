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
