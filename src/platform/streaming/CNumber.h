#pragma once
// A floating-point number in the C locale's notation, whatever the process's locale. strtod of
// the C library rather than from_chars: the floating from_chars of the static C++ runtime would
// pull libm into the program for its rounding-mode calls alone.
#include <optional>

struct TCNumber
{
    double Value = 0;
    const char* End = nullptr;    // after the last character read
    bool OutOfRange = false;      // ERANGE: overflow, or underflow to zero or a subnormal
};

// nullopt only when the C locale itself cannot be had.
std::optional<TCNumber> ParseCNumber(const char* Text);
