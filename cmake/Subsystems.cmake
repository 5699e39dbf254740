# Every subsystem folder is one OBJECT library. The program, the tests and
# the benchmarks link all of them whole, so that console variables, commands
# and native records that register themselves from global constructors are
# never dropped by the linker for want of a reference.

set(THYRREL_SUBSYSTEMS "" CACHE INTERNAL "subsystem libraries in build order")

# thyrrel_subsystem(<name> <folder> [DEPENDS <earlier subsystems>...] [LIBS <system libraries>...])
function(thyrrel_subsystem name folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp"
    "${CMAKE_SOURCE_DIR}/src/${folder}/*.c")
  # The program entry is linked only into the program, never into tests.
  list(FILTER sources EXCLUDE REGEX "/i_main\\.cpp$")
  if(NOT sources)
    # A folder whose first file has not been written yet still gets its
    # library, so that callers can list it already.
    set(sources "${CMAKE_BINARY_DIR}/empty_subsystem.cpp")
    file(WRITE "${sources}" "")
  endif()
  add_library(${name} OBJECT ${sources})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  foreach(dep IN LISTS ARG_DEPENDS)
    target_link_libraries(${name} PUBLIC ${dep})
  endforeach()
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
  set(THYRREL_SUBSYSTEMS ${THYRREL_SUBSYSTEMS} ${name} CACHE INTERNAL "")
endfunction()

# Links every subsystem's objects into a target.
function(thyrrel_link_engine target)
  # Linking an OBJECT library directly adds all of its objects.
  foreach(lib IN LISTS THYRREL_SUBSYSTEMS)
    target_link_libraries(${target} PRIVATE ${lib})
  endforeach()
endfunction()
