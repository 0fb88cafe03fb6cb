#pragma once

#include <string>

namespace testenv
{
// First line of a file the harness wrote (empty when the service was not started).
std::string harnessFile (const std::string& name);
bool hasDisplay();
bool hasJackServer();
} // namespace testenv
