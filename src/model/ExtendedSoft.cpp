/*
 * Multiplies, divides and converts numbers with integer operations alone, so the results do not
 * depend on the machine's floating-point unit. Values enter through FromInteger or FromBits, pass
 * through Multiply and Divide, and leave through RoundToInteger. Wide intermediate results go to
 * Normalize, which restores the form with the top bit set that the next operation relies on;
 * Divide rounds by itself when its quotient has exactly 64 bits.
 */
#include "model/ExtendedSoft.h"

#include <bit>
#include <cassert>

__extension__ using uint128 = unsigned __int128;    // a GCC and Clang extension

namespace
{

// Rounds a 128-bit magnitude to 64 significant bits, nearest with ties to even, and folds the
// shift into the exponent. Value must not be zero.
TExtended Normalize(bool Negative, uint128 Value, std::int32_t Exponent, bool StickyBelow)
{
    const auto High = static_cast<std::uint64_t>(Value >> 64);
    const int LeadingZeros = High != 0 ? std::countl_zero(High) : 64 + std::countl_zero(static_cast<std::uint64_t>(Value));
    const int Width = 128 - LeadingZeros;
    if (Width <= 64)
    {
        // An exact step: for Value 5, Width is 3, so the bits move up by 61 and the exponent falls
        // by 61. Zero would need a shift by 64, which is undefined. StickyBelow is not looked at
        // here, so a caller with a remainder must bring more than 64 bits.
        const int Shift = 64 - Width;
        return {Negative, static_cast<std::uint64_t>(Value) << Shift, Exponent - Shift};
    }
    const int Drop = Width - 64;
    std::uint64_t Kept = static_cast<std::uint64_t>(Value >> Drop);
    const uint128 Rest = Value & ((uint128(1) << Drop) - 1);
    const uint128 Half = uint128(1) << (Drop - 1);
    Exponent += Drop;
    // A set StickyBelow means something non-zero lies below Value's last bit, so what looks like
    // an exact half is really more than half.
    const bool Above = Rest > Half || (Rest == Half && StickyBelow);
    const bool Tie = Rest == Half && !StickyBelow;
    if (Above || (Tie && (Kept & 1) != 0))
    {
        ++Kept;
        if (Kept == 0)    // carried out of the top bit
        {
            // Kept was all ones and wrapped to 0; the true result 2^64 is stored as 2^63 with an
            // exponent one higher.
            Kept = std::uint64_t(1) << 63;
            ++Exponent;
        }
    }
    return {Negative, Kept, Exponent};
}

}    // namespace

TExtended TExtended::FromInteger(std::int64_t Value)
{
    if (Value == 0)
        return {};
    const bool Negative = Value < 0;
    // Negating after the cast to unsigned keeps the lowest int64 defined, as its magnitude 2^63
    // does not fit the signed type.
    const std::uint64_t Magnitude = Negative ? 0 - static_cast<std::uint64_t>(Value) : static_cast<std::uint64_t>(Value);
    return Normalize(Negative, Magnitude, 0, false);
}

TExtended TExtended::FromBits(std::uint64_t Significand, std::uint16_t BiasedExponent)
{
    assert((Significand >> 63) == 1 && "FromBits takes a normal number");
    // Removes the format's bias, then 63 more because Significand is read as a whole number:
    // 0x3FF8 is 16376, which gives -7 - 63 = -70.
    return {false, Significand, static_cast<std::int32_t>(BiasedExponent) - 16383 - 63};
}

TExtended Multiply(TExtended A, TExtended B)
{
    if (A.Significand == 0 || B.Significand == 0)
        return {};
    const uint128 Product = uint128(A.Significand) * B.Significand;
    return Normalize(A.Negative != B.Negative, Product, A.Exponent + B.Exponent, false);
}

TExtended Divide(TExtended A, TExtended B)
{
    assert(B.Significand != 0 && "division by zero");
    if (A.Significand == 0)
        return {};
    // Both significands lie in [2^63, 2^64): (A << 64) / B lies in (2^63, 2^65) and carries at
    // least 64 significant bits; the remainder decides the rounding as a sticky bit.
    const uint128 Numerator = uint128(A.Significand) << 64;
    // The quotient has 64 bits when A's significand is below B's and 65 otherwise. The -64 in both
    // exponents undoes the shift of the numerator.
    const uint128 Quotient = Numerator / B.Significand;
    const uint128 Remainder = Numerator % B.Significand;
    if ((Quotient >> 64) == 0)
    {
        // Exactly 64 bits: round on the remainder itself.
        std::uint64_t Kept = static_cast<std::uint64_t>(Quotient);
        std::int32_t Exponent = A.Exponent - B.Exponent - 64;
        // Comparing twice the remainder with the divisor tests the lost fraction against one half;
        // in 128 bits the doubling cannot overflow.
        const uint128 Twice = Remainder * 2;
        if (Twice > B.Significand || (Twice == B.Significand && (Kept & 1) != 0))
        {
            ++Kept;
            if (Kept == 0)
            {
                Kept = std::uint64_t(1) << 63;
                ++Exponent;
            }
        }
        return {A.Negative != B.Negative, Kept, Exponent};
    }
    return Normalize(A.Negative != B.Negative, Quotient, A.Exponent - B.Exponent - 64, Remainder != 0);
}

std::int64_t RoundToInteger(TExtended Value)
{
    if (Value.Significand == 0)
        return 0;
    std::uint64_t Magnitude;
    if (Value.Exponent >= 0)
    {
        assert(Value.Exponent < 1 && "out of the range the model uses");
        Magnitude = Value.Significand;
    }
    else if (Value.Exponent < -64)
    {
        Magnitude = 0;    // below one half
    }
    else
    {
        // Shift lies in 1..64, and 64 would be undefined on a 64-bit operand, hence Wide. For 22.5
        // the exponent is -59: Magnitude is 22, Rest equals Half, and 22 is even, so it stays.
        const int Shift = -Value.Exponent;
        const uint128 Wide = uint128(Value.Significand);
        Magnitude = static_cast<std::uint64_t>(Wide >> Shift);
        const uint128 Rest = Wide & ((uint128(1) << Shift) - 1);
        const uint128 Half = uint128(1) << (Shift - 1);
        if (Rest > Half || (Rest == Half && (Magnitude & 1) != 0))
            ++Magnitude;
    }
    return Value.Negative ? -static_cast<std::int64_t>(Magnitude) : static_cast<std::int64_t>(Magnitude);
}
