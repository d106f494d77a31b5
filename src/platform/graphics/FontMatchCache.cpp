#include "platform/graphics/FontMatchCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <system_error>

// The file, one record a line, fields separated by one space, every text field escaped (see
// Encode) so that it holds no space, newline or control byte:
//
//   tuvelka-fontmatch 2
//   fontconfig <real path of the library> f inode size mtime-ns ctime-ns
//   program <name>
//   env <variable> <value, or - when unset>           one line per variable, in a fixed order
//   file <path> <- when missing, or d|f inode size mtime-ns ctime-ns>
//   match <style> <name> <file> <index> <family> <matched name> <embolden 0|1> <xx> <xy> <yx> <yy>
//   end
//
// The last line makes a truncated file detectable, even one cut at a line boundary.

namespace
{

constexpr std::string_view Magic = "tuvelka-fontmatch 2";

// Printable ASCII other than '%' stands for itself; every other byte is %XX; the empty text is
// a lone '%', so no field is ever empty.
std::string Encode(std::string_view Text)
{
    if (Text.empty())
        return "%";
    constexpr char Hex[] = "0123456789ABCDEF";
    std::string Result;
    Result.reserve(Text.size());
    for (const char C : Text)
    {
        const auto Byte = static_cast<unsigned char>(C);
        if (Byte > 0x20 && Byte < 0x7F && Byte != '%')
            Result += C;
        else
        {
            Result += '%';
            Result += Hex[Byte >> 4];
            Result += Hex[Byte & 0xF];
        }
    }
    return Result;
}

int HexDigit(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

std::optional<std::string> Decode(std::string_view Field)
{
    if (Field == "%")
        return std::string();
    const std::size_t Escape = Field.find('%');
    if (Escape == std::string_view::npos)
        return std::string(Field);    // the common case: a plain path or name
    std::string Result(Field.substr(0, Escape));
    for (std::size_t I = Escape; I < Field.size(); ++I)
    {
        if (Field[I] != '%')
        {
            Result += Field[I];
            continue;
        }
        if (I + 2 >= Field.size())
            return std::nullopt;
        const int High = HexDigit(Field[I + 1]);
        const int Low = HexDigit(Field[I + 2]);
        if (High < 0 || Low < 0)
            return std::nullopt;
        Result += static_cast<char>(High * 16 + Low);
        I += 2;
    }
    return Result;
}

// A path as the file records it: never with a NUL byte, which no path on the system holds and
// which would make stat() and open() look at a shorter path than the one recorded.
std::optional<std::string> DecodePath(std::string_view Field)
{
    std::optional<std::string> Path = Decode(Field);
    if (!Path || Path->empty() || Path->find('\0') != std::string::npos)
        return std::nullopt;
    return Path;
}

template <class T>
std::optional<T> Number(std::string_view Field)
{
    T Value{};
    const auto [End, Error] = std::from_chars(Field.data(), Field.data() + Field.size(), Value);
    if (Error != std::errc() || End != Field.data() + Field.size())
        return std::nullopt;
    return Value;
}

// The fields of one line, without allocating: no record has more than MaxFields, and a line
// with more reports one more than that, which no record's check accepts.
class TFields
{
public:
    static constexpr std::size_t MaxFields = 12;
    explicit TFields(std::string_view Line)
    {
        std::size_t Start = 0;
        for (;;)
        {
            const std::size_t Space = Line.find(' ', Start);
            const std::size_t End = Space == std::string_view::npos ? Line.size() : Space;
            if (FCount == MaxFields)
            {
                ++FCount;
                return;
            }
            FItems[FCount++] = Line.substr(Start, End - Start);
            if (Space == std::string_view::npos)
                return;
            Start = Space + 1;
        }
    }
    std::size_t size() const { return FCount; }
    bool empty() const { return FCount == 0; }
    std::string_view operator[](std::size_t I) const { return FItems[I]; }

private:
    std::array<std::string_view, MaxFields> FItems;
    std::size_t FCount = 0;
};

std::string StateText(const TFileState& State)
{
    if (!State.Exists)
        return "-";
    return std::string(State.Directory ? "d " : "f ") + std::to_string(State.Inode) + ' ' + std::to_string(State.Size) + ' ' +
           std::to_string(State.ModifiedNs) + ' ' + std::to_string(State.ChangedNs);
}

std::optional<TFileState> ParseState(const TFields& F, std::size_t First)
{
    TFileState State;
    if (F.size() == First + 1 && F[First] == "-")
        return State;
    if (F.size() != First + 5 || (F[First] != "d" && F[First] != "f"))
        return std::nullopt;
    const auto Inode = Number<std::uint64_t>(F[First + 1]);
    const auto Size = Number<std::uint64_t>(F[First + 2]);
    const auto Modified = Number<std::int64_t>(F[First + 3]);
    const auto Changed = Number<std::int64_t>(F[First + 4]);
    if (!Inode || !Size || !Modified || !Changed)
        return std::nullopt;
    State = {true, F[First] == "d", *Inode, *Size, *Modified, *Changed};
    return State;
}

std::string ProgramName()
{
    // What fontconfig's <test name="prgname"> rules compare with.
    return program_invocation_short_name ? program_invocation_short_name : "";
}

std::optional<std::string> Variable(std::string_view Name)
{
    const char* Value = std::getenv(std::string(Name).c_str());
    if (!Value)
        return std::nullopt;
    return std::string(Value);
}

// The lines of a file between its first line and "end", read in order.
class TLines
{
public:
    explicit TLines(std::vector<std::string_view> Lines) : FLines(std::move(Lines)) {}
    bool AtEnd() const { return FNext >= FLines.size(); }
    std::string_view Peek() const { return FLines[FNext]; }
    std::string_view Next() { return FLines[FNext++]; }
    // How many lines from the next one on begin with Prefix, one after another.
    std::size_t RunOf(std::string_view Prefix) const
    {
        std::size_t I = FNext;
        while (I < FLines.size() && FLines[I].starts_with(Prefix))
            ++I;
        return I - FNext;
    }
    // The next line when it is a record of this kind.
    std::optional<TFields> Take(std::string_view Kind)
    {
        if (AtEnd())
            return std::nullopt;
        const TFields F(Peek());
        if (F.empty() || F[0] != Kind)
            return std::nullopt;
        ++FNext;
        return F;
    }

private:
    std::vector<std::string_view> FLines;
    std::size_t FNext = 0;
};

// No file has more lines than this: the records before the files, a file a line, and the answers.
constexpr std::size_t MaxLines = 2 * TFontMatchCache::MaxEntries + 64;

// The records between the magic line and "end", each line within the bounds; nullopt for a file
// that is not one, refused as soon as it exceeds a bound, before more is held for it.
std::optional<TLines> SplitLines(std::string_view Text)
{
    std::vector<std::string_view> Lines;
    Lines.reserve(std::min<std::size_t>(std::count(Text.begin(), Text.end(), '\n'), MaxLines + 1));
    while (!Text.empty())
    {
        const std::size_t End = Text.find('\n');
        if (End == std::string_view::npos)
            return std::nullopt;    // every line ends with a newline, the last one too
        if (End > TFontMatchCache::MaxLineBytes || Lines.size() == MaxLines)
            return std::nullopt;
        Lines.push_back(Text.substr(0, End));
        Text.remove_prefix(End + 1);
    }
    if (Lines.size() < 4 || Lines.front() != Magic || Lines.back() != "end")
        return std::nullopt;
    Lines.pop_back();
    Lines.erase(Lines.begin());
    return TLines(std::move(Lines));
}

// The records that say whom the answers were for: the fontconfig library that gave them, which
// is known to be the same without loading it when its file is as it was; the program name; and
// the environment variables, each as it is now.
bool WrittenForThisProgram(TLines& Lines)
{
    const auto Library = Lines.Take("fontconfig");
    if (!Library || Library->size() != 7)
        return false;
    const std::optional<std::string> LibraryPath = DecodePath((*Library)[1]);
    const std::optional<TFileState> LibraryState = ParseState(*Library, 2);
    if (!LibraryPath || !LibraryPath->starts_with('/') || !LibraryState || !LibraryState->Exists || LibraryState->Directory ||
        StateOf(*LibraryPath) != *LibraryState)
        return false;
    const auto Program = Lines.Take("program");
    if (!Program || Program->size() != 2 || Decode((*Program)[1]) != ProgramName())
        return false;
    for (const std::string_view Name : FontEnvironmentVariables())
    {
        const auto Env = Lines.Take("env");
        if (!Env || Env->size() != 3 || (*Env)[1] != Name)
            return false;
        const std::optional<std::string> Now = Variable(Name);
        if ((*Env)[2] == "-" ? Now.has_value() : (!Now || Decode((*Env)[2]) != *Now))
            return false;
    }
    return true;
}

// The file records: each path with the state it had when the answers were recorded.
std::optional<std::vector<std::pair<std::string, TFileState>>> ReadFileStates(TLines& Lines)
{
    std::vector<std::pair<std::string, TFileState>> Recorded;
    // Sized once: the records are kept for the whole run, and growing would leave the heap
    // with the pages of every smaller copy.
    Recorded.reserve(Lines.RunOf("file "));
    while (!Lines.AtEnd() && Lines.Peek().starts_with("file "))
    {
        const TFields F(Lines.Next());
        if (F.size() < 3)
            return std::nullopt;
        std::optional<std::string> FilePath = DecodePath(F[1]);
        const std::optional<TFileState> State = ParseState(F, 2);
        if (!FilePath || !State)
            return std::nullopt;
        Recorded.emplace_back(std::move(*FilePath), *State);
    }
    return Recorded;
}

struct TMatchLine
{
    std::string Name;
    std::uint8_t Style = 0;
    TFontMatch Match;
};

// One answer: match <style> <name> <file> <index> <family> <matched name> <embolden> <matrix x 4>.
std::optional<TMatchLine> ReadMatch(std::string_view Line)
{
    const TFields F(Line);
    if (F.size() != 12 || F[0] != "match")
        return std::nullopt;
    const auto Style = Number<unsigned>(F[1]);
    auto Name = Decode(F[2]);
    auto FilePath = DecodePath(F[3]);
    const auto Index = Number<int>(F[4]);
    auto Family = Decode(F[5]);
    auto Matched = Decode(F[6]);
    if (!Style || *Style > 0xFF || !Name || !FilePath || !Index || *Index < 0 || !Family || !Matched ||
        (F[7] != "0" && F[7] != "1"))
        return std::nullopt;
    TMatchLine Result{std::move(*Name), static_cast<std::uint8_t>(*Style), {}};
    TFontMatch& Match = Result.Match;
    Match.FilePath = std::move(*FilePath);
    Match.Index = *Index;
    Match.FamilyName = std::move(*Family);
    Match.MatchedName = std::move(*Matched);
    Match.Embolden = F[7] == "1";
    for (std::size_t I = 0; I < 4; ++I)
    {
        const auto Value = Number<long>(F[8 + I]);
        if (!Value)
            return std::nullopt;
        Match.Matrix[I] = *Value;
    }
    return Result;
}

bool IsAbsolute(const char* Path)
{
    return Path && Path[0] == '/';
}

// At most Limit + 1 bytes, so that a file over the limit is recognised without reading it all.
std::optional<std::string> ReadBounded(const std::string& Path, std::size_t Limit)
{
    // Non-blocking so that a FIFO planted at the path cannot stall the start; a regular file
    // reads the same either way.
    const int Descriptor = open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (Descriptor < 0)
        return std::nullopt;
    std::optional<std::string> Result;
    struct stat Info{};
    if (fstat(Descriptor, &Info) == 0 && S_ISREG(Info.st_mode) && static_cast<std::uint64_t>(Info.st_size) <= Limit)
    {
        std::string Text(static_cast<std::size_t>(Info.st_size) + 1, '\0');
        std::size_t Length = 0;
        while (Length < Text.size())
        {
            const ssize_t Read = read(Descriptor, Text.data() + Length, Text.size() - Length);
            if (Read < 0 && errno == EINTR)
                continue;
            if (Read <= 0)
                break;
            Length += static_cast<std::size_t>(Read);
        }
        if (Length <= Limit)
        {
            Text.resize(Length);
            Result = std::move(Text);
        }
    }
    close(Descriptor);
    return Result;
}

}    // namespace

const std::vector<std::string_view>& FontEnvironmentVariables()
{
    // fontconfig's own (configuration, its search path and root, the language it matches for)
    // and the ones that locate the user's configuration, fonts and caches.
    static const std::vector<std::string_view> Names = {
        "FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "FC_LANG", "LC_ALL", "LC_CTYPE", "LANG", "HOME",
        "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CACHE_HOME",
    };
    return Names;
}

std::string FontCacheDirectory()
{
    const char* CacheHome = std::getenv("XDG_CACHE_HOME");
    if (IsAbsolute(CacheHome))
        return std::string(CacheHome) + "/tuvelka";
    const char* Home = std::getenv("HOME");
    if (IsAbsolute(Home))
        return std::string(Home) + "/.cache/tuvelka";
    return {};
}

std::string DefaultFontMatchCachePath()
{
    const std::string Directory = FontCacheDirectory();
    return Directory.empty() ? std::string() : Directory + "/fontmatch-v2";
}

void TFontMatchCache::Clear()
{
    FEntries.clear();
    FDependencies.clear();
    FLoaded = false;
}

const TFontMatch* TFontMatchCache::Find(std::string_view Name, std::uint8_t Style) const
{
    for (const TEntry& E : FEntries)
        if (E.Style == Style && E.Name == Name)
            return &E.Match;
    return nullptr;
}

void TFontMatchCache::Add(const std::string& Name, std::uint8_t Style, const TFontMatch& Match)
{
    for (TEntry& E : FEntries)
        if (E.Style == Style && E.Name == Name)
        {
            E.Match = Match;
            return;
        }
    if (FEntries.size() < MaxEntries)
        FEntries.push_back({Name, Style, Match});
}

bool TFontMatchCache::RecordedAgainst(const std::vector<std::string>& Dependencies) const
{
    std::vector<std::string> Expected = Dependencies;
    for (const TEntry& E : FEntries)
        Expected.push_back(E.Match.FilePath);
    std::vector<std::string> Recorded;
    for (const auto& [File, State] : FDependencies)
        Recorded.push_back(File);
    for (std::vector<std::string>* List : {&Expected, &Recorded})
    {
        std::sort(List->begin(), List->end());
        List->erase(std::unique(List->begin(), List->end()), List->end());
    }
    if (!FLoaded || Expected != Recorded)
        return false;
    return std::all_of(FDependencies.begin(), FDependencies.end(), [](const auto& D) { return StateOf(D.first) == D.second; });
}

bool TFontMatchCache::Load(const std::string& Path)
{
    return Load(Path, true);
}

bool TFontMatchCache::LoadWithoutFileChecks(const std::string& Path)
{
    return Load(Path, false);
}

std::vector<std::string> TFontMatchCache::Dependencies() const
{
    std::vector<std::string> Paths;
    for (const auto& [File, State] : FDependencies)
        Paths.push_back(File);
    return Paths;
}

bool TFontMatchCache::Load(const std::string& Path, bool CheckFiles)
{
    Clear();
    if (Path.empty())
        return false;
    const std::optional<std::string> Text = ReadBounded(Path, MaxFileBytes);
    if (!Text || !Parse(*Text, CheckFiles))
    {
        Clear();
        return false;
    }
    FLoaded = true;
    return true;
}

bool TFontMatchCache::Parse(std::string_view Text, bool CheckFiles)
{
    std::optional<TLines> Lines = SplitLines(Text);
    if (!Lines || !WrittenForThisProgram(*Lines))
        return false;
    std::optional<std::vector<std::pair<std::string, TFileState>>> Recorded = ReadFileStates(*Lines);
    if (!Recorded)
        return false;
    // The check itself: every file or directory is as it was when the answers were recorded.
    if (CheckFiles)
        for (const auto& [FilePath, State] : *Recorded)
            if (StateOf(FilePath) != State)
                return false;
    std::vector<std::pair<std::string, TFileState>>& Files = *Recorded;
    while (!Lines->AtEnd())
    {
        std::optional<TMatchLine> Line = ReadMatch(Lines->Next());
        // An answer counts only when its face file was among the files checked above.
        if (!Line || FEntries.size() >= MaxEntries ||
            std::none_of(Files.begin(), Files.end(), [&](const auto& Checked) { return Checked.first == Line->Match.FilePath; }))
            return false;
        FEntries.push_back({std::move(Line->Name), Line->Style, std::move(Line->Match)});
    }
    FDependencies = std::move(Files);
    return true;
}

bool TFontMatchCache::Save(const std::string& Path, const TLibraryIdentity& Fontconfig, const std::vector<std::string>& Dependencies,
                           std::int64_t ReadSinceNs) const
{
    if (!Fontconfig.Path.starts_with('/') || !Fontconfig.State.Exists || Fontconfig.State.Directory)
        return false;
    // The folder first, then the states: making it changes the folder it goes into, which can be
    // a dependency itself (the folder of a configuration file).
    if (const std::size_t Slash = Path.rfind('/'); Slash == std::string::npos || Slash == 0 || !MakeDirectories(Path.substr(0, Slash)))
        return false;

    std::vector<std::string> Files;
    const auto AddFile = [&](const std::string& File) {
        if (!File.empty() && std::find(Files.begin(), Files.end(), File) == Files.end())
            Files.push_back(File);
    };
    for (const std::string& File : Dependencies)
        AddFile(File);
    for (const TEntry& E : FEntries)
        AddFile(E.Match.FilePath);

    std::string Text(Magic);
    Text += "\nfontconfig " + Encode(Fontconfig.Path) + ' ' + StateText(Fontconfig.State) + "\nprogram " + Encode(ProgramName()) + '\n';
    for (const std::string_view Name : FontEnvironmentVariables())
    {
        const std::optional<std::string> Value = Variable(Name);
        Text += "env " + std::string(Name) + ' ' + (Value ? Encode(*Value) : std::string("-")) + '\n';
    }
    for (const std::string& File : Files)
    {
        const TFileState State = StateOf(File);
        // The folders this file goes into change with our own writes (the glyph cache's too).
        const bool OursToo = Path.starts_with(File) && Path.size() > File.size() && Path[File.size()] == '/';
        if (State.Exists && State.ChangedNs > ReadSinceNs && !OursToo)
            return false;
        Text += "file " + Encode(File) + ' ' + StateText(State) + '\n';
    }
    for (const TEntry& E : FEntries)
    {
        const TFontMatch& M = E.Match;
        Text += "match " + std::to_string(E.Style) + ' ' + Encode(E.Name) + ' ' + Encode(M.FilePath) + ' ' + std::to_string(M.Index) + ' ' +
                Encode(M.FamilyName) + ' ' + Encode(M.MatchedName) + ' ' + (M.Embolden ? '1' : '0');
        for (const long V : M.Matrix)
            Text += ' ' + std::to_string(V);
        Text += '\n';
    }
    Text += "end\n";
    if (Text.size() > MaxFileBytes)
        return false;
    return ReplaceFileAtomically(Path, [&](int Descriptor) { return WriteFully(Descriptor, Text); });
}
