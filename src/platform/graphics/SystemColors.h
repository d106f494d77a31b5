#pragma once
// The one system colour lookup, as 0x00BBGGRR: the classic colour scheme on X11
// (SystemColorsPosix.cpp), the user's scheme on Windows (SystemColorsWin32.cpp). Every system
// colour drawn anywhere is resolved here, so a scheme change would be one edit.
//
// cl3DLight is the classic scheme's 0xC0C0C0 (the same as the button face), so a raised button's
// outer light edge does not show against the face; cl3DDkShadow is black.
#include "platform/graphics/Color.h"

// The plain colour of system colour Index (0 .. SystemColorCount - 1); black for an index the
// table does not hold.
TColor SystemColorValue(int Index);
