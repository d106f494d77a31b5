// The user's thousand separator from the C library's locale data.
#include <langinfo.h>
#include <locale.h>

#include <string>
#include <string_view>

#include "platform/components/UpDown.h"

const std::string& SystemThousandSeparator()
{
    static const std::string Separator = [] {
        std::string Result = ",";
        locale_t User = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
        if (User == static_cast<locale_t>(0))
            return Result;
        std::string_view Utf8 = nl_langinfo_l(THOUSEP, User);
        // ASCII and the no-break space fit Windows-1252; the narrow no-break space some
        // locales use does not and becomes the plain one.
        if (Utf8.size() == 1 && static_cast<unsigned char>(Utf8[0]) < 0x80)
            Result = std::string(Utf8);
        else if (Utf8 == "\xC2\xA0" || Utf8 == "\xE2\x80\xAF")
            Result = "\xA0";
        else if (Utf8 == "\xE2\x80\x99")
            Result = "\x92";
        freelocale(User);
        return Result;
    }();
    return Separator;
}
