// The system colours of the user's colour scheme, as the platform's programs follow it. The
// indices are the system's own (COLOR_SCROLLBAR 0 .. COLOR_INFOBK 24), and GetSysColor answers
// in the same 0x00BBGGRR layout.
#include "platform/win32/Windows.h"

#include "platform/graphics/SystemColors.h"

TColor SystemColorValue(int Index)
{
    if (Index < 0 || Index >= SystemColorCount)
        return clBlack;
    return static_cast<TColor>(GetSysColor(Index)) & 0x00FFFFFF;
}
