# tovi_layer_headers(TARGET LAYER)
# Publishes the headers of src/LAYER to TARGET and to the targets that link it, and to no one
# else: the build tree holds an include folder per layer with only a link to that layer's
# sources in it. An include of a layer that a target does not link therefore fails to compile,
# which keeps the dependencies declared in CMake the true ones.
function(tovi_layer_headers target layer)
  set(dir "${PROJECT_BINARY_DIR}/layer_include/${layer}")
  file(MAKE_DIRECTORY "${dir}")
  file(CREATE_LINK "${PROJECT_SOURCE_DIR}/src/${layer}" "${dir}/${layer}" SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${dir}")
  else()
    target_include_directories(${target} PUBLIC "${dir}")
  endif()
endfunction()
