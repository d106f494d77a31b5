#pragma once
// The test side of tuvelka_font_probe: a fresh process per start, with its environment changed
// as a test says, and its report read back.
#include <string>
#include <vector>

#include "support/ProbeRun.h"

// The two faces the window asks for at start, unless Arguments says otherwise (options, then
// name and height pairs).
extern const std::vector<std::string> WindowFaces;
TProbeRun RunProbe(const TEnvironment& Changes, const std::vector<std::string>& Arguments = WindowFaces);
