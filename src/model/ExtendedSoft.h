#pragma once
// The x87 double-extended format in integer arithmetic: a 64-bit significand with an explicit
// integer bit, multiplication and division rounded to nearest with ties to even. Only what the
// index model needs: finite values, no infinities, NaNs or denormals.
#include <cstdint>

struct TExtended
{
    bool Negative = false;
    std::uint64_t Significand = 0;    // 0 for zero, otherwise the top bit is set
    std::int32_t Exponent = 0;        // value = Significand * 2^Exponent

    static TExtended FromInteger(std::int64_t Value);
    static TExtended FromBits(std::uint64_t Significand, std::uint16_t BiasedExponent);
};

TExtended Multiply(TExtended A, TExtended B);
TExtended Divide(TExtended A, TExtended B);
// Rounds to the nearest whole number, an exact half to the even neighbour.
std::int64_t RoundToInteger(TExtended Value);
