/*
 * Pins down how an index becomes a weight class, and which colors and text belong to that class.
 * The first test hands indexes straight to ClassifyIndex(), while the next two start from height
 * and weight and so hold the rounding in CalcIndex() and the class limits together. The color and
 * text tables are indexed by the class value itself, so the enum's order and the tables' order
 * must change together.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/IndexModel.h"

namespace
{

TEST(WeightClass, Boundaries)
{
    // The pairs 19/20, 25/26 and 29/30 sit on both sides of the limits; -5 and 0 show that wcUnder
    // has no lower end.
    struct
    {
        int Index;
        TWeightClass Class;
    } const Cases[] = {
        {-5, wcUnder},    {0, wcUnder},        {9, wcUnder},       {19, wcUnder},       {20, wcNormal}, {25, wcNormal},
        {26, wcMildOver}, {29, wcMildOver},    {30, wcMarkedOver}, {71, wcMarkedOver},
    };
    for (const auto& C : Cases)
    {
        SCOPED_TRACE("index " + std::to_string(C.Index));
        EXPECT_EQ(ClassifyIndex(C.Index), C.Class);
    }
}

// The class follows the rounded index, and halves at the limits fall as the index rounds them.
TEST(WeightClass, FollowsTheRoundedIndex)
{
    // At 200 cm the divisor is 4, which gives exact halves: 78 kg is 19.5 and must count as 20,
    // 102 kg is 25.5 and must count as 26.
    struct
    {
        int Height, Weight;
        TWeightClass Class;
    } const Cases[] = {
        {174, 60, wcNormal},  {174, 76, wcNormal},   {174, 90, wcMarkedOver}, {200, 78, wcNormal},
        {200, 82, wcNormal},  {200, 102, wcMildOver}, {200, 118, wcMarkedOver}, {174, 57, wcUnder},
        {174, 59, wcUnder},   {174, 62, wcNormal},   {174, 75, wcNormal},     {174, 77, wcNormal},
        {174, 78, wcMildOver}, {174, 80, wcMildOver}, {174, 87, wcMildOver},  {174, 89, wcMildOver},
        {174, 92, wcMarkedOver}, {174, 72, wcNormal},
    };
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(std::to_string(C.Height) + " cm, " + std::to_string(C.Weight) + " kg");
        EXPECT_EQ(ClassifyIndex(CalcIndex(C.Height, C.Weight)), C.Class);
    }
}

TEST(WeightClass, CountsOverTheWholeRange)
{
    int Counts[4] = {};
    for (int Height = 150; Height <= 210; ++Height)
        for (int Weight = 40; Weight <= 160; ++Weight)
            ++Counts[ClassifyIndex(CalcIndex(Height, Weight))];
    // The four counts add up to 7381, which is 61 heights times 121 weights.
    EXPECT_EQ(Counts[wcUnder], 1482);
    EXPECT_EQ(Counts[wcNormal], 1198);
    EXPECT_EQ(Counts[wcMildOver], 798);
    EXPECT_EQ(Counts[wcMarkedOver], 3903);
}

TEST(WeightClass, TablesByteForByte)
{
    EXPECT_EQ(ClassColors[wcUnder], 0x0000FFu);
    EXPECT_EQ(ClassColors[wcNormal], 0x008000u);
    EXPECT_EQ(ClassColors[wcMildOver], 0x00FFFFu);
    EXPECT_EQ(ClassColors[wcMarkedOver], 0x0000FFu);

    EXPECT_EQ(ClassNumberColor(wcUnder), 0xFFFFFFu);
    EXPECT_EQ(ClassNumberColor(wcNormal), 0xFFFFFFu);
    EXPECT_EQ(ClassNumberColor(wcMildOver), 0x000000u);
    EXPECT_EQ(ClassNumberColor(wcMarkedOver), 0xFFFFFFu);

    const std::string Expected[4] = {
        std::string("Alipaino!"),
        std::string("Normaali paino"),
        std::string("Liev") + char(0xE4) + " ylipaino",
        std::string("Huomattava ylipaino!"),
    };
    // The byte 0xE4 is one character in Windows-1252, so the third text has 14 bytes; in UTF-8 it
    // would have 15.
    const std::size_t Lengths[4] = {9, 14, 14, 20};
    for (int I = 0; I < 4; ++I)
    {
        SCOPED_TRACE("class " + std::to_string(I));
        EXPECT_EQ(std::string(ClassTexts[I]), Expected[I]);
        EXPECT_EQ(ClassTexts[I].size(), Lengths[I]);
    }
    // Where char is signed the byte reads as -28, so it is cast before the comparison with 0xE4.
    EXPECT_EQ(static_cast<unsigned char>(ClassTexts[wcMildOver][4]), 0xE4);
}

}    // namespace
