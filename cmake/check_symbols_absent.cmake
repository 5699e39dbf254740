# Fails when any of the object files defines or refers to a symbol whose
# name contains one of the given words: what exists only in test builds
# must not reach objects compiled as the program compiles them.
#
#   cmake -DNM=<nm> -DOBJECTS=<a.o|b.o|...> -DWORDS=<word|word|...> -P cmake/check_symbols_absent.cmake

if(NOT NM OR NOT OBJECTS OR NOT WORDS)
  message(FATAL_ERROR "usage: cmake -DNM=<nm> -DOBJECTS=<a.o|...> -DWORDS=<word|...> -P check_symbols_absent.cmake")
endif()
string(REPLACE "|" ";" objects "${OBJECTS}")
string(REPLACE "|" ";" words "${WORDS}")

set(found "")
set(all_symbols "")
foreach(object IN LISTS objects)
  if(NOT EXISTS "${object}")
    message(FATAL_ERROR "no object file ${object}")
  endif()
  execute_process(COMMAND "${NM}" -C "${object}"
    RESULT_VARIABLE result OUTPUT_VARIABLE symbols ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${object}: ${error}")
  endif()
  string(APPEND all_symbols "${symbols}")
  foreach(word IN LISTS words)
    string(FIND "${symbols}" "${word}" at)
    if(NOT at EQUAL -1)
      list(APPEND found "${object}: ${word}")
    endif()
  endforeach()
endforeach()
# A file may compile to nothing without the test hooks, but objects of code
# have symbols: none at all means nm read nothing.
if(all_symbols STREQUAL "")
  message(FATAL_ERROR "${NM} listed no symbols of any object")
endif()
if(found)
  list(JOIN found "\n  " lines)
  message(FATAL_ERROR "test-only symbols in objects of the program's build:\n  ${lines}")
endif()
list(LENGTH objects count)
message(STATUS "${count} objects checked: none of ${WORDS}")
