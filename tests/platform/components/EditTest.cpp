// The edit: read-only means no key changes the text while selecting and copying still work;
// AutoSelect on keyboard focus only; selection by mouse and keys owns PRIMARY; the caret
// blinks only for a while.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/FontBackend.h"
#include "platform/components/Edit.h"
#include "support/Harness.h"

namespace
{
// TxtValue's stored height is not what its font gives: AutoSize decides.
constexpr const char* EditForm = R"(object EditTestForm: TEditTestForm
  ClientWidth = 200
  ClientHeight = 100
  Font.Name = 'Liberation Sans'
  Font.Height = -11
  PixelsPerInch = 96
  TextHeight = 13
  object TxtValue: TEdit
    Left = 16
    Top = 16
    Width = 73
    Height = 30
    TabOrder = 0
    Text = '12 345'
    ReadOnly = True
    OnChange = TxtChange
  end
  object TxtOther: TEdit
    Left = 16
    Top = 60
    Width = 73
    Height = 21
    TabOrder = 1
    Text = '123'
    OnChange = TxtChange
  end
end
)";

class TEditTestForm : public TForm
{
public:
    explicit TEditTestForm(TComponent* Owner) : TForm(Owner) { ReadForm(*this, EditForm, "Edit.dfm"); }

    TEdit* TxtValue = nullptr;
    TEdit* TxtOther = nullptr;
    int Changes = 0;

    void TxtChange(TObject*) { ++Changes; }

    static void DeclarePublished(TPublishedTable<TEditTestForm>& Table)
    {
        Table.SetClassName("TEditTestForm");
        Table.Field("TxtValue", &TEditTestForm::TxtValue);
        Table.Field("TxtOther", &TEditTestForm::TxtOther);
        Table.Handler("TxtChange", &TEditTestForm::TxtChange);
    }
};

class EditTest : public ::testing::Test
{
protected:
    EditTest() : Form(H.CreateForm<TEditTestForm>()) { H.Show(); }

    // A window point on the boundary before character Index of an edit's text.
    TPoint AtCharacter(const TEdit& Edit, int Index) const
    {
        int X = Edit.TextLeft() + CharacterOffset(*Edit.Font().Face(), Edit.Text(), Index);
        return THarness::PointOf(Edit, X, Edit.Height() / 2);
    }

    THarness H;
    TEditTestForm& Form;
};

// The keys that would change a text, as the window system delivers them (key and typed text).
struct TEditingInput
{
    const char* Name;
    std::uint16_t Key;
    TShiftState Shift;
    const char* Typed;
    const char* WritableResult;    // what the same input does to a writable "123", all selected
    const char* Clipboard;         // what it leaves on the clipboard there
};

const TEditingInput EditingInputs[] = {
    {"typing", '9', 0, "9", "9", ""},
    {"Backspace", vkBack, 0, "\b", "", ""},
    {"Delete", vkDelete, 0, "\x7f", "", ""},
    {"Ctrl+X", 'X', ssCtrl, "\x18", "", "123"},
    {"Shift+Delete", vkDelete, ssShift, "\x7f", "", "123"},
    // The display offers no clipboard to read, so pasting changes no edit.
    {"Ctrl+V", 'V', ssCtrl, "\x16", "123", ""},
    {"Shift+Insert", vkInsert, ssShift, "", "123", ""},
};

TEST(EditSelectionModel, FindsTheWordADoubleClickSelects)
{
    struct TCase
    {
        const char* Text;
        int Index;
        int Start;
        int End;
    };
    const TCase Cases[] = {
        {"12 345", 0, 0, 2},   {"12 345", 4, 3, 6},       {"12 345", 6, 3, 6},  {"12 345", 2, 2, 3},
        {"ab,cd", 2, 2, 3},    {"p\xE4iv\xE4 x", 1, 0, 5}, {"", 0, 0, 0},
    };
    for (const TCase& C : Cases)
    {
        SCOPED_TRACE(testing::Message() << C.Text << " @" << C.Index);
        int Start = -1;
        int End = -1;
        FindWord(C.Text, C.Index, Start, End);
        EXPECT_EQ(Start, C.Start);
        EXPECT_EQ(End, C.End);
    }
}

