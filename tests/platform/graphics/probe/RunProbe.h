#pragma once
// The test side of tuvelka_font_probe: a fresh process per start, with its environment
// changed as a test says, and its report read back. Also the small file helpers the font cache
// tests share.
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

// The two faces the window asks for at start, unless Arguments says otherwise (options, then
// name and height pairs).
extern const std::vector<std::string> WindowFaces;
#ifdef TUVELKA_FONT_PROBE
TProbeRun RunProbe(const TEnvironment& Changes, const std::vector<std::string>& Arguments = WindowFaces);
#endif
// Any program that reports as the font probe does (the window probe too).
TProbeRun RunProbeProgram(const std::string& Program, const TEnvironment& Changes, const std::vector<std::string>& Arguments);

std::string MakeTempDir();
void WriteFile(const std::string& Path, const std::string& Bytes);
std::string ReadFile(const std::string& Path);
// Moves a file's modification time a second on, as an edit would (the size stays).
void Touch(const std::string& Path);
