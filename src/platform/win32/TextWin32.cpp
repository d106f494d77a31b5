/*
 * Converts by calling the Windows API twice, first without a buffer to learn the length, then to
 * fill a string of that size. Lengths are passed explicitly, so no terminator is counted. Empty
 * text returns early because the API rejects a zero length.
 */
#include "platform/win32/Windows.h"

#include "platform/win32/Text.h"

namespace
{
constexpr UINT Cp1252 = 1252;
}

std::wstring Cp1252ToWide(std::string_view Text)
{
    if (Text.empty())
        return {};
    const int Length = MultiByteToWideChar(Cp1252, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0);
    std::wstring Result(static_cast<std::size_t>(Length), L'\0');
    MultiByteToWideChar(Cp1252, 0, Text.data(), static_cast<int>(Text.size()), Result.data(), Length);
    return Result;
}

std::string WideToCp1252(std::wstring_view Text)
{
    if (Text.empty())
        return {};
    // Without WC_NO_BEST_FIT_CHARS, Windows would substitute similar-looking characters instead of
    // '?'.
    const int Length = WideCharToMultiByte(Cp1252, WC_NO_BEST_FIT_CHARS, Text.data(), static_cast<int>(Text.size()),
                                           nullptr, 0, "?", nullptr);
    std::string Result(static_cast<std::size_t>(Length), '\0');
    WideCharToMultiByte(Cp1252, WC_NO_BEST_FIT_CHARS, Text.data(), static_cast<int>(Text.size()), Result.data(),
                        Length, "?", nullptr);
    return Result;
}