TEST_F(EditTest, HeightFollowsTheFontNotTheStoredValue)
{
    EXPECT_EQ(Form.TxtValue->Height(), Form.TxtValue->Font().Face()->Metrics().Height + 8);
    EXPECT_EQ(Form.TxtValue->Height(), GdiFonts ? 20 : 21);
}

TEST_F(EditTest, AutoSelectsOnKeyboardFocusButNotOnAClick)
{
    // Activation gave the first tab stop the focus, with its text selected.
    ASSERT_EQ(H.Focused(), Form.TxtValue);
    EXPECT_EQ(Form.TxtValue->SelText(), "12 345");

    H.Click(AtCharacter(*Form.TxtOther, 1));
    EXPECT_EQ(H.Focused(), Form.TxtOther);
    EXPECT_EQ(Form.TxtOther->SelLength(), 0);
    EXPECT_EQ(Form.TxtOther->SelStart(), 1);

    H.Press(vkTab);
    EXPECT_EQ(H.Focused(), Form.TxtValue);
    EXPECT_EQ(Form.TxtValue->SelText(), "12 345");
    H.Press(vkTab, ssShift);
    EXPECT_EQ(Form.TxtOther->SelText(), "123");

    // Without AutoSelect the edit keeps the selection it had.
    Form.TxtOther->SetAutoSelect(false);
    Form.TxtOther->SetSelection(1, 0);
    H.Press(vkTab);
    H.Press(vkTab);
    EXPECT_EQ(H.Focused(), Form.TxtOther);
    EXPECT_EQ(Form.TxtOther->SelLength(), 0);
    EXPECT_EQ(Form.TxtOther->SelStart(), 1);
}

TEST_F(EditTest, AReadOnlyEditChangesOnNoKey)
{
    for (const TEditingInput& I : EditingInputs)
    {
        SCOPED_TRACE(I.Name);
        for (bool AllSelected : {true, false})
        {
            Form.TxtValue->SetFocus();
            if (AllSelected)
                Form.TxtValue->SelectAll();
            else
                Form.TxtValue->SetSelection(3, 0);
            H.KeyDown(I.Key, I.Shift, false, I.Typed);
            H.KeyUp(I.Key, I.Shift);
            EXPECT_EQ(Form.TxtValue->Text(), "12 345");
        }
    }
    EXPECT_EQ(Form.Changes, 0);
    EXPECT_EQ(H.ClipboardText(), "");
}

TEST_F(EditTest, TheSameKeysEditAWritableEdit)
{
    // Shows the inputs above reach an edit at all: on a writable one they do their work.
    for (const TEditingInput& I : EditingInputs)
    {
        SCOPED_TRACE(I.Name);
        Form.TxtOther->SetText("123");
        Form.TxtOther->SetFocus();
        Form.TxtOther->SelectAll();
        H.Display().SetClipboardText(ckClipboard, "", 0);
        H.KeyDown(I.Key, I.Shift, false, I.Typed);
        H.KeyUp(I.Key, I.Shift);
        EXPECT_EQ(Form.TxtOther->Text(), I.WritableResult);
        EXPECT_EQ(H.ClipboardText(), I.Clipboard);
    }
}

TEST_F(EditTest, CopiesTheSelectionWithTheEventsTime)
{
    struct TCase
    {
        const char* Name;
        std::uint16_t Key;
    };
    for (const TCase& C : {TCase{"Ctrl+C", 'C'}, TCase{"Ctrl+Insert", vkInsert}})
    {
        SCOPED_TRACE(C.Name);
        H.Display().SetClipboardText(ckClipboard, "", 0);
        H.Advance(1000);
        Form.TxtValue->SetFocus();
        Form.TxtValue->SetSelection(3, 3);
        H.Press(C.Key, ssCtrl);
        EXPECT_EQ(H.ClipboardText(), "345");
        EXPECT_EQ(H.Display().SelectionTime(ckClipboard), static_cast<std::uint32_t>(H.Display().NowMs()));
        EXPECT_EQ(Form.TxtValue->Text(), "12 345");
    }
    // Nothing selected: nothing copied.
    H.Display().SetClipboardText(ckClipboard, "kept", 0);
    Form.TxtValue->SetSelection(2, 0);
    H.Press('C', ssCtrl);
    EXPECT_EQ(H.ClipboardText(), "kept");
}

