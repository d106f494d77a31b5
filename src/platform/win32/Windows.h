#pragma once
// windows.h for our Win32 sources, without what collides with our own names: kernel32's MulDiv
// (ours is declared in Font.h with C++ linkage) and the A/W macros CreateWindow and FindResource
// (the display's CreateWindow, the resource lookup's FindResource). Include it first, and only
// in Win32 .cpp files.
#define MulDiv Kernel32MulDiv
#include <windows.h>
#undef MulDiv
#undef CreateWindow
#undef FindResource
