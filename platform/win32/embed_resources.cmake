# Turns a compiled resource file into the C++ source that a module carries it in (cmake -P):
#   cmake -DRES=<file.res> -DOUT=<file.cpp> -DSCRIPT=<script name> -P embed_resources.cmake
# The image sits in the module's ".rsrc" section behind an 8-byte length, so that it can be read
# from the module's file as well as from memory; KestruneModuleResources gives it to the layer.
file(READ "${RES}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
# The length, little-endian, as the first eight bytes.
set(prefix "")
set(rest ${size})
foreach(i RANGE 7)
  math(EXPR byte "${rest} % 256")
  math(EXPR rest "${rest} / 256")
  math(EXPR byte "${byte}" OUTPUT_FORMAT HEXADECIMAL)
  string(APPEND prefix "${byte},")
endforeach()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){20})" "\\1\n" bytes "${bytes}")
set(image_function "
extern \"C\" __attribute__((visibility(\"default\"))) const unsigned char* KestruneModuleResources(std::size_t* size) {
    *size = ${size};
    return kResources + 8;
}
")
if(FILE_ONLY)
  set(image_function "")
endif()
file(WRITE "${OUT}" "// Generated from ${SCRIPT} by the resource helper: the module's compiled resources.
#include <cstddef>

namespace {
alignas(8) __attribute__((section(\".rsrc\"), used)) const unsigned char kResources[] = {
${prefix}
${bytes}
};
}  // namespace
${image_function}")
