// Comparing two surfaces pixel by pixel, for the golden pictures and the tests that read a
// window back: the same on every platform, whatever reads or writes the PNG files.
#include <algorithm>
#include <cstdlib>

#include "platform/graphics/Png.h"

TSurfaceDifference CompareSurfaces(const TSurface& Expected, const TSurface& Actual, int Tolerance)
{
    TSurfaceDifference Result;
    Result.SizesDiffer = Expected.Width() != Actual.Width() || Expected.Height() != Actual.Height();
    const int Width = std::max(Expected.Width(), Actual.Width());
    const int Height = std::max(Expected.Height(), Actual.Height());
    const auto Differs = [Tolerance](TPixel A, TPixel B) {
        for (int Shift = 0; Shift <= 16; Shift += 8)
            if (std::abs(static_cast<int>((A >> Shift) & 0xFF) - static_cast<int>((B >> Shift) & 0xFF)) > Tolerance)
                return true;
        return false;
    };
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
        {
            const bool InExpected = Expected.Bounds().Contains({X, Y});
            const bool InActual = Actual.Bounds().Contains({X, Y});
            const TPixel E = InExpected ? Expected.Pixel(X, Y) : 0;
            const TPixel A = InActual ? Actual.Pixel(X, Y) : 0;
            if (InExpected && InActual && !Differs(E, A))
                continue;
            if (Result.Count++ == 0)
            {
                Result.First = {X, Y};
                Result.Expected = E;
                Result.Actual = A;
            }
        }
    return Result;
}
