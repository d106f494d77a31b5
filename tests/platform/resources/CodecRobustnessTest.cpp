// The codecs read bytes from anywhere: thousands of damaged inputs must each give a decoded image
// or an EIconError, nothing else. Run under the sanitizer build, this also catches reads out of
// bounds that happen not to crash. The seed is fixed, so a failure repeats.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "SourceFile.h"
#include "platform/resources/IconFile.h"
#include "platform/resources/Xpm.h"

namespace {

std::string Mutate(std::string Input, std::mt19937& Random)
{
    std::uniform_int_distribution<int> Byte(0, 255);
    const int Edits = std::uniform_int_distribution<int>(1, 8)(Random);
    for (int E = 0; E < Edits; ++E)
    {
        const std::size_t Size = Input.size();
        const std::size_t At = Size == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, Size - 1)(Random);
        switch (std::uniform_int_distribution<int>(0, 5)(Random))
        {
        case 0:
            if (Size > 0)
                Input[At] = static_cast<char>(Byte(Random));
            break;
        case 1:
            if (Size > 0)
                Input[At] = static_cast<char>(Input[At] ^ (1 << std::uniform_int_distribution<int>(0, 7)(Random)));
            break;
        case 2:
            Input.insert(At, 1, static_cast<char>(Byte(Random)));
            break;
        case 3:
            if (Size > 0)
                Input.erase(At, std::uniform_int_distribution<std::size_t>(1, 16)(Random));
            break;
        case 4:
            Input.resize(At);
            break;
        case 5:    // a plausible field value: 0, 1, 0xFF, 0xFFFF... written over four bytes
            if (Size >= 4)
            {
                const char Values[] = {0, 1, 2, 16, 32, static_cast<char>(0x80), static_cast<char>(0xFF)};
                for (std::size_t I = 0; I < 4 && At + I < Size; ++I)
                    Input[At + I] = Values[std::uniform_int_distribution<int>(0, 6)(Random)];
            }
            break;
        }
    }
    return Input;
}

void ExpectWellFormed(const TIconImage& Image)
{
    ASSERT_GE(Image.Width, 1);
    ASSERT_GE(Image.Height, 1);
    ASSERT_EQ(Image.Pixels.size(), static_cast<std::size_t>(Image.Width) * static_cast<std::size_t>(Image.Height));
}

template <typename TDecode>
void Survive(const std::string& Seed, std::uint32_t RandomSeed, int Rounds, TDecode Decode)
{
    std::mt19937 Random(RandomSeed);
    int Accepted = 0;
    for (int Round = 0; Round < Rounds; ++Round)
    {
        std::string Input;
        if (Round % 10 == 9)    // now and then pure noise
        {
            Input.resize(std::uniform_int_distribution<std::size_t>(0, 2000)(Random));
            for (char& C : Input)
                C = static_cast<char>(Random());
        }
        else
            Input = Mutate(Seed, Random);
        try
        {
            Decode(Input);
            ++Accepted;
        }
        catch (const EIconError&)
        {
        }
        catch (const std::exception& Error)
        {
            FAIL() << "round " << Round << ": not an EIconError: " << Error.what();
        }
    }
    // Both outcomes must be reached, or the mutations are not testing the reader at all.
    EXPECT_GT(Accepted, 0);
    EXPECT_LT(Accepted, Rounds);
}

}

TEST(CodecRobustness, DecodeIcoSurvivesDamagedFiles)
{
    const std::string Seed = EncodeIco({DecodeXpm(ReadSourceFile("src/app/icons/MainIcon32.xpm")),
                                        DecodeXpm(ReadSourceFile("src/app/icons/MainIcon16.xpm"))});
    Survive(Seed, 20261220, 4000, [](const std::string& Input) {
        for (const TIconImage& Image : DecodeIco(Input))
            ExpectWellFormed(Image);
    });
}

TEST(CodecRobustness, DecodeXpmSurvivesDamagedText)
{
    for (const char* File : {"src/app/icons/MainIcon16.xpm", "src/app/icons/MainIcon32.xpm"})
    {
        SCOPED_TRACE(File);
        Survive(ReadSourceFile(File), 1035, 3000, [](const std::string& Input) { ExpectWellFormed(DecodeXpm(Input)); });
    }
}
