/*
 * Binds RunProbeProgram to one program, TUVELKA_FONT_PROBE, and passes changes and arguments on
 * unaltered.
 */
#include "platform/graphics/probe/RunProbe.h"

const std::vector<std::string> WindowFaces = {"MS Sans Serif", "-11", "Arial", "-48"};

TProbeRun RunProbe(const TEnvironment& Changes, const std::vector<std::string>& Arguments)
{
    return RunProbeProgram(TUVELKA_FONT_PROBE, Changes, Arguments);
}
