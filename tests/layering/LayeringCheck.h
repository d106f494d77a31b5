#pragma once
// The include layering of src/, checked against what the build links. A file may include (with
// #include "...") the files of its own target and of the targets its target links, with what
// those pass on to their users. A header that files of other targets include may reach only what
// its target links publicly, since they compile it too. A system header that a target reserves (<X11/...> for the X11
// display) may be included by that target's files alone.
//
// The targets, the files they hold and their links come from the manifest CMake writes at
// configuration (cmake/TuvelkaLayering.cmake); the files are read at check time, so a new include
// is checked without configuring again.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct TLayeringTarget
{
    std::string Name;
    std::string Folder;                      // under src/; empty when it lists its Headers
    bool HasFolder = false;
    std::vector<std::string> Headers;        // the files of a target with a header set
    std::vector<std::string> Sources;        // the files it compiles
    std::vector<std::string> Uses;           // every target it links
    std::vector<std::string> Exports;        // the targets its users get with it
    std::vector<std::string> SystemHeaders;  // prefixes of <...> includes only it may use
};

struct TLayering
{
    std::vector<TLayeringTarget> Targets;
};

// Throws std::runtime_error "manifest line N: what" for a record it cannot use.
TLayering ReadLayeringManifest(std::string_view Text);

struct TSourceFile
{
    std::string Path;    // relative to the root, with '/' separators
    std::string Text;
};

// The C++ files (.h, .hpp, .cpp, .cc) under Root, sorted by path.
std::vector<TSourceFile> ReadSourceTree(const std::filesystem::path& Root);

struct TLayeringReport
{
    // "<Shown>/<path>:<line>: what", in file and line order.
    std::vector<std::string> Problems;
    int Files = 0;       // files held by a target, and so checked
    int Includes = 0;    // their #include lines
};

// Shown is what the messages put before each path ("src").
TLayeringReport CheckLayering(const TLayering& Layering, const std::vector<TSourceFile>& Files, std::string_view Shown);
