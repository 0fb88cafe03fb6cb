#pragma once

#include "theme/AppColours.h"

// The chain panels' faint whites live in the one colour table; the faces read them by this
// shorter name.
namespace ChainColours = AppColours::Chain;
