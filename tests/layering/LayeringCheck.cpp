/*
 * Checks the #include lines of a source tree against a manifest that says which target holds which
 * files and links which other targets. ReadLayeringManifest parses and validates the manifest,
 * ReadSourceTree loads the files, and CheckLayering hands both to a TChecker. That one first
 * resolves every include into edges between targets and only then judges the edges, because a
 * header's private link matters only in view of who includes the header. Files are matched by
 * comparing path strings, so both sides must be relative to the root, with forward slashes and no
 * dot parts. A bad manifest or an unreadable file throws; broken layering comes back as sorted
 * lines in the report.
 */
#include "layering/LayeringCheck.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

namespace
{
// The result is a view into the caller's text and must not outlive it. The carriage return is
// stripped because getline leaves it on lines that end in CRLF.
std::string_view Trim(std::string_view Text)
{
    while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t' || Text.front() == '\r'))
        Text.remove_prefix(1);
    while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t' || Text.back() == '\r'))
        Text.remove_suffix(1);
    return Text;
}

// "a/./b/../c" → "a/c"; Escapes is set when the path climbs above the root.
std::string Normalize(std::string_view Path, bool& Escapes)
{
    std::vector<std::string_view> Parts;
    // Callers must look at Escapes before using the result: "../a.h" sets it, yet still returns
    // "a.h".
    Escapes = false;
    while (!Path.empty())
    {
        const std::size_t Slash = Path.find('/');
        const std::string_view Part = Path.substr(0, Slash);
        Path = Slash == std::string_view::npos ? std::string_view() : Path.substr(Slash + 1);
        // Skipping empty parts also drops a leading slash, which ReadIncludes relies on for files
        // directly in the root.
        if (Part.empty() || Part == ".")
            continue;
        if (Part == "..")
        {
            if (Parts.empty())
                Escapes = true;
            else
                Parts.pop_back();
            continue;
        }
        Parts.push_back(Part);
    }
    std::string Result;
    for (std::string_view Part : Parts)
    {
        if (!Result.empty())
            Result += '/';
        Result += Part;
    }
    return Result;
}

// Gives "a/b" for "a/b/c.h" and an empty string for a file directly in the root.
std::string FolderOf(const std::string& Path)
{
    const std::size_t Slash = Path.rfind('/');
    return Slash == std::string::npos ? std::string() : Path.substr(0, Slash);
}

// Whatever lacks a source extension counts as a header, so an included file with an unusual
// extension falls under the header rules too.
bool IsHeader(const std::string& Path)
{
    for (const char* Source : {".cpp", ".cc", ".cxx"})
    {
        const std::string_view Suffix(Source);
        if (Path.size() >= Suffix.size() && Path.compare(Path.size() - Suffix.size(), Suffix.size(), Suffix) == 0)
            return false;
    }
    return true;
}

bool InFolder(const std::string& Folder, const std::string& Path)
{
    // The slash test keeps "net" from holding "network/a.h", and the size test before it keeps the
    // index in range. An empty folder is the root and holds every path.
    return Folder.empty() || (Path.size() > Folder.size() && Path.compare(0, Folder.size(), Folder) == 0 && Path[Folder.size()] == '/');
}

// One #include line: the name between the quotes or angle brackets.
struct TInclude
{
    std::string Name;
    bool System = false;
    int Line = 0;
};

// Works on the text alone, without preprocessing, so an include in an inactive #if branch counts
// as well.
std::vector<TInclude> Includes(const std::string& Text)
{
    std::vector<TInclude> Result;
    std::istringstream Lines(Text);
    std::string LineText;
    for (int Line = 1; std::getline(Lines, LineText); ++Line)
    {
        std::string_view Rest = Trim(LineText);
        if (Rest.empty() || Rest.front() != '#')
            continue;
        // Trimming again after the '#' accepts "#  include" too.
        Rest = Trim(Rest.substr(1));
        if (Rest.substr(0, 7) != "include")
            continue;
        Rest = Trim(Rest.substr(7));
        // This also drops #include_next, whose rest starts with an underscore.
        if (Rest.empty() || (Rest.front() != '"' && Rest.front() != '<'))
            continue;    // a macro (FT_FREETYPE_H) names a system header
        const char Close = Rest.front() == '"' ? '"' : '>';
        // The search starts at 1 to pass over the opening quote, which is the same character as
        // the closing one. Anything after the closing one, such as a trailing comment, is ignored.
        const std::size_t End = Rest.find(Close, 1);
        if (End == std::string_view::npos)
            continue;
        Result.push_back({std::string(Rest.substr(1, End - 1)), Close == '>', Line});
    }
    return Result;
}

// A resolved #include "..." between files of two targets.
struct TEdge
{
    // The pointers lead into the caller's files and targets, which own the objects.
    const TSourceFile* From;
    const TLayeringTarget* FromTarget;
    int Line;
    std::string Name;        // as written
    std::string Resolved;    // the file it names
    const TLayeringTarget* ToTarget;
};

struct TProblem
{
    std::string Path;
    int Line;
    std::string Message;
};

// Keeps references to its inputs and pointers into their vectors, so both must outlive it and stay
// unchanged. Run is meant for one call, since FProblems is not cleared between calls.
class TChecker
{
public:
    TChecker(const TLayering& Layering, const std::vector<TSourceFile>& Files, std::string_view Shown)
        : FLayering(Layering), FFiles(Files), FShown(Shown)
    {
        for (const TLayeringTarget& Target : Layering.Targets)
        {
            FTargets[Target.Name] = &Target;
            // emplace would keep the first holder of a path, but a manifest read by
            // ReadLayeringManifest has no file listed twice.
            for (const auto* Listed : {&Target.Headers, &Target.Sources})
                for (const std::string& Path : *Listed)
                    FListed.emplace(Path, &Target);
        }
        for (const TSourceFile& File : Files)
            FPaths.insert(File.Path);
    }

