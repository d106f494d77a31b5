// The temporary folder of a test, in the Windows temporary folder (under Wine: the prefix's,
// inside the build folder).
#include "platform/win32/Windows.h"

#include "support/TempFolder.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

TTempFolder::TTempFolder()
{
    const std::filesystem::path Base = std::filesystem::temp_directory_path();
    // A name no other test holds: the process, the tick count and a counter, tried until a
    // directory is really made (creation fails when the name is taken).
    static unsigned Counter = 0;
    for (int Attempt = 0; Attempt < 100; ++Attempt)
    {
        const std::filesystem::path Candidate =
            Base / ("tuvelka-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64()) + "-" + std::to_string(++Counter));
        if (CreateDirectoryW(Candidate.wstring().c_str(), nullptr))
        {
            FPath = Candidate.generic_string();
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    throw std::runtime_error("no temporary folder could be made in " + Base.string());
}

TTempFolder::~TTempFolder()
{
    // Never throws from a destructor; a folder that cannot go is not worth failing a test for.
    std::error_code Ignored;
    std::filesystem::remove_all(FPath, Ignored);
}
