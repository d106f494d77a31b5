#include "model/IndexModel.h"

#include <cfloat>
#include <cmath>

#include "model/ExtendedSoft.h"

namespace
{

// The extended value nearest to 0.01: significand 0xA3D70A3D70A3D70A, biased exponent 0x3FF8.
// Centimetres become metres by multiplying with it, never by dividing by 100.
const TExtended SoftFactor = TExtended::FromBits(0xA3D70A3D70A3D70AULL, 0x3FF8);

}    // namespace

std::int32_t CalcIndexSoft(std::int16_t height, std::int16_t weight)
{
    const TExtended W = TExtended::FromInteger(weight);
    const TExtended H = TExtended::FromInteger(height);
    const TExtended M = Multiply(H, SoftFactor);
    const TExtended S = Multiply(M, M);
    const TExtended Q = Divide(W, S);
    return static_cast<std::int32_t>(RoundToInteger(Q));
}

std::int32_t CalcIdealWeightSoft(std::int32_t height, std::int32_t targetIndex)
{
    const TExtended H = TExtended::FromInteger(height);
    const TExtended M = Multiply(H, SoftFactor);
    const TExtended S = Multiply(M, M);
    const TExtended T = TExtended::FromInteger(targetIndex);
    const TExtended P = Multiply(S, T);
    return static_cast<std::int32_t>(RoundToInteger(P));
}

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64

// Each step is its own statement on long double, so each is rounded once to the 64-bit
// significand; the build turns off contraction and never uses fast-math. lrintl rounds in the
// current mode, which start-up sets to nearest with ties to even.
namespace
{
constexpr long double Factor = 0.01L;
}

std::int32_t CalcIndex(std::int16_t height, std::int16_t weight)
{
    const long double W = weight;
    const long double H = height;
    const long double M = H * Factor;
    const long double S = M * M;
    const long double Q = W / S;
    return static_cast<std::int32_t>(std::lrintl(Q));
}

std::int32_t CalcIdealWeight(std::int32_t height, std::int32_t targetIndex)
{
    const long double H = height;
    const long double M = H * Factor;
    const long double S = M * M;
    const long double T = targetIndex;
    const long double P = S * T;
    return static_cast<std::int32_t>(std::lrintl(P));
}

#else

std::int32_t CalcIndex(std::int16_t height, std::int16_t weight) { return CalcIndexSoft(height, weight); }

std::int32_t CalcIdealWeight(std::int32_t height, std::int32_t targetIndex)
{
    return CalcIdealWeightSoft(height, targetIndex);
}

#endif

TWeightClass ClassifyIndex(std::int32_t index)
{
    if (index < 20)
        return wcUnder;
    if (index <= 25)
        return wcNormal;
    if (index < 30)
        return wcMildOver;
    return wcMarkedOver;
}

const TColor ClassColors[4] = {clRed, clGreen, clYellow, clRed};

TColor ClassNumberColor(TWeightClass weightClass) { return weightClass == wcMildOver ? clBlack : clWhite; }

const std::string_view ClassTexts[4] = {
    "Alipaino!",
    "Normaali paino",
    "Liev\xE4 ylipaino",
    "Huomattava ylipaino!",
};
