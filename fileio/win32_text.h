// UTF-8 and UTF-16 text for the Windows platform layer: utf8_to_wide for
// every path handed to a W function, wide_to_utf8 for every text the system
// gives back. The conversion lives in the base layer, because the console
// (which lies below this layer) shows text on a console window through it
// too; this header is the platform layer's name for it.
#pragma once

#include "base/win32_text.h"
