#pragma once
// Probe programs in a fresh process per start: the font probe and the window probe both report
// which font libraries they loaded and the faces they got, in the same lines. The environment is
// the test's own, changed as a test says.
#include <map>
#include <optional>
#include <string>
#include <vector>

// Environment changes for a child: a value, or nullopt to remove the variable.
using TEnvironment = std::map<std::string, std::optional<std::string>>;

struct TProbeRun
{
    int ExitCode = -1;
    bool Fontconfig = false;    // initialised fontconfig
    bool FreeType = false;      // loaded FreeType
    std::string Mapped;         // the font libraries in its memory map, or "-"
    std::string Faces;          // one line per request: family|file|cell height|advance of '0'|hash
    std::string Errors;         // its standard error
};

// Runs Program with Arguments to its end and reads its report back.
TProbeRun RunProbeProgram(const std::string& Program, const TEnvironment& Changes, const std::vector<std::string>& Arguments);
