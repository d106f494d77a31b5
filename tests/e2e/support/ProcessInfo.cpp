/*
 * Answers questions about a process by parsing the text files and links the kernel offers under
 * /proc. Each function reads afresh and keeps no state, so a result is a snapshot, and callers
 * measure a span by taking the difference of two readings. CpuTicks counts in clock ticks, which
 * TicksToMs converts.
 */
#include "e2e/support/ProcessInfo.h"

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace
{

std::string ProcPath(pid_t Pid, const std::string& Entry)
{
    return "/proc/" + std::to_string(Pid) + "/" + Entry;
}

}    // namespace

std::string ExecutableFolder()
{
    char Self[4096] = {};
    const ssize_t N = readlink("/proc/self/exe", Self, sizeof Self - 1);
    const std::string Path(Self, N > 0 ? static_cast<std::size_t>(N) : 0);
    // "/opt/t/run" gives "/opt/t/". If the link cannot be read, rfind returns npos, npos + 1 wraps
    // to 0, and the result is empty.
    return Path.substr(0, Path.rfind('/') + 1);
}

long CpuTicks(pid_t Pid)
{
    std::ifstream Stat(ProcPath(Pid, "stat"));
    std::string Line;
    std::getline(Stat, Line);
    // Searching for the last ')' copes with a name that holds one too; skipping ") " makes field
    // 3, the state, the first one read.
    std::istringstream Fields(Line.substr(Line.rfind(')') + 2));    // the name may hold spaces
    std::string Field;
    long UserTicks = 0, SystemTicks = 0;
    for (int I = 3; I <= 15 && Fields >> Field; ++I)
    {
        if (I == 14)
            UserTicks = std::stol(Field);
        if (I == 15)
            SystemTicks = std::stol(Field);
    }
    return UserTicks + SystemTicks;
}

long TicksToMs(long Ticks)
{
    // With 100 ticks a second, 7 ticks are 70 ms.
    return Ticks * 1000 / sysconf(_SC_CLK_TCK);
}

long ContextSwitches(pid_t Pid)
{
    std::ifstream Status(ProcPath(Pid, "status"));
    long Total = 0;
    // rfind at position 0 is a prefix test, needed because "voluntary_ctxt_switches:" is also the
    // tail of the other name.
    for (std::string Line; std::getline(Status, Line);)
        if (Line.rfind("voluntary_ctxt_switches:", 0) == 0 || Line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            Total += std::stol(Line.substr(Line.find(':') + 1));
    return Total;
}

bool HasConnectedSocket(pid_t Pid)
{
    const std::string Fds = ProcPath(Pid, "fd");
    std::vector<std::string> Inodes;
    if (DIR* Dir = opendir(Fds.c_str()))
    {
        while (dirent* Entry = readdir(Dir))
        {
            char Target[256] = {};
            const std::string Link = Fds + "/" + Entry->d_name;
            const ssize_t N = readlink(Link.c_str(), Target, sizeof Target - 1);
            const std::string Text(Target, N > 0 ? static_cast<std::size_t>(N) : 0);
            // "socket:[12345]" has 14 characters: 8 are skipped and 14 - 9 = 5 kept, leaving
            // "12345".
            if (Text.rfind("socket:[", 0) == 0)
                Inodes.push_back(Text.substr(8, Text.size() - 9));
        }
        closedir(Dir);
    }
    if (Inodes.empty())
        return false;
    // Num RefCount Protocol Flags Type St Inode [Path]; St 03 is connected.
    std::ifstream Unix(ProcPath(Pid, "net/unix"));
    std::string Line;
    // The first line holds the column titles.
    std::getline(Unix, Line);
    while (std::getline(Unix, Line))
    {
        std::istringstream Fields(Line);
        std::string Num, Ref, Protocol, Flags, Type, State, Inode;
        Fields >> Num >> Ref >> Protocol >> Flags >> Type >> State >> Inode;
        if (State == "03")
            for (const std::string& Ours : Inodes)
                if (Ours == Inode)
                    return true;
    }
    return false;
}

bool MapsRemovedSharedSegment(pid_t Pid)
{
    std::ifstream Maps(ProcPath(Pid, "maps"));
    // The kernel names such mappings "/SYSV" plus the key, and appends "(deleted)" once the
    // segment is marked for removal.
    for (std::string Line; std::getline(Maps, Line);)
        if (Line.find("/SYSV") != std::string::npos && Line.find(" rw-s ") != std::string::npos
            && Line.find("(deleted)") != std::string::npos)
            return true;
    return false;
}
