/*
 * Checks TRegion by expanding rectangles into sets of pixels and comparing those sets. A table of
 * small cases pins down which rectangles stay separate and which merge, then a long pseudo-random
 * run pushes the region past its capacity. Both tests pass the region and everything added to it
 * to one helper, which checks coverage and overlap.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "platform/graphics/Region.h"

namespace
{

// Right and Bottom are exclusive, so an empty rectangle yields no pixels. A pixel shared by
// several rectangles is stored once, which the overlap check relies on.
std::set<std::pair<int, int>> PixelsOf(const std::vector<TRect>& Rects)
{
    std::set<std::pair<int, int>> Pixels;
    for (const TRect& R : Rects)
        for (int Y = R.Top; Y < R.Bottom; ++Y)
            for (int X = R.Left; X < R.Right; ++X)
                Pixels.insert({X, Y});
    return Pixels;
}

// Whatever is added stays covered, and the rectangles never overlap (nothing is painted twice).
void ExpectCoversDisjointly(const TRegion& Region, const std::vector<TRect>& Added)
{
    const std::vector<TRect> Rects(Region.Rects().begin(), Region.Rects().end());
    const auto Covered = PixelsOf(Rects);
    for (const auto& Pixel : PixelsOf(Added))
        ASSERT_TRUE(Covered.count(Pixel)) << Pixel.first << ", " << Pixel.second;
    // Areas add up to the number of distinct pixels only if no two rectangles overlap. For
    // example, two 10 by 10 squares sharing a 5 by 5 corner sum to 200 but cover 175 pixels.
    std::size_t Sum = 0;
    for (const TRect& R : Rects)
        Sum += static_cast<std::size_t>(R.Width() * R.Height());
    EXPECT_EQ(Sum, Covered.size()) << "overlapping rectangles";
}

}    // namespace

TEST(Region, KeepsFarApartRectanglesApartAndMergesWhatMeets)
{
    // A merge yields the bounding box, so it may cover pixels nobody added, such as (15, 0) in
    // "overlapping". In "a merge that reaches a third", the last rectangle meets both earlier ones
    // and all three become one.
    const struct
    {
        const char* Name;
        std::vector<TRect> Added;
        std::vector<TRect> Expected;
    } Cases[] = {
        // A click: the arrow, the edit's text, the gauge.
        {"far apart", {{97, 88, 109, 109}, {60, 84, 95, 101}, {152, 24, 252, 124}},
         {{97, 88, 109, 109}, {60, 84, 95, 101}, {152, 24, 252, 124}}},
        {"overlapping", {{0, 0, 10, 10}, {5, 5, 20, 20}}, {{0, 0, 20, 20}}},
        {"side by side", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 20, 10}}},
        {"one inside the other", {{0, 0, 50, 50}, {10, 10, 20, 20}}, {{0, 0, 50, 50}}},
        {"a merge that reaches a third", {{0, 0, 10, 10}, {40, 0, 50, 10}, {5, 0, 45, 10}}, {{0, 0, 50, 10}}},
        {"empty rectangles add nothing", {{5, 5, 5, 9}, {}}, {}},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        TRegion Region;
        for (const TRect& R : Case.Added)
            Region.Add(R);
        const std::vector<TRect> Rects(Region.Rects().begin(), Region.Rects().end());
        // Comparing pixels leaves the order of the rectangles open; the count below catches a
        // missed or needless merge.
        EXPECT_EQ(PixelsOf(Rects), PixelsOf(Case.Expected));
        EXPECT_EQ(Rects.size(), Case.Expected.size());
        ExpectCoversDisjointly(Region, Case.Added);
    }
}

// Past the capacity, the cheapest pair is merged and everything stays covered; a long run of
// scattered rectangles never breaks that.
TEST(Region, BeyondItsCapacityItMergesWithoutLosingAPixel)
{
    TRegion Region;
    std::vector<TRect> Added;
    unsigned Seed = 12345;
    // The fixed seed and wrapping unsigned arithmetic repeat the same sequence on every run. The
    // result lies in 0 to Limit - 1.
    const auto Next = [&Seed](int Limit) {
        Seed = Seed * 1103515245u + 12345u;
        return static_cast<int>((Seed >> 16) % static_cast<unsigned>(Limit));
    };
    for (int I = 0; I < 60; ++I)
    {
        const int X = Next(280), Y = Next(220);
        // Sides are 1 to 30 pixels long, so no rectangle is empty.
        Added.push_back({X, Y, X + 1 + Next(30), Y + 1 + Next(30)});
        Region.Add(Added.back());
        ASSERT_LE(Region.Rects().size(), TRegion::Capacity);
        // Checking after every Add, against all rectangles so far, exposes a pixel lost by any
        // single merge.
        ExpectCoversDisjointly(Region, Added);
    }
    Region.Clear();
    EXPECT_TRUE(Region.IsEmpty());
    EXPECT_TRUE(Region.Bounds().IsEmpty());
}
