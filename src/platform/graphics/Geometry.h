/*
 * Small value types whose operations return new rectangles and leave their operands alone. A
 * rectangle is kept as four edges, with size and emptiness derived from them, so clipping and
 * merging come down to picking the larger or smaller edge.
 */
#pragma once
// Points, sizes and rectangles in pixels. A rectangle's right and bottom edges are exclusive.
#include <algorithm>

struct TPoint
{
    int X = 0;
    int Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize
{
    int Width = 0;
    int Height = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

struct TRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    static constexpr TRect FromBounds(int Left, int Top, int Width, int Height)
    {
        return {Left, Top, Left + Width, Top + Height};
    }

    constexpr int Width() const { return Right - Left; }
    constexpr int Height() const { return Bottom - Top; }
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    constexpr bool Contains(TPoint P) const { return P.X >= Left && P.X < Right && P.Y >= Top && P.Y < Bottom; }
    constexpr TRect Offset(int DX, int DY) const { return {Left + DX, Top + DY, Right + DX, Bottom + DY}; }
    constexpr TRect Intersect(const TRect& O) const
    {
        // Rectangles that lie apart give crossed edges: spans 0..10 and 20..30 yield Left 20 and
        // Right 10. Returning TRect{} instead makes all empty results compare equal.
        TRect R{std::max(Left, O.Left), std::max(Top, O.Top), std::min(Right, O.Right), std::min(Bottom, O.Bottom)};
        return R.IsEmpty() ? TRect{} : R;
    }
    constexpr bool Intersects(const TRect& O) const { return !Intersect(O).IsEmpty(); }
    // The smallest rectangle holding both; an empty rectangle adds nothing.
    constexpr TRect Union(const TRect& O) const
    {
        // Without this, a default rectangle would stretch the result to 0,0. When both are empty,
        // O comes back with its edges unchanged.
        if (IsEmpty())
            return O;
        if (O.IsEmpty())
            return *this;
        return {std::min(Left, O.Left), std::min(Top, O.Top), std::max(Right, O.Right), std::max(Bottom, O.Bottom)};
    }
    friend bool operator==(const TRect&, const TRect&) = default;
};
