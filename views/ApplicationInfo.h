#pragma once

// The program's name (also the main window's title) and its version, compiled in.
namespace ApplicationInfo
{
inline constexpr const char* name = "Velloran";
inline constexpr const char* version = "26.1";
} // namespace ApplicationInfo
