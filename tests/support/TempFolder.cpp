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
    // Write permission is given back first, so that a test that took it away leaves nothing.
    namespace fs = std::filesystem;
    std::error_code Ignored;
    for (auto It = fs::recursive_directory_iterator(FPath, Ignored); !Ignored && It != fs::recursive_directory_iterator(); It.increment(Ignored))
        if (It->is_directory(Ignored) && !It->is_symlink(Ignored))
            fs::permissions(It->path(), fs::perms::owner_all, fs::perm_options::add, Ignored);
    fs::remove_all(FPath, Ignored);
}
