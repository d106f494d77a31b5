// The resources of the program file: RCDATA entries compiled by windres from the .rc that
// tuvelka_embed_resources() generates. The system gives no NUL after an entry's bytes, and the
// other platforms' lookup promises one (text resources go to C-string code), so each entry is
// copied once with one; the copies live as long as the process, like the image.
#include "platform/win32/Windows.h"

#include "platform/resources/Resources.h"

#include <map>
#include <mutex>
#include <string>

std::optional<std::string_view> FindResource(std::string_view Name)
{
    // The system compares names without regard to case and stores them in capitals; the build
    // takes capitals only, so a name with a small letter was never embedded: lookups stay exact.
    if (Name.empty())
        return std::nullopt;
    std::wstring Wide;
    for (const char C : Name)
    {
        if (static_cast<unsigned char>(C) >= 0x80 || C == '\0' || (C >= 'a' && C <= 'z'))
            return std::nullopt;
        Wide += static_cast<wchar_t>(C);
    }
    HMODULE Module = GetModuleHandleW(nullptr);
    HRSRC Info = FindResourceW(Module, Wide.c_str(), RT_RCDATA);
    if (Info == nullptr)
        return std::nullopt;
    const DWORD Size = SizeofResource(Module, Info);
    HGLOBAL Loaded = LoadResource(Module, Info);
    const void* Bytes = Loaded != nullptr ? LockResource(Loaded) : nullptr;
    if (Bytes == nullptr && Size != 0)
        return std::nullopt;
    static std::mutex Lock;
    static std::map<std::wstring, std::string> Copies;
    const std::lock_guard<std::mutex> Held(Lock);
    auto [Copy, Added] = Copies.try_emplace(Wide);
    if (Added)
        Copy->second.assign(static_cast<const char*>(Bytes), Size);
    return std::string_view(Copy->second);
}
