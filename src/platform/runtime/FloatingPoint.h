#pragma once
// The floating-point mode the index arithmetic runs in: the x87 unit reset, then the control
// word 0x1332 (64-bit significand, round to nearest, invalid/zero-divide/overflow unmasked).
#include <cstdint>

inline constexpr std::uint16_t DefaultFpuControlWord = 0x1332;

// Resets the x87 unit and loads the word. Does nothing where there is no x87 unit.
void InitFloatingPoint(std::uint16_t ControlWord = DefaultFpuControlWord);
// The current x87 control word (0 where there is none).
std::uint16_t FpuControlWord();

// Rounds half away from zero, as lround does, without the library call; exact for every double
// whose magnitude is below 2^62 (the fraction x - trunc(x) is computed exactly).
constexpr long long RoundHalfAway(double Value)
{
    const auto Whole = static_cast<long long>(Value);
    const double Fraction = Value - static_cast<double>(Whole);
    if (Fraction >= 0.5)
        return Whole + 1;
    if (Fraction <= -0.5)
        return Whole - 1;
    return Whole;
}
