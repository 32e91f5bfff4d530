# Libraries that `tovi` opens at the first call of one of their functions instead of at start
# (src/delay_load/): a short command that never calls them does not pay for loading them and
# all they need, which was most of its time.

# tovi_delay_loaded(ID PREFIX NAME)
# Takes libNAME.so of the pkg-config module found as PREFIX among the delay-loaded libraries:
# its soname (the name the program asks the loader for, as one linked with it would) goes into
# TOVI_DELAYED_SONAMES and, as the definition TOVI_SONAME_<ID>, into
# TOVI_DELAYED_SONAME_DEFINITIONS; its file into TOVI_DELAYED_FILES; where dpkg knows the
# package that holds it, that package's dependency line into TOVI_DELAYED_DEBIAN_DEPENDS.
function(tovi_delay_loaded id prefix name)
  set(library "")
  foreach(file IN LISTS ${prefix}_LINK_LIBRARIES)
    get_filename_component(file_name "${file}" NAME)
    if(file_name STREQUAL "lib${name}.so")
      set(library "${file}")
    endif()
  endforeach()
  if(NOT library)
    message(FATAL_ERROR "the ${prefix} libraries have no lib${name}.so")
  endif()
  execute_process(COMMAND ${CMAKE_READELF} -d "${library}" OUTPUT_VARIABLE dynamic
                  COMMAND_ERROR_IS_FATAL ANY)
  if(NOT dynamic MATCHES "Library soname: \\[([^]]+)\\]")
    message(FATAL_ERROR "${library} has no soname")
  endif()
  set(soname "${CMAKE_MATCH_1}")
  set(TOVI_DELAYED_SONAME_DEFINITIONS ${TOVI_DELAYED_SONAME_DEFINITIONS}
      "TOVI_SONAME_${id}=\"${soname}\"" PARENT_SCOPE)
  set(TOVI_DELAYED_SONAMES ${TOVI_DELAYED_SONAMES} "${soname}" PARENT_SCOPE)
  set(TOVI_DELAYED_FILES ${TOVI_DELAYED_FILES} "${library}" PARENT_SCOPE)
  tovi_debian_dependency(depend "${library}" "${soname}")
  if(depend)
    set(TOVI_DELAYED_DEBIAN_DEPENDS ${TOVI_DELAYED_DEBIAN_DEPENDS} "${depend}" PARENT_SCOPE)
  endif()
endfunction()

# tovi_debian_dependency(OUT LIBRARY SONAME)
# The dependency the Debian package holding LIBRARY declares for programs linked with SONAME
# (its shlibs entry, "libcurl4 (>= 7.88.1)"): what dpkg-shlibdeps would have listed, had the
# program named the library among those it needs at start. Empty without dpkg.
function(tovi_debian_dependency out library soname)
  set(${out} "" PARENT_SCOPE)
  find_program(TOVI_DPKG_QUERY dpkg-query)
  if(NOT TOVI_DPKG_QUERY OR NOT soname MATCHES "^(.+)\\.so\\.([^.]+)$")
    return()
  endif()
  set(shlibs_key "${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ")
  file(REAL_PATH "${library}" file)
  execute_process(COMMAND ${TOVI_DPKG_QUERY} -S "${file}" OUTPUT_VARIABLE owner
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT owner MATCHES "^([^:]+:?[^:]*): ")
    return()
  endif()
  execute_process(COMMAND ${TOVI_DPKG_QUERY} --control-show "${CMAKE_MATCH_1}" shlibs
                  OUTPUT_VARIABLE shlibs RESULT_VARIABLE failed ERROR_QUIET)
  string(REPLACE "\n" ";" shlibs "${shlibs}")
  foreach(entry IN LISTS shlibs)
    string(FIND "${entry}" "${shlibs_key}" at)
    if(at EQUAL 0)
      string(LENGTH "${shlibs_key}" key_length)
      string(SUBSTRING "${entry}" ${key_length} -1 depend)
      set(${out} "${depend}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# tovi_delayed_import(NAME PKG_TARGET SOURCE)
# tovi_NAME: what a layer links to call the library of PKG_TARGET. It compiles against the
# library's headers and links the library itself, except in an executable whose TOVI_DELAY_LOAD
# property is on: that one gets instead the functions of SOURCE (tovi_delayed_NAME), which
# open the library at their first call.
function(tovi_delayed_import name pkg_target source)
  set(headers $<TARGET_PROPERTY:${pkg_target},INTERFACE_INCLUDE_DIRECTORIES>)
  set(options $<TARGET_PROPERTY:${pkg_target},INTERFACE_COMPILE_OPTIONS>)
  add_library(tovi_delayed_${name} STATIC ${source})
  target_include_directories(tovi_delayed_${name} PRIVATE ${headers})
  target_compile_options(tovi_delayed_${name} PRIVATE ${options})
  target_link_libraries(tovi_delayed_${name} PRIVATE tovi_delay_load)
  add_library(tovi_${name} INTERFACE)
  target_include_directories(tovi_${name} INTERFACE ${headers})
  target_compile_options(tovi_${name} INTERFACE ${options})
  target_link_libraries(tovi_${name} INTERFACE
    $<IF:$<BOOL:$<TARGET_PROPERTY:TOVI_DELAY_LOAD>>,tovi_delayed_${name},${pkg_target}>)
endfunction()
