/*
 * Parses a number with strtod_l under a C locale made on the first call and reused.
 */
#include "platform/streaming/CNumber.h"

#include <locale.h>

#include <cerrno>
#include <cstdlib>

std::optional<TCNumber> ParseCNumber(const char* Text)
{
    static const locale_t CLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    if (CLocale == nullptr)
        return std::nullopt;
    TCNumber Number;
    char* End = nullptr;
    // A successful conversion leaves errno alone, so an old ERANGE must go first.
    errno = 0;
    Number.Value = strtod_l(Text, &End, CLocale);
    Number.End = End;
    Number.OutOfRange = errno == ERANGE;
    return Number;
}