    TLayeringReport Run()
    {
        TLayeringReport Report;
        std::vector<TEdge> Edges;
        for (const TSourceFile& File : FFiles)
            ReadIncludes(File, Report, Edges);
        for (const TEdge& Edge : Edges)
            CheckEdge(Edge, Edges);
        // The stable sort leaves problems of the same file and line in the order they were found.
        std::stable_sort(FProblems.begin(), FProblems.end(), [](const TProblem& A, const TProblem& B) {
            return A.Path != B.Path ? A.Path < B.Path : A.Line < B.Line;
        });
        for (const TProblem& Problem : FProblems)
            Report.Problems.push_back(std::string(FShown) + "/" + Problem.Path + ":" + std::to_string(Problem.Line) + ": " + Problem.Message);
        return Report;
    }

private:
    // The target a file belongs to: the one that lists it; for a header, the one that compiles
    // its source beside it; else the one of the innermost folder (the first, when targets share it).
    const TLayeringTarget* OwnerOf(const std::string& Path) const
    {
        // An exact listing wins over folders, so a target can hold a single file inside another
        // target's folder.
        if (const auto Listed = FListed.find(Path); Listed != FListed.end())
            return Listed->second;
        if (IsHeader(Path))
            for (const char* Extension : {".cpp", ".cc"})
                if (const auto Source = FListed.find(std::filesystem::path(Path).replace_extension(Extension).generic_string());
                    Source != FListed.end())
                    return Source->second;
        const TLayeringTarget* Best = nullptr;
        // With the folders "src" and "src/net", the file "src/net/a.h" goes to the second, the
        // longer match. The strict comparison leaves the first target in place on a tie.
        for (const TLayeringTarget& Target : FLayering.Targets)
            if (Target.HasFolder && InFolder(Target.Folder, Path) && (!Best || Target.Folder.size() > Best->Folder.size()))
                Best = &Target;
        return Best;
    }

    // The targets a file of Target may reach: with Users false every target it links and what
    // each of those passes on; with Users true only what Target passes on to its own users.
    std::set<std::string> Reach(const TLayeringTarget& Target, bool Users) const
    {
        std::set<std::string> Result;
        // If A uses B, B exports C and C merely uses D, then A reaches B and C but not D. Exports
        // do not seed the first case, so a target that includes what it exports must normally list
        // it under uses as well.
        std::vector<std::string> Pending = Users ? Target.Exports : Target.Uses;
        while (!Pending.empty())
        {
            const std::string Name = Pending.back();
            Pending.pop_back();
            // A name seen before is not expanded again, which also ends the walk when targets
            // export each other.
            if (!Result.insert(Name).second)
                continue;
            const auto Found = FTargets.find(Name);
            if (Found != FTargets.end())
                Pending.insert(Pending.end(), Found->second->Exports.begin(), Found->second->Exports.end());
        }
        return Result;
    }

    void Problem(const TSourceFile& File, int Line, std::string Message)
    {
        FProblems.push_back({File.Path, Line, std::move(Message)});
    }

