// What the peer windows compute and show. The peers are there to measure start-up, memory and
// input latency of their toolkits, so plain doubles are enough for the arithmetic; the colours and
// texts are the ones the real window uses, so every peer redraws the same amount on a step.
#pragma once

#include <cmath>

namespace Peer
{

struct TRgb
{
    unsigned char Red;
    unsigned char Green;
    unsigned char Blue;
};

inline constexpr int HeightMin = 150, HeightMax = 210, HeightStart = 174;
inline constexpr int WeightMin = 40, WeightMax = 160, WeightStart = 72;
inline constexpr int TargetMin = 20, TargetMax = 25, TargetStart = 20;

inline int CalcIndex(int HeightCm, int WeightKg)
{
    const double Metres = HeightCm / 100.0;
    return static_cast<int>(std::nearbyint(WeightKg / (Metres * Metres)));
}

inline int CalcIdealWeight(int HeightCm, int Index)
{
    const double Metres = HeightCm / 100.0;
    return static_cast<int>(std::nearbyint(Index * Metres * Metres));
}

// 0 under, 1 normal, 2 mildly over, 3 markedly over.
inline int ClassifyIndex(int Index)
{
    if (Index < 20)
        return 0;
    if (Index <= 25)
        return 1;
    if (Index < 30)
        return 2;
    return 3;
}

inline TRgb ClassColor(int Class)
{
    static constexpr TRgb Colors[4] = {{255, 0, 0}, {0, 128, 0}, {255, 255, 0}, {255, 0, 0}};
    return Colors[Class];
}

inline TRgb ClassNumberColor(int Class)
{
    return Class == 2 ? TRgb{0, 0, 0} : TRgb{255, 255, 255};
}

// UTF-8, as every toolkit here takes it.
inline const char* ClassText(int Class)
{
    static constexpr const char* Texts[4] = {"Alipaino!", "Normaali paino", "Liev\xC3\xA4 ylipaino",
                                             "Huomattava ylipaino!"};
    return Texts[Class];
}

} // namespace Peer
