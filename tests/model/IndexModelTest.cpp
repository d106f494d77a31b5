/*
 * Checks the index and ideal weight calculations against worked values, exact integer arithmetic
 * and fixed totals, and checks the software versions against the plain ones. Inputs whose exact
 * result ends in a half get their own test, because there the outcome depends on how the factor
 * and the intermediate steps round. The last test switches the process-wide floating-point mode
 * and puts it back, so later code in the same process finds the mode it had before.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>

#include "model/IndexModel.h"
#include "platform/runtime/FloatingPoint.h"

namespace
{

// Both ends are included, giving 61 heights and 121 weights, or 7381 pairs. The half counts and
// the totals below hold for exactly these ranges.
constexpr int MinHeight = 150, MaxHeight = 210, MinWeight = 40, MaxWeight = 160;

// Labels a failing input; the second number is a weight in some tests and a target index in
// others.
std::string Row(int Height, int Second) { return std::to_string(Height) + " cm, " + std::to_string(Second); }

TEST(IndexModel, FactorIsTheExtendedValueNearestToOneHundredth)
{
#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
    const long double Factor = 0.01L;
    // The x87 format has ten bytes of value, while a long double takes up 12 or 16 in memory. The
    // rest is padding with no defined content, so it must stay out of the comparison.
    unsigned char Bytes[10];
    std::memcpy(Bytes, &Factor, sizeof Bytes);
    const unsigned char Expected[10] = {0x0A, 0xD7, 0xA3, 0x70, 0x3D, 0x0A, 0xD7, 0xA3, 0xF8, 0x3F};
    for (int I = 0; I < 10; ++I)
        EXPECT_EQ(Bytes[I], Expected[I]) << "byte " << I;
#else
    GTEST_SKIP() << "long double is not the x87 format here; the software path carries the factor";
#endif
}

// The index is weight * 10000 / height², rounded: 174 cm and 72 kg give 720000 / 30276 = 23.78, so
// 24. The list includes the corners of the range, 150 with 160 and 210 with 40.
TEST(IndexModel, WorkedExamplesOfTheIndex)
{
    struct
    {
        int Height, Weight, Index;
    } const Cases[] = {
        {174, 72, 24}, {150, 160, 71}, {150, 159, 71}, {210, 40, 9}, {206, 40, 9}, {207, 40, 9}, {208, 40, 9},
        {209, 40, 9},  {208, 41, 9},   {209, 41, 9},   {210, 41, 9}, {174, 60, 20}, {174, 91, 30},
    };
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(Row(C.Height, C.Weight));
        EXPECT_EQ(CalcIndex(C.Height, C.Weight), C.Index);
        EXPECT_EQ(CalcIndexSoft(C.Height, C.Weight), C.Index);
    }
}

// The ideal weight is height² * target / 10000, rounded: 174 cm and target 20 give 605520 / 10000
// = 60.55, so 61.
TEST(IndexModel, WorkedExamplesOfTheIdealWeight)
{
    struct
    {
        int Height, Target, Weight;
    } const Cases[] = {
        {174, 20, 61}, {174, 21, 64}, {174, 22, 67}, {174, 23, 70}, {174, 24, 73},
        {174, 25, 76}, {150, 20, 45}, {210, 25, 110}, {150, 22, 50}, {175, 24, 74},
    };
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(Row(C.Height, C.Target));
        EXPECT_EQ(CalcIdealWeight(C.Height, C.Target), C.Weight);
        EXPECT_EQ(CalcIdealWeightSoft(C.Height, C.Target), C.Weight);
    }
}

// The inputs whose exact value is a half, with the result the sequence gives.
TEST(IndexModel, ExactHalvesFollowTheSequence)
{
    // At 200 cm the index is exactly weight / 4, so each weight that leaves 2 when divided by 4
    // lands on a half. From 42 to 158 that makes 30 inputs.
    for (int Weight = 42; Weight <= 158; Weight += 4)
    {
        SCOPED_TRACE(Row(200, Weight));
        const int Twice = Weight / 2;             // q = Weight / 4 = (Twice) / 2 exactly
        // Picks the even neighbour of the half. Weight 42 is 10.5: Twice is 21, 21 / 2 gives 10,
        // which is even and stays. Weight 46 is 11.5: 23 / 2 gives 11, which is odd, so 12.
        const int Even = (Twice / 2) % 2 == 0 ? Twice / 2 : Twice / 2 + 1;
        EXPECT_EQ(CalcIndex(200, Weight), Even);
        EXPECT_EQ(CalcIndexSoft(200, Weight), Even);
    }
    // Spot values from the table, written out, so the rule above cannot hide a slip.
    EXPECT_EQ(CalcIndex(200, 42), 10);
    EXPECT_EQ(CalcIndex(200, 50), 12);
    EXPECT_EQ(CalcIndex(200, 78), 20);
    EXPECT_EQ(CalcIndex(200, 82), 20);
    EXPECT_EQ(CalcIndex(200, 102), 26);
    EXPECT_EQ(CalcIndex(200, 118), 30);
    EXPECT_EQ(CalcIndex(200, 154), 38);
    EXPECT_EQ(CalcIndex(200, 158), 40);
    // The factor lies below 0.01, so these land just above their halves.
    EXPECT_EQ(CalcIndex(160, 96), 38);
    EXPECT_EQ(CalcIndexSoft(160, 96), 38);
    // The exact value is 62.5, which rounding to even would turn into 62. The expected 63 is what
    // tells this input from the 200 cm rule; 37.5 above gives 38 either way.
    EXPECT_EQ(CalcIndex(160, 160), 63);
    EXPECT_EQ(CalcIndexSoft(160, 160), 63);
    EXPECT_EQ(CalcIdealWeight(150, 22), 50);
    EXPECT_EQ(CalcIdealWeight(175, 24), 74);
}

// Away from the halves every careful computation agrees with exact rational rounding; there
// must be exactly the 34 halves listed, and nothing else may differ from exact rounding.
TEST(IndexModel, EveryInputAgreesWithExactArithmeticAwayFromTheHalves)
{
    int IndexHalves = 0;
    for (int Height = MinHeight; Height <= MaxHeight; ++Height)
        for (int Weight = MinWeight; Weight <= MaxWeight; ++Weight)
        {
            const long long Numerator = 10000LL * Weight, Denominator = 1LL * Height * Height;
            const long long Floor = Numerator / Denominator;
            // Comparing twice the remainder with the denominator finds a half without any floating
            // point. For 174 and 72 the floor is 23 and the remainder 23652; doubled it is 47304,
            // above 30276, so the nearest is 24.
            const long long Twice = 2 * (Numerator - Floor * Denominator);    // 2 * fraction * Denominator
            if (Twice == Denominator)
            {
                ++IndexHalves;
                EXPECT_TRUE(Height == 200 || (Height == 160 && (Weight == 96 || Weight == 160))) << Row(Height, Weight);
                continue;
            }
            const long long Nearest = Twice > Denominator ? Floor + 1 : Floor;
            ASSERT_EQ(CalcIndex(Height, Weight), Nearest) << Row(Height, Weight);
        }
    // 30 halves at 200 cm and two at 160 cm. A failed ASSERT above leaves the test before this
    // line.
    EXPECT_EQ(IndexHalves, 32);

    int WeightHalves = 0;
    for (int Height = MinHeight; Height <= MaxHeight; ++Height)
        for (int Target = 20; Target <= 25; ++Target)
        {
            const long long Numerator = 1LL * Height * Height * Target;    // ideal weight * 10000
            const long long Floor = Numerator / 10000, Rest = Numerator % 10000;
            if (Rest == 5000)
            {
                // Counted but not compared: 150 with 22 (49.5) and 175 with 24 (73.5) have their
                // results fixed in ExactHalvesFollowTheSequence.
                ++WeightHalves;
                continue;
            }
            ASSERT_EQ(CalcIdealWeight(Height, Target), Rest > 5000 ? Floor + 1 : Floor) << Row(Height, Target);
        }
    EXPECT_EQ(WeightHalves, 2);
}

// The totals catch a change in a single result anywhere in the range, though two opposite changes
// could cancel out.
TEST(IndexModel, SumsOverTheWholeRange)
{
    long Indices = 0, Weights = 0;
    for (int Height = MinHeight; Height <= MaxHeight; ++Height)
    {
        for (int Weight = MinWeight; Weight <= MaxWeight; ++Weight)
            Indices += CalcIndex(Height, Weight);
        for (int Target = 20; Target <= 25; ++Target)
        {
            const int Ideal = CalcIdealWeight(Height, Target);
            EXPECT_GE(Ideal, 45);
            EXPECT_LE(Ideal, 110);
            EXPECT_EQ(ClassifyIndex(CalcIndex(Height, Ideal)), wcNormal) << Row(Height, Target);
            // Rounding the ideal weight moves it by at most half a kilogram, which at 150 cm
            // shifts the index by 0.5 / 2.25 = 0.22. That is less than a half, so the index rounds
            // back to the target: 150 with 22 gives 50 kg, and 50 / 2.25 = 22.2.
            EXPECT_EQ(CalcIndex(Height, Ideal), Target) << Row(Height, Target);
            Weights += Ideal;
        }
    }
    EXPECT_EQ(Indices, 234533);
    EXPECT_EQ(Weights, 26933);
}

// The software path must give the hardware's bits wherever both exist, far beyond the window's
// ranges so that a rounding slip cannot hide.
TEST(IndexModel, SoftwarePathMatchesHardwareOnAWideBand)
{
    // Starts at 1 because the index divides by the squared height.
    for (int Height = 1; Height <= 1000; ++Height)
    {
        for (int Weight = 1; Weight <= 1000; ++Weight)
            ASSERT_EQ(CalcIndexSoft(Height, Weight), CalcIndex(Height, Weight)) << Row(Height, Weight);
        for (int Target = 1; Target <= 100; ++Target)
            ASSERT_EQ(CalcIdealWeightSoft(Height, Target), CalcIdealWeight(Height, Target)) << Row(Height, Target);
    }
}

// Both hashes take the indices first and then the ideal weights; since each step multiplies by 31,
// a different order would give a different hash. Loaded is built entirely in the start-up mode,
// Default before the switch and after the restore.
TEST(IndexModel, StartUpFloatingPointModeGivesTheSameResults)
{
    unsigned long Default = 0, Loaded = 0;    // hashes: wrap around freely
    for (int Height = MinHeight; Height <= MaxHeight; ++Height)
        for (int Weight = MinWeight; Weight <= MaxWeight; ++Weight)
            Default = Default * 31 + CalcIndex(Height, Weight);
    // Has to be read before InitFloatingPoint changes the mode, as it is the only record of what
    // to restore.
    const std::uint16_t Saved = FpuControlWord();
    InitFloatingPoint();
#if defined(__x86_64__) || defined(__i386__)
    // Bit 6 is reserved and reads back as 1 on current processors.
    EXPECT_EQ(FpuControlWord() & ~0x40, 0x1332);
#endif
    for (int Height = MinHeight; Height <= MaxHeight; ++Height)
        for (int Weight = MinWeight; Weight <= MaxWeight; ++Weight)
            Loaded = Loaded * 31 + CalcIndex(Height, Weight);
    for (int Height = MinHeight; Height <= MaxHeight; ++Height)
        for (int Target = 20; Target <= 25; ++Target)
            Loaded = Loaded * 31 + CalcIdealWeight(Height, Target);
    // Restores the mode before the second half of Default is computed. The check of the control
    // word above is an EXPECT for this reason too: an ASSERT would return early and leave the
    // changed mode to the tests that follow.
    InitFloatingPoint(Saved);
    for (int Height = MinHeight; Height <= MaxHeight; ++Height)
        for (int Target = 20; Target <= 25; ++Target)
            Default = Default * 31 + CalcIdealWeight(Height, Target);
    EXPECT_EQ(Loaded, Default);
}

}    // namespace