    // Resolves the quoted includes of File as the compiler looks (beside the file first, then
    // from the root) and checks its system includes; a file no target holds is of a part this
    // configuration does not build, and is left alone.
    void ReadIncludes(const TSourceFile& File, TLayeringReport& Report, std::vector<TEdge>& Edges)
    {
        const TLayeringTarget* Owner = OwnerOf(File.Path);
        if (!Owner)
            return;
        // Only files with an owner are counted, so a total of zero tells the caller that the
        // manifest and the tree do not match.
        ++Report.Files;
        for (const TInclude& Include : Includes(File.Text))
        {
            ++Report.Includes;
            if (Include.System)
            {
                CheckSystem(File, *Owner, Include);
                continue;
            }
            bool Escapes = false;
            // For a file in the root the folder is empty and the joined path starts with a slash,
            // which Normalize removes.
            std::string Resolved = Normalize(FolderOf(File.Path) + "/" + Include.Name, Escapes);
            // Normalize resets Escapes, so a first try that climbed out of the root does not spoil
            // the second.
            if (Escapes || !FPaths.count(Resolved))
                Resolved = Normalize(Include.Name, Escapes);
            if (Escapes || !FPaths.count(Resolved))
            {
                Problem(File, Include.Line, "includes " + Include.Name + ", which is no file under " + std::string(FShown) + "/");
                continue;
            }
            // An include of a file that exists but has no owner makes no edge and is not reported.
            if (const TLayeringTarget* Holder = OwnerOf(Resolved))
                Edges.push_back({&File, Owner, Include.Line, Include.Name, Resolved, Holder});
        }
    }

    void CheckEdge(const TEdge& Edge, const std::vector<TEdge>& Edges)
    {
        const TLayeringTarget& Owner = *Edge.FromTarget;
        const TLayeringTarget& Holder = *Edge.ToTarget;
        if (&Owner == &Holder)
            return;
        // A missing link is reported alone; the private-link test below would add nothing to it.
        if (!Reach(Owner, false).count(Holder.Name))
        {
            Problem(*Edge.From, Edge.Line,
                    "includes " + Edge.Name + " of target " + Holder.Name + ", which target " + Owner.Name + " does not link");
            return;
        }
        // A header that reaches a private link is a fault once a file of another target includes it.
        if (!IsHeader(Edge.From->Path) || Reach(Owner, true).count(Holder.Name))
            return;
        // Say b.h of target B includes c.h of C, which B uses but does not export. Once a file of
        // A includes b.h directly, A depends on C without being told. The problem is placed at the
        // include in b.h, where the link shows, and names just the first such user.
        for (const TEdge& User : Edges)
            if (User.Resolved == Edge.From->Path && User.FromTarget != &Owner)
            {
                Problem(*Edge.From, Edge.Line,
                        "includes " + Edge.Name + " of target " + Holder.Name + ", which target " + Owner.Name +
                            " links only privately, yet " + std::string(FShown) + "/" + User.From->Path + " of target " +
                            User.FromTarget->Name + " includes this header");
                return;
            }
    }

    void CheckSystem(const TSourceFile& File, const TLayeringTarget& Owner, const TInclude& Include)
    {
        for (const TLayeringTarget& Target : FLayering.Targets)
            for (const std::string& Prefix : Target.SystemHeaders)
                if (&Target != &Owner && Include.Name.compare(0, Prefix.size(), Prefix) == 0)
                {
                    Problem(File, Include.Line, "includes <" + Include.Name + ">, which only the files of target " + Target.Name + " may include");
                    return;
                }
    }

    const TLayering& FLayering;
    const std::vector<TSourceFile>& FFiles;
    // A view as well: the caller's string must live until Run returns.
    std::string_view FShown;
    std::map<std::string, const TLayeringTarget*> FTargets;
    std::map<std::string, const TLayeringTarget*> FListed;    // the files a target lists
    // Every file of the tree, with an owner or without, so that an include can be told from a
    // missing file.
    std::set<std::string> FPaths;
    std::vector<TProblem> FProblems;
};
}    // namespace

