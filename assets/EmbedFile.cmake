# Writes the bytes of INPUT into OUTPUT as a C++ array: run as `cmake -P` at build time.
#   -DINPUT=<file> -DOUTPUT=<.cpp> -DNAMESPACE=<C++ namespace> -DHEADER=<header to include>
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")

string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){20})" "\\1\n    " bytes "${bytes}")

file(WRITE "${OUTPUT}.tmp"
"// Made at build time from ${INPUT}; not edited by hand.
#include \"${HEADER}\"

namespace ${NAMESPACE}
{
const unsigned char data[] = {
    ${bytes}
};
const std::size_t size = ${byte_count};
}
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
