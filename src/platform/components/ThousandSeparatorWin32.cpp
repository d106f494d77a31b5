// The user's thousand separator from the user's regional settings.
#include "platform/win32/Windows.h"

#include <string>

#include "platform/components/UpDown.h"
#include "platform/win32/Text.h"

const std::string& SystemThousandSeparator()
{
    static const std::string Separator = [] {
        std::string Result = ",";
        wchar_t Text[8] = {};
        if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, Text, 8) <= 1)
            return Result;
        const std::wstring_view Wide(Text);
        // What fits Windows-1252 is used as it is; the narrow no-break space some regions use
        // does not and becomes the plain one.
        if (Wide == L"\u202F")
            return std::string("\xA0");
        const std::string Narrow = WideToCp1252(Wide);
        if (Narrow.find('?') == std::string::npos && !Narrow.empty())
            Result = Narrow;
        return Result;
    }();
    return Separator;
}
