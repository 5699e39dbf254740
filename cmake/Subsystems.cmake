# Every subsystem folder is one OBJECT library, so that console variables,
# commands and native records that register themselves from global
# constructors are never dropped by the linker for want of a reference.
#
# The release build links every object straight into the one `thyrrel`
# executable. The test build links them once, into the shared library
# `thyrrel_engine`, which the program, every test program and every benchmark
# load: linking the whole engine into each of hundreds of test programs would
# cost gigabytes and most of the build's time.

option(THYRREL_SHARED_ENGINE "Link the subsystems once into a shared engine library (test build)" OFF)
if(THYRREL_SHARED_ENGINE)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  # A change to the engine relinks the library only: the programs that load
  # it find the new one at their next start, so hundreds of test programs
  # are not linked again for every edit of an engine source.
  set(CMAKE_LINK_DEPENDS_NO_SHARED ON)
endif()

# The test build compiles a few engine sources at a time as one: the engine's
# headers are then read, and their inline functions compiled, once for the
# lot. A name a source keeps to itself is therefore unique within its folder.
option(THYRREL_UNITY_ENGINE "Compile the engine's sources a few at a time as one (test build)" OFF)

set(THYRREL_SUBSYSTEMS "" CACHE INTERNAL "subsystem libraries in build order")

# The layers, bottom to top, and the folders of each.
set(THYRREL_LAYERS "" CACHE INTERNAL "layers, bottom to top")
set(THYRREL_LAYER_FOLDERS "" CACHE INTERNAL "every folder of every layer")
function(thyrrel_layer name purpose)
  cmake_parse_arguments(ARG "" "" "FOLDERS" ${ARGN})
  list(LENGTH THYRREL_LAYERS rank)
  foreach(folder IN LISTS ARG_FOLDERS)
    string(MAKE_C_IDENTIFIER "${folder}" key)
    set(THYRREL_LAYER_OF_${key} ${rank} CACHE INTERNAL "")
  endforeach()
  set(THYRREL_LAYER_FOLDERS ${THYRREL_LAYER_FOLDERS} ${ARG_FOLDERS} CACHE INTERNAL "")
  set(THYRREL_LAYERS ${THYRREL_LAYERS} ${name} CACHE INTERNAL "")
endfunction()
include("${CMAKE_CURRENT_LIST_DIR}/Layers.cmake")

# thyrrel_subsystem(<name> <folder> [DEPENDS <subsystems>...] [LIBS <system libraries>...])
#
# The folder must stand in a layer. DEPENDS names the subsystems whose
# system libraries and headers this one uses.
function(thyrrel_subsystem name folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LIBS" ${ARGN})
  string(MAKE_C_IDENTIFIER "${folder}" key)
  if(NOT DEFINED THYRREL_LAYER_OF_${key})
    message(FATAL_ERROR "src/${folder} stands in no layer of cmake/Layers.cmake")
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp"
    "${CMAKE_SOURCE_DIR}/src/${folder}/*.c")
  # The program entry is linked only into the program, never into tests.
  list(FILTER sources EXCLUDE REGEX "/i_main\\.cpp$")
  # A folder inside this one that is a subsystem of its own (the console's
  # display stands in a higher layer than the console) keeps its sources.
  foreach(inner IN LISTS THYRREL_LAYER_FOLDERS)
    string(FIND "${inner}" "${folder}/" at)
    if(at EQUAL 0)
      list(FILTER sources EXCLUDE REGEX "/src/${inner}/")
    endif()
  endforeach()
  if(NOT sources)
    # A folder whose first file has not been written yet still gets its
    # library, so that callers can list it already.
    set(sources "${CMAKE_BINARY_DIR}/empty_subsystem.cpp")
    file(WRITE "${sources}" "")
  endif()
  add_library(${name} OBJECT ${sources})
  if(THYRREL_UNITY_ENGINE)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # The X11 headers define macros and types (None, GC, Cursor) that clash
    # with the engine's own names, so a source that reads them stays alone.
    foreach(source IN LISTS sources)
      file(STRINGS "${source}" x11 REGEX "^#include <(X11|gtk|gdk)/")
      if(x11)
        set_source_files_properties("${source}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  foreach(dep IN LISTS ARG_DEPENDS)
    target_link_libraries(${name} PUBLIC ${dep})
  endforeach()
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
  set(THYRREL_SUBSYSTEMS ${THYRREL_SUBSYSTEMS} ${name} CACHE INTERNAL "")
endfunction()

# Called once, after the last subsystem: in the test build, gathers every
# subsystem's objects into the shared engine library.
function(thyrrel_engine_library)
  if(NOT THYRREL_SHARED_ENGINE)
    return()
  endif()
  add_library(thyrrel_engine SHARED)
  # Objects are taken only from OBJECT libraries linked directly, so PUBLIC
  # passes on the include folders and system libraries, never the objects.
  foreach(lib IN LISTS THYRREL_SUBSYSTEMS)
    target_link_libraries(thyrrel_engine PUBLIC ${lib})
  endforeach()
  # The engine library must be complete in itself. The bounds of its record
  # sections stay its own, so that a program's sections never bind to them.
  target_link_options(thyrrel_engine PRIVATE -Wl,--no-undefined -Wl,-z,start-stop-visibility=hidden)
  # Every program of the test build loads the library, and most of what its
  # start costs is the loader's relocations: packed relative relocations keep
  # their table a few hundred kilobytes instead of tens of megabytes.
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" THYRREL_HAVE_PACKED_RELOCS)
  if(THYRREL_HAVE_PACKED_RELOCS)
    target_link_options(thyrrel_engine PRIVATE -Wl,-z,pack-relative-relocs)
  endif()
  set_target_properties(thyrrel_engine PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
endfunction()

# Links every subsystem into a target: the shared engine library in the test
# build, all the objects themselves otherwise.
function(thyrrel_link_engine target)
  if(THYRREL_SHARED_ENGINE)
    # A program that happens to reference nothing of the engine must still
    # load it, for the records it registers.
    target_link_options(${target} PRIVATE -Wl,--no-as-needed)
    target_link_libraries(${target} PRIVATE thyrrel_engine)
    return()
  endif()
  # Linking an OBJECT library directly adds all of its objects.
  foreach(lib IN LISTS THYRREL_SUBSYSTEMS)
    target_link_libraries(${target} PRIVATE ${lib})
  endforeach()
endfunction()
