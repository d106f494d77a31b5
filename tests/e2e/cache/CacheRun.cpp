/*
 * Starts a program on an X server of its own and reduces what it leaves behind to values that
 * tests can compare with ==: pixels, exit results, folder entries and cache contents. A TCacheRig
 * owns the server, the client that looks at windows and a reference picture, which is taken on
 * first need and kept for later runs. Run builds its command line with ProgramArgv and its
 * environment with HomeEnv, waits for the reference picture, then closes the window and waits for
 * it to go, because the next start finds its window by the same title. The free functions stand
 * apart from the rig: some read folders and cache bytes, others build wrappers to hand to Run.
 */
#include "CacheRun.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace
{

std::string ProgramPath()
{
    return TUVELKA_PROGRAM;
}

}    // namespace

// A folder that can't be opened gives an empty map, and an entry that disappears before lstat is
// skipped.
std::map<std::string, TEntryState> Snapshot(const std::string& Folder)
{
    std::map<std::string, TEntryState> Entries;
    std::error_code Error;
    for (auto It = fs::recursive_directory_iterator(Folder, Error); !Error && It != fs::recursive_directory_iterator(); It.increment(Error))
    {
        const std::string Path = It->path().string();
        struct stat Info{};
        if (lstat(Path.c_str(), &Info) != 0)
            continue;
        TEntryState State;
        State.Owner = Info.st_uid;
        // Drops the file type bits but keeps setuid, setgid and sticky. It is set before the
        // branches because the file and link cases copy State.Mode into the value that replaces
        // State.
        State.Mode = Info.st_mode & 07777;
        if (S_ISREG(Info.st_mode))
            State = {'f', Info.st_uid, State.Mode, ReadFile(Path)};
        else if (S_ISDIR(Info.st_mode))
            State.Kind = 'd';
        else if (S_ISLNK(Info.st_mode))
            State = {'l', Info.st_uid, State.Mode, fs::read_symlink(Path, Error).string()};
        else if (S_ISCHR(Info.st_mode))
            State.Kind = 'c';
        Entries[It->path().lexically_relative(Folder).string()] = State;
    }
    return Entries;
}

void PrintTo(const TEntryState& State, std::ostream* Out)
{
    *Out << State.Kind << " owner " << State.Owner << " mode " << std::oct << State.Mode << std::dec << ", "
         << (State.Kind == 'l' ? "to " + State.Content : std::to_string(State.Content.size()) + " bytes");
}

// Looks at the folder's direct entries only. The mark may stand anywhere in the name, so both
// "x.tmp" and "x.tmp12" count.
std::vector<std::string> Temporaries(const std::string& Folder)
{
    std::vector<std::string> Names;
    std::error_code Error;
    for (auto It = fs::directory_iterator(Folder, Error); !Error && It != fs::directory_iterator(); It.increment(Error))
        if (It->path().filename().string().find(".tmp") != std::string::npos)
            Names.push_back(It->path().filename().string());
    return Names;
}

bool WholeMatchCache(const std::string& Bytes)
{
    return Bytes.starts_with("tuvelka-fontmatch 2\n") && Bytes.ends_with("\nend\n");
}

bool WholeGlyphCache(const std::string& Bytes)
{
    // The size field fills bytes 24 to 31, so anything shorter than 32 bytes must be turned away
    // before the loop below indexes into it.
    if (Bytes.size() < 32 || !Bytes.starts_with("tuvelka-glyphs 1"))
        return false;
    std::uint64_t Recorded = 0;
    for (int I = 0; I < 8; ++I)
        Recorded |= static_cast<std::uint64_t>(static_cast<unsigned char>(Bytes[24 + static_cast<std::size_t>(I)])) << (8 * I);
    return Recorded == Bytes.size();
}

namespace
{

// Reads Count bytes, lowest first: 2C 01 00 00 gives 0x12C, or 300. The access through at() throws
// std::out_of_range on a cut-off input instead of reading past its end.
std::uint64_t Little(const std::string& Bytes, std::size_t At, int Count)
{
    std::uint64_t Value = 0;
    for (int I = 0; I < Count; ++I)
        Value |= static_cast<std::uint64_t>(static_cast<unsigned char>(Bytes.at(At + static_cast<std::size_t>(I)))) << (8 * I);
    return Value;
}

}    // namespace

