#pragma once
// The floating-point mode the index arithmetic runs in: the x87 unit reset, then the control
// word 0x1332 (64-bit significand, round to nearest, invalid/zero-divide/overflow unmasked).
#include <cstdint>

inline constexpr std::uint16_t DefaultFpuControlWord = 0x1332;

// Resets the x87 unit and loads the word. Does nothing where there is no x87 unit.
void InitFloatingPoint(std::uint16_t ControlWord = DefaultFpuControlWord);
// The current x87 control word (0 where there is none).
std::uint16_t FpuControlWord();
