# tovi_embed_files(TARGET NAMESPACE FILE...)
# Compiles the given files into TARGET as byte arrays, so that the program can hand its delivered
# files (factory texts, sample scripts) to a new program folder without an install step.
# Each file is reachable through EmbeddedFiles() in the generated header <NAMESPACE>_files.h.
function(tovi_embed_files target namespace)
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/embedded")
  set(source "${out_dir}/${namespace}_files.cpp")
  set(header "${out_dir}/${namespace}_files.h")
  set(entries "")
  set(arrays "")
  set(index 0)
  foreach(file IN LISTS ARGN)
    get_filename_component(path "${file}" ABSOLUTE)
    get_filename_component(name "${file}" NAME)
    file(READ "${path}" hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
    string(APPEND arrays "const char kFile${index}[] = {${bytes} 0};\n")
    string(APPEND entries "    {\"${name}\", std::string_view(kFile${index}, sizeof(kFile${index}) - 1)},\n")
    math(EXPR index "${index} + 1")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
  endforeach()
  file(WRITE "${header}.tmp"
    "#pragma once\n#include <span>\n#include <string_view>\n"
    "namespace ${namespace} {\nstruct EmbeddedFile {\n  std::string_view name;\n  std::string_view content;\n};\n"
    "std::span<const EmbeddedFile> EmbeddedFiles();\n}\n")
  if(index EQUAL 0)
    set(table "}\nstd::span<const EmbeddedFile> EmbeddedFiles() { return {}; }\n")
  else()
    string(CONCAT table "const EmbeddedFile kFiles[] = {\n${entries}};\n}\n"
        "std::span<const EmbeddedFile> EmbeddedFiles() { return kFiles; }\n")
  endif()
  file(WRITE "${source}.tmp"
    "#include \"${namespace}_files.h\"\nnamespace ${namespace} {\nnamespace {\n${arrays}"
    "${table}}\n")
  file(COPY_FILE "${header}.tmp" "${header}" ONLY_IF_DIFFERENT)
  file(COPY_FILE "${source}.tmp" "${source}" ONLY_IF_DIFFERENT)
  target_sources(${target} PRIVATE "${source}")
  target_include_directories(${target} PUBLIC "${out_dir}")
endfunction()