// Steps through variable-length records, so each step must match the written layout exactly; one
// wrong width shifts everything after it. The result is a set, so caches that hold the same
// entries in a different order compare equal.
std::set<std::string> GlyphEntries(const std::string& Bytes)
{
    std::set<std::string> Entries;
    const std::uint64_t Count = Little(Bytes, 16, 4);
    std::size_t At = 32;
    // Skips a text stored as a 4-byte length and its bytes: a length of 5 moves At by 9.
    const auto Text = [&] { At += 4 + Little(Bytes, At, 4); };
    for (std::uint64_t I = 0; I < Count; ++I)
    {
        const std::size_t Start = At;
        Text();                            // face path
        At += 4 + 4 + 1 + 4 * 8 + 33;      // index, height, embolden, matrix, face state
        Text();                            // family
        At += 8 * 4 + 4;                   // metrics, character height
        Text();                            // FreeType's path
        At += 33;                          // its state
        const bool HasProperties = Little(Bytes, At, 1) == 1;
        At += 1;
        if (HasProperties)
            Text();
        const std::uint64_t Offset = Little(Bytes, At, 8);
        const std::uint64_t Length = Little(Bytes, At + 8, 8);
        // At still points at the offset here, so the key ends before the 16 bytes of offset and
        // length, and the data they refer to is appended.
        Entries.insert(Bytes.substr(Start, At - Start) + Bytes.substr(Offset, Length));
        At += 16;
    }
    return Entries;
}

std::string WithoutFileStates(const std::string& Matches)
{
    std::string Result;
    std::istringstream Lines(Matches);
    for (std::string Line; std::getline(Lines, Line);)
    {
        // The search starts at 5, just after "file ", so it finds the space that ends the next
        // word: "file /a/b 12 34" becomes "file /a/b". Without a further space the line stays
        // whole.
        if (Line.starts_with("file "))
            Line = Line.substr(0, Line.find(' ', 5));
        Result += Line + '\n';
    }
    return Result;
}

// The server has to come first, since the window manager and the client both connect to it.
TCacheRig::TCacheRig(bool WindowManager)
{
    FServer = std::make_unique<TXServer>();
    if (WindowManager)
        FWindowManager = std::make_unique<TWindowManager>(*FServer, wmkOpenbox);
    FClient = std::make_unique<TXClient>(FServer->DisplayName());
    RunOn(*FServer, {"xdotool", "mousemove", "0", "0"});    // no hover look in the pictures
}

// Members are destroyed in reverse order of declaration, so the client and the window manager go
// before the server they use.
TCacheRig::~TCacheRig() = default;

std::vector<std::uint32_t> TCacheRig::Picture(unsigned long Window)
{
    return FClient->Pixels(Window, 0, 0, 290, 229);
}

// Only a word that is exactly "{}" is replaced. An empty wrapper gives just the program's path.
std::vector<std::string> ProgramArgv(const std::vector<std::string>& Wrapper)
{
    std::vector<std::string> Argv;
    bool Placed = false;
    for (const std::string& Word : Wrapper)
    {
        Argv.push_back(Word == "{}" ? ProgramPath() : Word);
        Placed = Placed || Word == "{}";
    }
    if (!Placed)
        Argv.push_back(ProgramPath());
    return Argv;
}

std::vector<TEnvChange> HomeEnv(const TXServer& Server, const std::string& Home, const std::vector<TEnvChange>& Env)
{
    std::vector<TEnvChange> All{Server.DisplayEnv(), {"HOME", Home}, {"XDG_CACHE_HOME", Home + "/cache"}};
    All.insert(All.end(), Env.begin(), Env.end());
    return All;
}

TCacheRig::TRun TCacheRig::Run(const std::string& Home, const std::vector<std::string>& Wrapper, const std::vector<TEnvChange>& Env)
{
    // Must come before the program starts: the first call may start a program of its own, whose
    // window has the same title.
    const std::vector<std::uint32_t>& Expected = Reference();
    TRun Result;
    TProcess Program(ProgramArgv(Wrapper), HomeEnv(*FServer, Home, Env));
    const unsigned long Window = FClient->FindWindow("Painoindeksi", 15000);
    if (Window != 0 && FClient->WaitViewable(Window, 10000))
    {
        // Compares repeatedly because the picture matches only while the caret is shown.
        Result.Shown = WaitUntil([&] { return Picture(Window) == Expected; }, 8000, 10);
        // The process is taken from the window, as Program may be the wrapper. Its memory map has
        // to be read before Close, while it still runs.
        const std::vector<long> Pid = FClient->PropertyLongs(Window, "_NET_WM_PID");
        if (!Pid.empty())
        {
            Result.MappedFontconfig = MapsLibrary(static_cast<pid_t>(Pid[0]), "libfontconfig.so");
            Result.MappedFreeType = MapsLibrary(static_cast<pid_t>(Pid[0]), "libfreetype.so");
        }
        Close(Program, Window);
    }
    Result.Exit = Program.WaitExit(10000);
    Result.Errors = Program.Stderr();
    Result.Output = Program.Stdout();
    // The window is gone before the next start looks for one.
    if (Window != 0)
        WaitUntil([&] { return !FClient->Viewable(Window); }, 5000);
    return Result;
}