TEST_F(EditTest, SelectingByKeysMovesTheCaretAndExtendsWithShift)
{
    struct TCase
    {
        const char* Name;
        std::vector<std::pair<std::uint16_t, TShiftState>> Keys;
        int SelStart;
        int SelLength;
    };
    const TCase Cases[] = {
        {"Home", {{vkHome, 0}}, 0, 0},
        {"End", {{vkEnd, 0}}, 6, 0},
        {"Right twice", {{vkHome, 0}, {vkRight, 0}, {vkRight, 0}}, 2, 0},
        {"Shift+Right twice", {{vkHome, 0}, {vkRight, ssShift}, {vkRight, ssShift}}, 0, 2},
        {"Shift+End from 1", {{vkHome, 0}, {vkRight, 0}, {vkEnd, ssShift}}, 1, 5},
        {"Shift+Home from the end", {{vkEnd, 0}, {vkHome, ssShift}}, 0, 6},
        {"Left collapses a selection to its start", {{vkEnd, 0}, {vkLeft, ssShift}, {vkLeft, ssShift}, {vkLeft, 0}}, 4, 0},
        {"Left stops at the start", {{vkHome, 0}, {vkLeft, 0}}, 0, 0},
        {"Ctrl+Right to the next word", {{vkHome, 0}, {vkRight, ssCtrl}}, 3, 0},
        {"Ctrl+A", {{vkHome, 0}, {'A', ssCtrl}}, 0, 6},
    };
    Form.TxtValue->SetFocus();
    for (const TCase& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        for (const auto& [Key, Shift] : C.Keys)
            H.Press(Key, Shift);
        EXPECT_EQ(Form.TxtValue->SelStart(), C.SelStart);
        EXPECT_EQ(Form.TxtValue->SelLength(), C.SelLength);
    }
}

TEST_F(EditTest, AUserSelectionOwnsPrimaryUntilAnotherProgramTakesIt)
{
    TEdit& E = *Form.TxtValue;
    H.Drag(AtCharacter(E, 0), AtCharacter(E, 2), 4);
    EXPECT_EQ(E.SelText(), "12");
    EXPECT_TRUE(H.Display().OwnsSelection(ckPrimary));
    EXPECT_EQ(H.ClipboardText(ckPrimary), "12");

    H.DoubleClick(AtCharacter(E, 4));
    EXPECT_EQ(E.SelText(), "345");
    EXPECT_EQ(H.ClipboardText(ckPrimary), "345");

    // The selection is drawn in the highlight colours while the edit has the focus.
    TPoint Selected = THarness::PointOf(E, E.TextLeft() + CharacterOffset(*E.Font().Face(), E.Text(), 3), TEdit::TextTop);
    EXPECT_EQ(H.Pixel(Selected), ColorToRGB(clHighlight));

    TInputEvent Lost;
    Lost.Kind = ekSelectionLost;
    H.Display().Post(Lost);
    H.Process();
    EXPECT_EQ(E.SelLength(), 0);    // as desktop text fields do, the highlight goes with it
    EXPECT_EQ(H.Pixel(Selected), ColorToRGB(clWindow));
}

TEST_F(EditTest, SelectingAllOnTabDoesNotClaimPrimary)
{
    H.Press(vkTab);
    H.Press(vkTab);
    EXPECT_EQ(Form.TxtValue->SelLength(), 6);
    EXPECT_FALSE(H.Display().OwnsSelection(ckPrimary));
}

