// The classic colour scheme: what the system colours are where the window system has none.
#include <array>

#include "platform/graphics/SystemColors.h"

namespace
{

constexpr std::array<TColor, SystemColorCount> ClassicScheme = {
    0xC0C0C0,    // clScrollBar
    0x808000,    // clBackground (teal desktop)
    0x800000,    // clActiveCaption (navy)
    0x808080,    // clInactiveCaption
    0xC0C0C0,    // clMenu
    0xFFFFFF,    // clWindow
    0x000000,    // clWindowFrame
    0x000000,    // clMenuText
    0x000000,    // clWindowText
    0xFFFFFF,    // clCaptionText
    0xC0C0C0,    // clActiveBorder
    0xC0C0C0,    // clInactiveBorder
    0x808080,    // clAppWorkSpace
    0x800000,    // clHighlight (navy)
    0xFFFFFF,    // clHighlightText
    0xC0C0C0,    // clBtnFace
    0x808080,    // clBtnShadow
    0x808080,    // clGrayText
    0x000000,    // clBtnText
    0xC0C0C0,    // clInactiveCaptionText
    0xFFFFFF,    // clBtnHighlight
    0x000000,    // cl3DDkShadow
    0xC0C0C0,    // cl3DLight
    0x000000,    // clInfoText
    0xE1FFFF,    // clInfoBk (pale yellow)
};

}  // namespace

TColor SystemColorValue(int Index)
{
    if (Index < 0 || Index >= SystemColorCount)
        return clBlack;
    return ClassicScheme[static_cast<std::size_t>(Index)];
}
