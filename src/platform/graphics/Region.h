#pragma once
// A window's invalid region: a few disjoint rectangles. A click changes an arrow, an edit and the
// gauge, far apart; their bounding rectangle would repaint and send the labels and the panel
// between them too. Rectangles that meet, or whose union costs no more pixels than the two, are
// merged; past the capacity the pair whose union wastes least is merged, so the region never
// covers less than was added.
#include <array>
#include <cstddef>
#include <span>

#include "platform/graphics/Geometry.h"

class TRegion
{
public:
    static constexpr std::size_t Capacity = 4;

    bool IsEmpty() const { return FCount == 0; }
    std::span<const TRect> Rects() const { return {FRects.data(), FCount}; }
    TRect Bounds() const
    {
        TRect Result;
        for (const TRect& R : Rects())
            Result = Result.Union(R);
        return Result;
    }
    void Clear() { FCount = 0; }

    void Add(TRect Rect)
    {
        if (Rect.IsEmpty())
            return;
        // Whatever the new rectangle meets is taken into it, again until nothing meets it.
        for (bool Merged = true; Merged;)
        {
            Merged = false;
            for (std::size_t I = 0; I < FCount; ++I)
                if (WorthMerging(FRects[I], Rect))
                {
                    Rect = Rect.Union(FRects[I]);
                    Remove(I);
                    Merged = true;
                    break;
                }
        }
        if (FCount == Capacity)
        {
            std::size_t Best = 0;
            long long BestWaste = -1;
            for (std::size_t I = 0; I < FCount; ++I)
            {
                const long long Waste = Area(Rect.Union(FRects[I])) - Area(Rect) - Area(FRects[I]);
                if (BestWaste < 0 || Waste < BestWaste)
                {
                    Best = I;
                    BestWaste = Waste;
                }
            }
            const TRect Joined = Rect.Union(FRects[Best]);
            Remove(Best);
            Add(Joined);    // the larger rectangle may now meet others
            return;
        }
        FRects[FCount++] = Rect;
    }

private:
    static long long Area(const TRect& R) { return static_cast<long long>(R.Width()) * R.Height(); }
    // Overlapping rectangles must merge (the region stays disjoint, so nothing is painted twice);
    // touching or nearly aligned ones cost nothing to merge.
    static bool WorthMerging(const TRect& A, const TRect& B)
    {
        return A.Intersects(B) || Area(A.Union(B)) <= Area(A) + Area(B);
    }
    void Remove(std::size_t Index)
    {
        FRects[Index] = FRects[FCount - 1];
        --FCount;
    }

    std::array<TRect, Capacity> FRects{};
    std::size_t FCount = 0;
};
