#pragma once
// What the two font-cache fuzzers share: the fixed environment the seeds were written in, an
// in-memory file the readers open by path, and a private folder for the files they write.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/graphics/FontMatchCache.h"

// The environment fuzz/write-cache-seeds starts the program in, so that a seed passes the
// match cache's check of the variables and the program name that it records.
inline void SetSeedEnvironment()
{
    for (const std::string_view Name : FontEnvironmentVariables())
        unsetenv(std::string(Name).c_str());
    unsetenv("FREETYPE_PROPERTIES");
    setenv("HOME", "/tmp/tuvelka-fuzz-home", 1);
    setenv("XDG_CACHE_HOME", "/tmp/tuvelka-fuzz-home/cache", 1);
    static char Program[] = "tuvelka";
    program_invocation_short_name = Program;
}

// The input as a file: the readers take a path, and a memfd's /proc path opens like any file.
class TMemoryFile
{
public:
    TMemoryFile() : FDescriptor(memfd_create("cache", MFD_CLOEXEC)), FPath("/proc/self/fd/" + std::to_string(FDescriptor))
    {
        if (FDescriptor < 0)
            std::abort();
    }
    const std::string& Path() const { return FPath; }
    void Fill(std::string_view Bytes)
    {
        if (ftruncate(FDescriptor, 0) != 0 || !WriteAllAt(Bytes))
            std::abort();
    }

private:
    bool WriteAllAt(std::string_view Bytes)
    {
        for (std::size_t Done = 0; Done < Bytes.size();)
        {
            const ssize_t Written = pwrite(FDescriptor, Bytes.data() + Done, Bytes.size() - Done, static_cast<off_t>(Done));
            if (Written <= 0)
                return false;
            Done += static_cast<std::size_t>(Written);
        }
        return true;
    }
    int FDescriptor;
    std::string FPath;
};

// A folder of this process's own for what the targets write, removed at exit. Its name is kept
// in a plain array: the exit handler runs after static strings are destroyed.
inline const std::string& ScratchFolder()
{
    static char Template[] = "/tmp/tuvelka-fuzz-XXXXXX";
    static const std::string Folder = [] {
        if (!mkdtemp(Template))
            std::abort();
        std::atexit([] {
            std::error_code Ignored;
            std::filesystem::remove_all(Template, Ignored);
        });
        return std::string(Template);
    }();
    return Folder;
}

inline std::string ReadWhole(const std::string& Path)
{
    std::string Bytes;
    const int Descriptor = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Descriptor < 0)
        return Bytes;
    char Buffer[65536];
    for (ssize_t Read; (Read = read(Descriptor, Buffer, sizeof Buffer)) > 0;)
        Bytes.append(Buffer, static_cast<std::size_t>(Read));
    close(Descriptor);
    return Bytes;
}