TEST_F(EditTest, TheSelectionIsHiddenWithoutTheFocusAndTheBorderIsSunken)
{
    TEdit& E = *Form.TxtValue;
    TPoint Text = THarness::PointOf(E, E.TextLeft(), TEdit::TextTop);
    EXPECT_EQ(H.Pixel(Text), ColorToRGB(clHighlight));
    Form.TxtOther->SetFocus();
    H.Process();
    EXPECT_EQ(H.Pixel(Text), ColorToRGB(clWindow));
    EXPECT_EQ(E.SelLength(), 6);    // kept, only not shown

    EXPECT_EQ(H.Pixel(THarness::PointOf(E, 0, 0)), ColorToRGB(clBtnShadow));
    EXPECT_EQ(H.Pixel(THarness::PointOf(E, 1, 1)), ColorToRGB(cl3DDkShadow));
    EXPECT_EQ(H.Pixel(THarness::PointOf(E, E.Width() - 1, E.Height() - 1)), ColorToRGB(clBtnHighlight));
}

// A blink repaints the caret's column alone; the edit must then look exactly as a whole repaint
// paints it, the glyphs beside the caret included.
TEST_F(EditTest, ABlinkRepaintsOnlyTheCaretsColumnAndLeavesTheEditAsAWholeRepaint)
{
    TEdit& E = *Form.TxtValue;
    H.Press(vkHome);
    H.Press(vkRight);
    H.Press(vkRight);    // between "2" and the space, against the glyphs' edges
    H.Process();
    auto EditPixels = [&] {
        std::vector<TColor> Pixels;
        for (int Y = 0; Y < E.Height(); ++Y)
            for (int X = 0; X < E.Width(); ++X)
                Pixels.push_back(H.Pixel(THarness::PointOf(E, X, Y)));
        return Pixels;
    };
    const std::vector<TColor> Shown = EditPixels();
    const TPoint Caret = AtCharacter(E, 2);

    H.Advance(TEdit::CaretBlinkMs);
    ASSERT_FALSE(E.CaretShown());
    const TRect Blinked = H.Display().LastPresentedRect();
    EXPECT_EQ(Blinked.Width(), 1);
    EXPECT_EQ(Blinked.Left, Caret.X);
    EXPECT_TRUE(Blinked.Contains(Caret));
    const std::vector<TColor> Hidden = EditPixels();
    EXPECT_NE(Hidden, Shown);
    E.Invalidate();
    H.Process();
    EXPECT_EQ(EditPixels(), Hidden);

    H.Advance(TEdit::CaretBlinkMs);
    ASSERT_TRUE(E.CaretShown());
    EXPECT_EQ(H.Display().LastPresentedRect(), Blinked);
    EXPECT_EQ(EditPixels(), Shown);
}

TEST_F(EditTest, TheCaretBlinksWhileFocusedAndStopsWhenIdle)
{
    TEdit& E = *Form.TxtValue;
    H.Press(vkEnd);    // activity: the blinking starts over
    ASSERT_TRUE(E.CaretShown());
    ASSERT_TRUE(E.CaretBlinking());
    H.Advance(TEdit::CaretBlinkMs);
    EXPECT_FALSE(E.CaretShown());
    H.Advance(TEdit::CaretBlinkMs);
    EXPECT_TRUE(E.CaretShown());

    // Idle long enough: shown, and no timer left to wake the program.
    H.Advance(TEdit::CaretIdleStopMs + TEdit::CaretBlinkMs);
    EXPECT_TRUE(E.CaretShown());
    EXPECT_FALSE(E.CaretBlinking());
    EXPECT_EQ(H.App().NextTimerDeadline(), -1);

    H.Press(vkHome);
    EXPECT_TRUE(E.CaretBlinking());

    // Without the window's focus there is no caret and no timer.
    H.FocusOut();
    EXPECT_FALSE(E.CaretShown());
    EXPECT_FALSE(E.CaretBlinking());
    H.FocusIn();
    EXPECT_TRUE(E.CaretShown());
    EXPECT_TRUE(E.CaretBlinking());
}
}