void TCacheRig::Close(TProcess& Program, unsigned long Window)
{
    // As a user closes it; on a server without a window manager the session's end does.
    if (FWindowManager)
        RunOn(*FServer, {"wmctrl", "-i", "-c", std::to_string(Window)});
    else
        Program.Signal(SIGTERM);
}

const std::vector<std::uint32_t>& TCacheRig::Reference()
{
    // Empty means not taken yet, so a picture given to SetReference earlier is used as it is.
    if (FReference.empty())
    {
        const TTempFolder Fresh;
        FReference = SettledPicture(Fresh.Path());
    }
    return FReference;
}

std::vector<std::uint32_t> TCacheRig::SettledPicture(const std::string& Home, const std::vector<TEnvChange>& Env)
{
    TProcess Program({ProgramPath()}, HomeEnv(*FServer, Home, Env));
    const unsigned long Window = FClient->FindWindow("Painoindeksi", 15000);
    if (Window == 0 || !FClient->WaitViewable(Window, 10000))
        throw std::runtime_error("the reference start showed no window: " + Program.Stderr());
    // The caret blinks for a while after the last input, then stays shown: the picture that
    // stays unchanged longer than a blink is the shown phase.
    std::vector<std::uint32_t> Last = Picture(Window);
    std::int64_t Since = SteadyMs();
    // Every change restarts the clock: if the last one came at 4000, the picture counts as settled
    // once SteadyMs passes 5500.
    const bool Settled = WaitUntil(
        [&] {
            std::vector<std::uint32_t> Now = Picture(Window);
            if (Now != Last)
            {
                Last = std::move(Now);
                Since = SteadyMs();
            }
            return SteadyMs() - Since > 1500;
        },
        15000, 20);
    Close(Program, Window);
    Program.WaitExit(10000);
    WaitUntil([&] { return !FClient->Viewable(Window); }, 5000);
    // Thrown only after the close, so that even a failed attempt leaves no window for the next
    // start to find.
    if (!Settled)
        throw std::runtime_error("the picture never settled");
    return Last;
}

// The leading slash ties Name to the start of a file name, so "libfreetype.so" also matches
// "/usr/lib/libfreetype.so.6". If the map can't be opened, the answer is false.
bool MapsLibrary(pid_t Pid, const std::string& Name)
{
    std::ifstream Maps("/proc/" + std::to_string(Pid) + "/maps");
    std::string Line;
    while (std::getline(Maps, Line))
        if (Line.find("/" + Name) != std::string::npos)
            return true;
    return false;
}

bool Root()
{
    return geteuid() == 0;
}

std::vector<std::string> WithoutPermissionOverride()
{
    if (!Root())
        return {};
    // The program still runs as root, but capabilities outside the bounding set aren't regained on
    // exec. There is no "{}", so ProgramArgv appends the path after "--".
    return {"setpriv", "--bounding-set=-dac_override,-dac_read_search,-fowner", "--"};
}

std::optional<std::vector<std::string>> InMountNamespace(const std::string& Script, std::string& Reason)
{
    std::vector<std::string> Unshare{"unshare"};
    // An ordinary user may mount only inside a user namespace where it is mapped to root.
    if (!Root())
        Unshare.insert(Unshare.end(), {"--user", "--map-root-user"});
    Unshare.insert(Unshare.end(), {"--mount", "--propagation", "private"});
    std::vector<std::string> Probe = Unshare;
    // Tries a real mount, since creating the namespace can succeed where mounting is refused. The
    // mount vanishes with the probe's namespace.
    Probe.insert(Probe.end(), {"sh", "-c", "mount -t tmpfs -o size=4k tmpfs /mnt"});
    const TCommandResult R = RunCommand(Probe);
    if (R.ExitCode != 0)
    {
        Reason = "no private mount namespace here (" + R.Err + ")";
        return std::nullopt;
    }
    // The second "sh" becomes $0 and "{}" becomes $1. The shell runs nothing but Script, so Script
    // itself has to start "$1".
    Unshare.insert(Unshare.end(), {"sh", "-c", Script, "sh", "{}"});
    return Unshare;
}
