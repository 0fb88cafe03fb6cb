#pragma once

#include <cstddef>

// The typeface the program draws every text with, compiled in from the font file the
// build was configured with (Debian's fonts-manrope, Manrope ExtraLight: the weight-200
// face that the variable Manrope font shows by default).
namespace AppFontData
{
extern const unsigned char data[];
extern const std::size_t size;
}
