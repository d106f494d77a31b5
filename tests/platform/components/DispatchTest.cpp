// Input dispatch: the mouse held by the control it was pressed on, keys to the focused control,
// presses on a disabled control going nowhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/components/ClassRegistry.h"
#include "support/Harness.h"

namespace
{
// A control that writes down each input it receives, in its own coordinates, so a test can compare
// which control got what and in which order. It is a tab stop, so it can take the focus from the
// keyboard.
class TMouseProbe : public TCustomControl
{
public:
    explicit TMouseProbe(TComponent* Owner) : TCustomControl(Owner) { SetTabStop(true); }
    std::string ClassName() const override { return "TMouseProbe"; }

    std::vector<std::string> Log;

    void MouseDown(TMouseButton, TShiftState Shift, int X, int Y) override
    {
        // Capture is asked for inside the handler, so "captured" in the log shows the mouse was
        // already held when the press was delivered.
        Log.push_back("down " + std::to_string(X) + "," + std::to_string(Y) + ((Shift & ssDouble) ? " double" : "") +
                      (MouseCapture() ? " captured" : ""));
    }
    void MouseMove(TShiftState, int X, int Y) override { Log.push_back("move " + std::to_string(X) + "," + std::to_string(Y)); }
    void MouseUp(TMouseButton, TShiftState, int X, int Y) override
    {
        Log.push_back("up " + std::to_string(X) + "," + std::to_string(Y));
    }
    void KeyDown(std::uint16_t& Key, TShiftState) override { Log.push_back("key " + std::to_string(Key)); }
    void KeyPress(char& Key) override { Log.push_back(std::string("char ") + Key); }
};

constexpr const char* Twins = R"(object F: TForm
  ClientWidth = 200
  ClientHeight = 100
  object PrbLeft: TMouseProbe
    Left = 10
    Top = 10
    Width = 50
    Height = 50
  end
  object PrbRight: TMouseProbe
    Left = 100
    Top = 10
    Width = 50
    Height = 50
  end
end
)";

void RegisterMouseProbe()
{
    // The registry outlives a single test and every test here calls this function, so the flag
    // keeps the class from being registered twice. The call must precede LoadForm, which creates
    // the probes by class name.
    static bool Done = false;
    if (!Done)
        ClassRegistry().Register<TMouseProbe>("TMouseProbe", "TCustomControl");
    Done = true;
}
}    // namespace

TEST(DispatchTest, ThePressedControlHoldsTheMouseUntilRelease)
{
    RegisterMouseProbe();
    THarness H;
    H.LoadForm(Twins);
    auto& Left = H.Find<TMouseProbe>("PrbLeft");
    auto& Right = H.Find<TMouseProbe>("PrbRight");
    H.Show();
    H.MouseDown({20, 20});
    H.MouseMove({120, 30});    // over the other control
    H.MouseUp({120, 30});
    H.MouseMove({121, 31});
    // Window points less PrbLeft's origin of 10,10: the move to 120,30 becomes 110,20, outside its
    // 50 pixel width yet still delivered to it. After the release, 121,31 goes to PrbRight, at
    // 100,10, as 21,21.
    EXPECT_EQ(Left.Log, (std::vector<std::string>{"down 10,10 captured", "move 110,20", "up 110,20"}));
    EXPECT_EQ(Right.Log, (std::vector<std::string>{"move 21,21"}));
    EXPECT_EQ(H.Focused(), &Left);

    H.DoubleClick({30, 30});
    // The last entry is the release, so the second press is the one before it.
    EXPECT_EQ(Left.Log.at(Left.Log.size() - 2), "down 20,20 double captured");
}

TEST(DispatchTest, KeysAndTypedTextGoToTheFocusedControl)
{
    RegisterMouseProbe();
    THarness H;
    H.LoadForm(Twins);
    auto& Left = H.Find<TMouseProbe>("PrbLeft");
    auto& Right = H.Find<TMouseProbe>("PrbRight");
    H.Show();
    H.Type("a");
    H.Press(vkTab);
    H.Press(vkUp);
    // Typing a letter gives two entries: the key code of 'A', 65, then the character itself.
    EXPECT_EQ(Left.Log, (std::vector<std::string>{"key 65", "char a"}));
    EXPECT_EQ(Right.Log, (std::vector<std::string>{"key 38"})) << "Tab itself is the form's";
}

TEST(DispatchTest, APressOnADisabledControlGoesNowhere)
{
    RegisterMouseProbe();
    THarness H;
    H.LoadForm(Twins);
    auto& Right = H.Find<TMouseProbe>("PrbRight");
    Right.SetEnabled(false);
    H.Show();
    H.Click(THarness::CenterOf(Right));
    EXPECT_TRUE(Right.Log.empty());
    // The focus stays where showing the form put it, on the first tab stop.
    EXPECT_EQ(H.Focused(), &H.Find<TMouseProbe>("PrbLeft"));
}
