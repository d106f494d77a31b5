// The identity of files and folders as stat() reports it, and the atomic replacement the font
// caches are written by.
#include "platform/graphics/FileState.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace
{

std::int64_t Nanoseconds(const timespec& Time)
{
    return static_cast<std::int64_t>(Time.tv_sec) * 1000000000 + Time.tv_nsec;
}

// While it lives, a write past the process's file size limit (RLIMIT_FSIZE) fails with EFBIG
// instead of ending the program with SIGXFSZ: a cache that does not fit is not written, and its
// temporary file is removed like after any other failed write.
class TFileSizeLimitAsError
{
public:
    TFileSizeLimitAsError()
    {
        struct sigaction Ignore{};
        Ignore.sa_handler = SIG_IGN;
        sigemptyset(&Ignore.sa_mask);
        FSaved = sigaction(SIGXFSZ, &Ignore, &FPrevious) == 0;
    }
    ~TFileSizeLimitAsError()
    {
        if (FSaved)
            sigaction(SIGXFSZ, &FPrevious, nullptr);
    }
    TFileSizeLimitAsError(const TFileSizeLimitAsError&) = delete;
    TFileSizeLimitAsError& operator=(const TFileSizeLimitAsError&) = delete;

private:
    struct sigaction FPrevious{};
    bool FSaved = false;
};

}    // namespace

bool MakeDirectories(const std::string& Directory)
{
    for (std::size_t Slash = Directory.find('/', 1);; Slash = Directory.find('/', Slash + 1))
    {
        const std::string Prefix = Directory.substr(0, Slash);
        if (mkdir(Prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (Slash == std::string::npos)
            break;
    }
    struct stat Info{};
    return stat(Directory.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

TFileState StateOf(const std::string& Path)
{
    struct stat Info{};
    if (stat(Path.c_str(), &Info) != 0)
        return {};
    return {true, S_ISDIR(Info.st_mode), static_cast<std::uint64_t>(Info.st_ino), static_cast<std::uint64_t>(Info.st_size),
            Nanoseconds(Info.st_mtim), Nanoseconds(Info.st_ctim)};
}

bool WriteFully(int Descriptor, std::string_view Bytes)
{
    while (!Bytes.empty())
    {
        const ssize_t Written = write(Descriptor, Bytes.data(), Bytes.size());
        if (Written < 0 && errno == EINTR)
            continue;
        if (Written <= 0)
            return false;
        Bytes.remove_prefix(static_cast<std::size_t>(Written));
    }
    return true;
}

bool ReplaceFileAtomically(const std::string& Path, const std::function<bool(int Descriptor)>& Write)
{
    const std::size_t Slash = Path.rfind('/');
    if (Path.empty() || Path[0] != '/' || Slash == std::string::npos || Slash == 0 || Slash + 1 == Path.size())
        return false;
    if (!MakeDirectories(Path.substr(0, Slash)))
        return false;
    // A name of its own per writer, so two programs starting at once never share a temporary.
    timespec Now{};
    clock_gettime(CLOCK_MONOTONIC, &Now);
    const std::string Temporary = Path + ".tmp-" + std::to_string(getpid()) + '-' + std::to_string(Nanoseconds(Now));
    const int Descriptor = open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (Descriptor < 0)
        return false;
    const TFileSizeLimitAsError AsError;
    const bool Written = Write(Descriptor);
    const bool Closed = close(Descriptor) == 0;
    if (!Written || !Closed || rename(Temporary.c_str(), Path.c_str()) != 0)
    {
        unlink(Temporary.c_str());
        return false;
    }
    return true;
}
