// Every text the window shows, byte for byte in Windows-1252, written out here by hand rather
// than taken from the form description: a word shortened in the description (and copied from
// it into the tests) must fail here.
#include "MainWindowFixture.h"

#include <iomanip>
#include <sstream>

namespace
{

// The bytes of a text as hex, so a missing or changed byte shows in the failure.
std::string Bytes(std::string_view Text)
{
    std::ostringstream Out;
    for (unsigned char C : Text)
        Out << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(C) << ' ';
    return Out.str();
}

struct TText
{
    const char* Where;
    std::string Expected;
    std::size_t Length;    // in bytes
};

void ExpectText(const TText& T, std::string_view Actual)
{
    SCOPED_TRACE(T.Where);
    EXPECT_EQ(T.Expected.size(), T.Length) << "the table itself";
    EXPECT_EQ(Bytes(Actual), Bytes(T.Expected));
}

TEST(WindowTexts, EveryCaptionAsBytes)
{
    TMainWindow W;
    const TText Texts[] = {
        {"title bar", "Painoindeksi", 12},
        {"taskbar", "Tuvelka", 7},
        {"LblIndex", "Aseta tavoiteltu painoindeksi ja lue ihannepaino ylt\xE4:", 54},
        {"LblBottomIndex", "20", 2},
        {"LblTopIndex", "25", 2},
        {"PnlControls", "", 0},
        {"LblHeight", "Pituus (cm)", 11},
        {"LblWeight", "Paino (kg)", 10},
        {"TxtHeight", "174", 3},
        {"TxtWeight", "72", 2},
    };
    const std::string Actual[] = {
        W.H.Display().WindowParams().Caption,
        W.H.Display().WindowParams().IconName,
        W.Form.LblIndex->Caption(),
        W.Form.LblBottomIndex->Caption(),
        W.Form.LblTopIndex->Caption(),
        W.Form.PnlControls->Caption(),
        W.Form.LblHeight->Caption(),
        W.Form.LblWeight->Caption(),
        W.Form.TxtHeight->Text(),
        W.Form.TxtWeight->Text(),
    };
    static_assert(std::size(Texts) == std::size(Actual));
    for (std::size_t I = 0; I < std::size(Texts); ++I)
        ExpectText(Texts[I], Actual[I]);
}

TEST(WindowTexts, EveryStatusTextAsBytesInTheTableAndInTheBar)
{
    struct TState
    {
        TText Text;
        TWeightClass Class;
        int Height, Weight;
    };
    const TState States[] = {
        {{"wcUnder", "Alipaino!", 9}, wcUnder, 182, 60},
        {{"wcNormal", "Normaali paino", 14}, wcNormal, 174, 72},
        {{"wcMildOver", "Liev\xE4 ylipaino", 14}, wcMildOver, 174, 80},
        {{"wcMarkedOver", "Huomattava ylipaino!", 20}, wcMarkedOver, 160, 96},
    };
    TMainWindow W;
    for (const TState& S : States)
    {
        ExpectText(S.Text, ClassTexts[S.Class]);
        W.StepTo(*W.Form.UpdHeight, S.Height);
        W.StepTo(*W.Form.UpdWeight, S.Weight);
        ExpectText(S.Text, W.Form.StatusBar->SimpleText());
    }
}

}    // namespace
