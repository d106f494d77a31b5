#pragma once
// What the font cache fault tests share: a folder of the test's own that is the user's home and
// cache folder, the real program started on it (through a wrapper that changes its rights, file
// system or limits when a fault asks for one), its window's picture compared with a normal
// start's, and the folder's contents before and after.
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "e2e/support/Process.h"
#include "e2e/support/XClient.h"
#include "e2e/support/XServer.h"
#include "support/Files.h"
#include "support/TempFolder.h"

// One entry of a folder as the tests compare it: its kind, owner, mode and contents.
struct TEntryState
{
    char Kind = '?';    // f(ile), d(irectory), l(ink), c(haracter device), ?
    uid_t Owner = 0;
    unsigned Mode = 0;
    std::string Content;    // of a file; a link's target
    friend bool operator==(const TEntryState&, const TEntryState&) = default;
};
// Failure messages show the kind, owner, mode and size rather than the object's bytes.
void PrintTo(const TEntryState& State, std::ostream* Out);
// Everything below Folder, by path relative to it (not following links).
std::map<std::string, TEntryState> Snapshot(const std::string& Folder);
// The names in Folder that look like a writer's temporary file.
std::vector<std::string> Temporaries(const std::string& Folder);

// Whether Bytes is a whole cache of its kind, as the writer ends one: the match cache's first
// line and its closing "end" line; the glyph cache's header with the size it has.
bool WholeMatchCache(const std::string& Bytes);
bool WholeGlyphCache(const std::string& Bytes);

// The entries of a whole glyph cache, each its index record (without the offset, which depends
// on the entries before it) followed by its data, walked as GlyphCache.cpp lays the file out.
std::set<std::string> GlyphEntries(const std::string& Bytes);
// A match cache with its file records' states left out: what a writer found on the system's
// files, which other programs change.
std::string WithoutFileStates(const std::string& Matches);

// A private X server (under openbox unless told otherwise), and the program started on it as
// often as a test needs.
class TCacheRig
{
public:
    explicit TCacheRig(bool WindowManager = true);
    ~TCacheRig();

    TXServer& Server() { return *FServer; }
    TXClient& Client() { return *FClient; }
    // The program's picture in a window of it.
    std::vector<std::uint32_t> Picture(unsigned long Window);

    // The program with HOME = Home and XDG_CACHE_HOME = Home/cache (plus Env), run through
    // Wrapper (its words go before the program's path, which is appended; "{}" in a word is
    // replaced with the path instead). Waits until its window shows Reference (or, without one,
    // until it is mapped and focused), closes it through the window manager and returns what
    // happened.
    struct TRun
    {
        bool Shown = false;          // the window showed the reference picture
        std::optional<int> Exit;     // after the close
        std::string Errors;          // standard error
        std::string Output;          // standard output (of a wrapper)
        bool MappedFontconfig = false;    // libfontconfig / libfreetype in its memory map once shown
        bool MappedFreeType = false;
    };
    TRun Run(const std::string& Home, const std::vector<std::string>& Wrapper = {}, const std::vector<TEnvChange>& Env = {});

    // The picture of a normal start: the program on a fresh cache folder, once its caret has
    // stopped blinking (shown). A run's window matches it in the caret's shown phase.
    const std::vector<std::uint32_t>& Reference();
    // The settled picture of a start on Home; a test that changes the fonts makes it the
    // reference for the runs that follow.
    std::vector<std::uint32_t> SettledPicture(const std::string& Home, const std::vector<TEnvChange>& Env = {});
    void SetReference(std::vector<std::uint32_t> Picture) { FReference = std::move(Picture); }
    // Closes the program's window as a user would (with SIGTERM where no window manager runs).
    void Close(TProcess& Program, unsigned long Window);

private:
    std::unique_ptr<TXServer> FServer;
    std::unique_ptr<TWindowManager> FWindowManager;
    std::unique_ptr<TXClient> FClient;
    std::vector<std::uint32_t> FReference;
};

// The program's path, with the wrapper's words around it, and its environment for Home.
std::vector<std::string> ProgramArgv(const std::vector<std::string>& Wrapper);
std::vector<TEnvChange> HomeEnv(const TXServer& Server, const std::string& Home, const std::vector<TEnvChange>& Env = {});

// Whether the process's memory map holds a library whose file name starts with Name.
bool MapsLibrary(pid_t Pid, const std::string& Name);

// Whether the tests run with root's rights (which pass over file permissions).
bool Root();
// The wrapper that runs the program without the rights to pass over file permissions, so that a
// folder's mode holds for it as for any user; empty when the tests run without them anyway.
std::vector<std::string> WithoutPermissionOverride();
// A wrapper that runs the program in a mount namespace of its own where Script (sh) has run
// first; the script sees the program's path as "$0"'s first argument, "$1". Nullopt with the
// reason when this machine cannot make mount namespaces.
std::optional<std::vector<std::string>> InMountNamespace(const std::string& Script, std::string& Reason);
