// Random input of every kind the window knows, with the invariants checked after every event:
// the edits show their up-downs' positions, the positions stay in range, the gauge's fill is the
// class colour of the index and the status bar its class text; and every so often what the
// window shows (painted piece by piece) equals a full repaint, byte for byte. Deterministic for a
// seed; a failure names the seed and the event.
#include "MainWindowFixture.h"

#include <cstdlib>
#include <random>

namespace
{

class TStorm
{
public:
    TStorm(unsigned Seed) : FRandom(Seed) {}

    // Sends one random action and describes it.
    std::string Step(TMainWindow& W)
    {
        THarness& H = W.H;
        const TPoint Point = RandomPoint(W);
        switch (Pick(16))
        {
        case 0:
            H.MouseMove(Point);
            return "move to " + Text(Point);
        case 1:
            H.Click(Point);
            return "click at " + Text(Point);
        case 2: {
            const int Ms = Pick(2500);
            H.Hold(Point, Ms);
            return "hold at " + Text(Point) + " for " + std::to_string(Ms) + " ms";
        }
        case 3: {
            const TPoint To = RandomPoint(W);
            H.Drag(Point, To, 1 + Pick(12));
            return "drag from " + Text(Point) + " to " + Text(To);
        }
        case 4:
            if (!FButtonDown)
                H.MouseDown(Point, Pick(6) == 0 ? mbRight : mbLeft);
            else
                H.MouseUp(Point);
            FButtonDown = !FButtonDown;
            return std::string(FButtonDown ? "press" : "release") + " at " + Text(Point);
        case 5:
            H.Advance(Pick(1500));
            return "time passes";
        case 6:
        case 7:
        case 8: {
            static const std::uint16_t Keys[] = {vkTab, vkUp, vkDown, vkLeft, vkRight, vkPrior, vkNext,
                                                 vkHome, vkEnd, vkBack, vkDelete, vkInsert, 'C', 'V', 'X', 'A', '7', vkSpace, vkReturn, vkEscape,
                                                 vkApps, vkF10};
            const std::uint16_t Key = Keys[Pick(std::size(Keys))];
            const TShiftState Shift = Pick(4) == 0 ? ssShift : (Pick(5) == 0 ? ssCtrl : 0);
            H.Press(Key, Shift, Pick(5) == 0 ? Pick(6) : 0);
            return "key " + std::to_string(Key) + " shift " + std::to_string(Shift);
        }
        case 9:
            H.Type(std::string(1, static_cast<char>('0' + Pick(10))));
            return "typing";
        case 10:
            if (Pick(2) == 0)
                H.FocusOut();
            else
                H.FocusIn();
            return "focus change";
        case 11:
            H.Minimize();
            H.Restore();
            return "minimise and restore";
        case 12: {
            const TRect R = RandomRect(W);
            H.Expose(R);
            return "expose " + Text({R.Left, R.Top}) + " - " + Text({R.Right, R.Bottom});
        }
        case 13:
            H.MouseDown(Point, mbRight);
            H.MouseUp(Point, mbRight);
            return "right click at " + Text(Point);
        case 14:
            // The release of a button held from case 4 will not come now.
            H.Display().LosePointer();
            H.Process();
            FButtonDown = false;
            return "pointer lost";
        default:
            H.Wheel(Point, Pick(2) == 0 ? 1 : -1);
            return "wheel at " + Text(Point);
        }
    }

private:
    int Pick(std::size_t Count) { return static_cast<int>(FRandom() % Count); }
    TPoint RandomPoint(TMainWindow& W)
    {
        // Mostly over the controls that react, sometimes anywhere (and a little outside).
        static const char* const Targets[] = {"UpdHeight", "UpdWeight", "TrkIndex", "TxtHeight", "TxtWeight"};
        if (Pick(3) != 0)
        {
            const TRect R = W.H.Find<TControl>(Targets[Pick(std::size(Targets))]).WindowRect();
            return {R.Left + Pick(static_cast<std::size_t>(R.Width())), R.Top + Pick(static_cast<std::size_t>(R.Height()))};
        }
        return {Pick(310) - 10, Pick(250) - 10};
    }
    TRect RandomRect(TMainWindow& W)
    {
        const int Width = W.Form.ClientWidth(), Height = W.Form.ClientHeight();
        const int Left = Pick(static_cast<std::size_t>(Width)), Top = Pick(static_cast<std::size_t>(Height));
        return {Left, Top, Left + 1 + Pick(static_cast<std::size_t>(Width - Left)), Top + 1 + Pick(static_cast<std::size_t>(Height - Top))};
    }
    static std::string Text(TPoint P) { return std::to_string(P.X) + ", " + std::to_string(P.Y); }

