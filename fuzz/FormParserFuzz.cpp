// Feeds arbitrary bytes to the form description reader: it must either build a tree or report
// an EFormError, never crash, hang or read outside the input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/streaming/FormParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    try
    {
        ParseForm(std::string_view(reinterpret_cast<const char*>(Data), Size), "Fuzz.dfm");
    }
    catch (const EFormError&)
    {
    }
    return 0;
}