// Each line is a keyword, a space and a value. A target line opens a target, and the records after
// it belong to that one until the next target line.
TLayering ReadLayeringManifest(std::string_view Text)
{
    TLayering Result;
    std::map<std::string, std::string> FileHolders;    // a listed file → the target listing it
    std::istringstream Lines{std::string(Text)};
    std::string LineText;
    int Line = 0;
    // Always throws, so the code after a call can rely on the check having passed. Line is
    // captured by reference and gives the current number.
    auto Fail = [&](const std::string& Message) {
        throw std::runtime_error("manifest line " + std::to_string(Line) + ": " + Message);
    };
    auto Hold = [&](const std::string& Path) {
        // On a duplicate, emplace leaves the earlier entry in place, and the message can name both
        // holders. Listing a file twice in one target fails as well.
        const auto [It, Inserted] = FileHolders.emplace(Path, Result.Targets.back().Name);
        if (!Inserted)
            Fail(Path + " is listed by both " + It->second + " and " + Result.Targets.back().Name);
    };
    while (std::getline(Lines, LineText))
    {
        ++Line;
        const std::string_view Record = Trim(LineText);
        if (Record.empty() || Record.front() == '#')
            continue;
        // Only a space ends the keyword; with a tab there, the whole line would be taken as an
        // unknown keyword. The value runs to the end of the line and may contain spaces.
        const std::size_t Space = Record.find(' ');
        const std::string Keyword(Record.substr(0, Space));
        const std::string Value(Space == std::string_view::npos ? std::string_view() : Trim(Record.substr(Space + 1)));
        if (Keyword == "target")
        {
            if (Value.empty())
                Fail("a target without a name");
            for (const TLayeringTarget& Target : Result.Targets)
                if (Target.Name == Value)
                    Fail("target " + Value + " given twice");
            Result.Targets.push_back({});
            Result.Targets.back().Name = Value;
            continue;
        }
        if (Keyword != "folder" && Keyword != "header" && Keyword != "source" && Keyword != "uses" && Keyword != "exports" &&
            Keyword != "only")
            Fail("unknown record '" + Keyword + "'");
        if (Result.Targets.empty())
            Fail("'" + Keyword + "' before the first target");
        // Taken afresh for each record, because adding a target can move the vector's elements.
        TLayeringTarget& Target = Result.Targets.back();
        bool Escapes = false;
        if (Keyword == "folder")
        {
            // Together with the test under "header", this rejects the mix in whichever order the
            // records come.
            if (Target.HasFolder || !Target.Headers.empty())
                Fail("target " + Target.Name + " holds a second folder or both a folder and headers");
            // An empty value or "." gives an empty folder, meaning the whole root. HasFolder is
            // what tells that from a target without a folder.
            Target.Folder = Normalize(Value, Escapes);
            if (Escapes)
                Fail("folder " + Value + " lies outside the root");
            Target.HasFolder = true;
        }
        else if (Value.empty())
            Fail("'" + Keyword + "' without a value");
        else if (Keyword == "header")
        {
            if (Target.HasFolder)
                Fail("target " + Target.Name + " holds both a folder and headers");
            // Normalized, so that "a/./x.h" and "a/x.h" count as the same file in Hold and match
            // the paths of the tree.
            Target.Headers.push_back(Normalize(Value, Escapes));
            if (Escapes)
                Fail("header " + Value + " lies outside the root");
            Hold(Target.Headers.back());
        }
        else if (Keyword == "source")
        {
            Target.Sources.push_back(Normalize(Value, Escapes));
            if (Escapes)
                Fail("source " + Value + " lies outside the root");
            Hold(Target.Sources.back());
        }
        else if (Keyword == "uses")
            Target.Uses.push_back(Value);
        else if (Keyword == "exports")
            Target.Exports.push_back(Value);
        else
            Target.SystemHeaders.push_back(Value);
    }
    // Every name a target links must be a target of the manifest: a typo would hide a link.
    for (const TLayeringTarget& Target : Result.Targets)
    {
        if (!Target.HasFolder && Target.Headers.empty())
            throw std::runtime_error("manifest: target " + Target.Name + " holds no folder and no headers");
        // Checked after the last line, so a target may link one that the manifest defines further
        // down.
        for (const auto* Names : {&Target.Uses, &Target.Exports})
            for (const std::string& Name : *Names)
                if (std::none_of(Result.Targets.begin(), Result.Targets.end(), [&](const TLayeringTarget& T) { return T.Name == Name; }))
                    throw std::runtime_error("manifest: target " + Target.Name + " links " + Name + ", which the manifest does not hold");
    }
    return Result;
}

std::vector<TSourceFile> ReadSourceTree(const std::filesystem::path& Root)
{
    std::vector<TSourceFile> Files;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Root))
    {
        if (!Entry.is_regular_file())
            continue;
        const std::string Extension = Entry.path().extension().string();
        // The comparison is case-sensitive, and files with other extensions are left out, so a
        // quoted include of one is reported as no file.
        if (Extension != ".h" && Extension != ".hpp" && Extension != ".cpp" && Extension != ".cc")
            continue;
        std::ifstream In(Entry.path(), std::ios::binary);
        if (!In)
            throw std::runtime_error("cannot read " + Entry.path().string());
        std::ostringstream Text;
        Text << In.rdbuf();
        // Relative to Root and with forward slashes, the form the manifest's paths have after
        // Normalize.
        Files.push_back({std::filesystem::relative(Entry.path(), Root).generic_string(), Text.str()});
    }
    // Directory iteration has no fixed order. Sorting makes the report repeatable, including which
    // user is named for a private link.
    std::sort(Files.begin(), Files.end(), [](const TSourceFile& A, const TSourceFile& B) { return A.Path < B.Path; });
    return Files;
}

TLayeringReport CheckLayering(const TLayering& Layering, const std::vector<TSourceFile>& Files, std::string_view Shown)
{
    // The temporary checker lives until Run returns, and the report holds its own strings, so
    // nothing in it refers back to the inputs.
    return TChecker(Layering, Files, Shown).Run();
}