    std::mt19937 FRandom;
    bool FButtonDown = false;
};

// "" when every invariant holds, else what broke.
std::string CheckInvariants(TMainWindow& W)
{
    TUpDown& UpdHeight = *W.Form.UpdHeight;
    TUpDown& UpdWeight = *W.Form.UpdWeight;
    const int Height = UpdHeight.ControlPosition(), Weight = UpdWeight.ControlPosition();
    if (Height < 150 || Height > 210 || Weight < 40 || Weight > 160)
        return "position out of range: " + std::to_string(Height) + " cm, " + std::to_string(Weight) + " kg";
    if (UpdHeight.LastKnownPosition() != Height || UpdWeight.LastKnownPosition() != Weight)
        return "last known position differs from the control's";
    if (W.Form.TxtHeight->Text() != std::to_string(Height) || W.Form.TxtWeight->Text() != std::to_string(Weight))
        return "an edit does not show its position";
    const int Target = W.Form.TrkIndex->Position();
    if (Target < 20 || Target > 25)
        return "slider out of range";
    const TWeightClass Class = ClassifyIndex(CalcIndex(static_cast<std::int16_t>(Height), static_cast<std::int16_t>(Weight)));
    if (W.GaugeCentre() != ClassColors[Class])
        return "gauge fill is not the class colour";
    if (W.H.StatusText() != ClassTexts[Class])
        return "status text is not the class text";
    return "";
}

// The frame built piece by piece equals the whole window painted afresh.
std::string CheckFullRepaint(TMainWindow& W)
{
    const TSurface Shown = W.H.Display().Presented();
    W.Form.PaintRect(W.Form.ClientRect());
    const TSurface& Full = W.Form.Surface();
    for (int Y = 0; Y < Full.Height(); ++Y)
        for (int X = 0; X < Full.Width(); ++X)
            if (Shown.Pixel(X, Y) != Full.Pixel(X, Y))
                return "incremental frame differs from a full repaint at " + std::to_string(X) + ", " + std::to_string(Y);
    return "";
}

int FromEnvironment(const char* Name, int Default)
{
    const char* Value = std::getenv(Name);
    return Value != nullptr && *Value != '\0' ? std::atoi(Value) : Default;
}

// 200 seeds of 5,000 events: a million events in all; TUVELKA_STORM_SEEDS and
// TUVELKA_STORM_EVENTS change the amount.
TEST(EventStorm, InvariantsHoldAfterEveryEvent)
{
    const int Seeds = FromEnvironment("TUVELKA_STORM_SEEDS", 200);
    const int Events = FromEnvironment("TUVELKA_STORM_EVENTS", 5000);
    long Checked = 0;
    for (int Seed = 1; Seed <= Seeds; ++Seed)
    {
        TMainWindow W;
        TStorm Storm(static_cast<unsigned>(Seed));
        for (int Event = 1; Event <= Events; ++Event)
        {
            const std::string Action = Storm.Step(W);
            std::string Broken = CheckInvariants(W);
            if (Broken.empty() && Event % 100 == 0)
                Broken = CheckFullRepaint(W);
            ASSERT_EQ(Broken, "") << "seed " << Seed << ", event " << Event << ": " << Action;
            ++Checked;
        }
        ASSERT_TRUE(W.H.Display().MessageBoxes().empty()) << "seed " << Seed << ": an error escaped a handler";
    }
    RecordProperty("events", static_cast<int>(Checked));
    std::printf("event storm: %ld events checked over %d seeds\n", Checked, Seeds);
}

}    // namespace
