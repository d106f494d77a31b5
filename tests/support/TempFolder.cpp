#include "support/TempFolder.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

TTempFolder::TTempFolder()
{
    // temp_directory_path honours TMPDIR, so a run can be pointed at a folder of its own.
    std::string Template = (std::filesystem::temp_directory_path() / "tuvelka-test-XXXXXX").string();
    if (mkdtemp(Template.data()) == nullptr)
        throw std::runtime_error("mkdtemp " + Template + ": " + std::strerror(errno));
    FPath = Template;
}

TTempFolder::~TTempFolder()
{
    // Never throws from a destructor; a folder that cannot go is not worth failing a test for.
    std::error_code Ignored;
    std::filesystem::remove_all(FPath, Ignored);
}
