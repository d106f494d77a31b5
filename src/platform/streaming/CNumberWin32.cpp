/*
 * Parses a number with _strtod_l under a C locale made on the first call and reused.
 */
#include "platform/streaming/CNumber.h"

#include <locale.h>

#include <cerrno>
#include <cstdlib>

std::optional<TCNumber> ParseCNumber(const char* Text)
{
    static const _locale_t CLocale = _create_locale(LC_ALL, "C");
    if (CLocale == nullptr)
        return std::nullopt;
    TCNumber Number;
    char* End = nullptr;
    // Cleared so that an ERANGE seen below comes from this conversion.
    errno = 0;
    Number.Value = _strtod_l(Text, &End, CLocale);
    Number.End = End;
    Number.OutOfRange = errno == ERANGE;
    return Number;
}
