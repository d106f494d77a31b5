/*
 * Exercises writing surfaces to PNG files and reading them back, with CompareSurfaces judging the
 * result. The tests share one small generated image, and those that touch files work inside a
 * TTempFolder of their own. Failures are checked through the message text of the thrown
 * std::runtime_error, which must contain the path and the kind of operation that failed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/graphics/Png.h"
#include "support/TempFolder.h"

namespace
{

// The factors keep each channel within its byte at this size: the largest values are 6 * 37 = 222,
// 4 * 51 = 204 and 10 * 23 = 230. An eighth column would reach 259 and spill out of red into the
// top byte.
TSurface Pattern()
{
    TSurface S(7, 5);
    for (int Y = 0; Y < 5; ++Y)
        for (int X = 0; X < 7; ++X)
            S.SetPixel(X, Y, static_cast<TPixel>((X * 37) << 16 | (Y * 51) << 8 | ((X + Y) * 23)));
    return S;
}

// What the failure says, for the assertions on messages.
template <typename F>
std::string ErrorOf(F&& Action)
{
    // Other exception types pass through and fail the test. The fallback text contains none of the
    // searched fragments, so an action that doesn't throw fails too.
    try
    {
        Action();
    }
    catch (const std::runtime_error& E)
    {
        return E.what();
    }
    return "no error";
}

TEST(Png, RoundTripKeepsEveryPixel)
{
    const TTempFolder Folder;
    const std::string Path = Folder / "round-trip.png";
    const TSurface Original = Pattern();
    WritePng(Path, Original);
    const TSurface Read = ReadPng(Path);
    EXPECT_EQ(Read.Width(), 7);
    EXPECT_EQ(Read.Height(), 5);
    EXPECT_EQ(CompareSurfaces(Original, Read).Count, 0);
}

TEST(Png, WritesOnlyThePartOfTheRectangleInsideTheSurface)
{
    const TTempFolder Folder;
    const std::string Path = Folder / "part.png";
    const TSurface Original = Pattern();
    // Only columns 4 to 6 and rows 3 to 4 exist in the 7 by 5 surface, hence the 3 by 2 result.
    WritePng(Path, Original, {4, 3, 20, 20});
    const TSurface Read = ReadPng(Path);
    ASSERT_EQ(Read.Width(), 3);
    ASSERT_EQ(Read.Height(), 2);
    EXPECT_EQ(Read.Pixel(0, 0), Original.Pixel(4, 3));
    EXPECT_EQ(Read.Pixel(2, 1), Original.Pixel(6, 4));
}

TEST(Png, CompareFindsTheChangedPixelWithinTolerance)
{
    const TSurface Expected = Pattern();
    TSurface Actual = Pattern();
    // Green here is 2 * 51 = 102, so adding 5 gives 107 without a carry into red.
    Actual.SetPixel(3, 2, Actual.Pixel(3, 2) + 0x000500);    // green up by 5
    Actual.SetPixel(5, 4, Actual.Pixel(5, 4) ^ 0xFF000000);  // the unused top byte differs only
    const TSurfaceDifference Strict = CompareSurfaces(Expected, Actual, 4);
    EXPECT_EQ(Strict.Count, 1);
    EXPECT_EQ(Strict.First, (TPoint{3, 2}));
    EXPECT_EQ(Strict.Expected, Expected.Pixel(3, 2));
    EXPECT_EQ(Strict.Actual, Actual.Pixel(3, 2));
    // A difference equal to the tolerance is accepted: 5 counts at tolerance 4 but not at 5.
    EXPECT_EQ(CompareSurfaces(Expected, Actual, 5).Count, 0);
    EXPECT_EQ(CompareSurfaces(Expected, Expected).First, (TPoint{-1, -1}));

    const TSurfaceDifference Sizes = CompareSurfaces(Expected, TSurface(7, 4));
    EXPECT_TRUE(Sizes.SizesDiffer);
    EXPECT_GE(Sizes.Count, 7);    // the missing row at least
}

TEST(Png, FailuresNameTheFileAndTheReason)
{
    const TTempFolder Folder;
    const std::string Missing = Folder / "no-such-file.png";
    EXPECT_NE(ErrorOf([&] { ReadPng(Missing); }).find(Missing + ": cannot read PNG"), std::string::npos);

    const std::string NotPng = Folder / "not-a.png";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // ReadPng opens the file.
    std::ofstream(NotPng) << "plain text, not an image";
    EXPECT_NE(ErrorOf([&] { ReadPng(NotPng); }).find(NotPng + ": cannot read PNG"), std::string::npos);

    const std::string NoDirectory = Folder / "no-such-directory/out.png";
    EXPECT_NE(ErrorOf([&] { WritePng(NoDirectory, Pattern()); }).find(NoDirectory + ": cannot write PNG"), std::string::npos);
    // The directory is still missing, but the rectangle lies wholly outside the surface, and that
    // is the reason the message must give.
    EXPECT_NE(ErrorOf([&] { WritePng(NoDirectory, Pattern(), {10, 10, 20, 20}); }).find("area is empty"), std::string::npos);
}

}  // namespace
