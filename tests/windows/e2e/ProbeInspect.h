#pragma once
// The bits of the answer ProbeInspect gives from inside the program.
enum TProbeInspectBit : unsigned long
{
    piFound = 1UL << 0,       // the application window, owner of the main window
    piRestore = 1UL << 1,     // the commands its system menu holds
    piMove = 1UL << 2,
    piSize = 1UL << 3,
    piMinimize = 1UL << 4,
    piMaximize = 1UL << 5,
    piClose = 1UL << 6,
    piBigIcon = 1UL << 7,     // a big icon given to it, of the system's big icon size
};
