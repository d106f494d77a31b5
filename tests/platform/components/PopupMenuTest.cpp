// The edits' context menu: how it opens (right click, Shift+F10, the Menu key), its entries and
// which are enabled, the keys and the mouse in it, what its entries do, when it closes, and how
// it looks. Everything goes through the window's dispatch on the headless display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/components/Edit.h"
#include "platform/components/PopupMenu.h"
#include "support/Harness.h"

namespace
{
constexpr const char* MenuForm = R"(object MenuForm: TForm
  ClientWidth = 290
  ClientHeight = 229
  Font.Name = 'Liberation Sans'
  Font.Height = -11
  PixelsPerInch = 96
  TextHeight = 13
  object TxtValue: TEdit
    Left = 16
    Top = 16
    Width = 73
    Height = 21
    TabOrder = 0
    Text = '174'
    ReadOnly = True
  end
  object TxtOther: TEdit
    Left = 16
    Top = 60
    Width = 73
    Height = 21
    TabOrder = 1
    Text = 'abc'
  end
end
)";

class PopupMenuTest : public ::testing::Test
{
protected:
    PopupMenuTest()
    {
        H.LoadForm(MenuForm, "Menu.dfm");
        H.Show();
    }

    TEdit& Value() { return H.Find<TEdit>("TxtValue"); }
    TEdit& Other() { return H.Find<TEdit>("TxtOther"); }
    TPopupMenu* Open() { return H.Form().PopupMenu(); }
    TPoint Inside(const TEdit& E) const { return THarness::PointOf(E, 30, 10); }
    void RightClick(TPoint Point)
    {
        H.MouseDown(Point, mbRight);
        H.MouseUp(Point, mbRight);
    }
    // The centre of an entry's row, in window coordinates.
    TPoint EntryPoint(int Index)
    {
        const TRect R = Open()->ItemRect(Index);
        return THarness::PointOf(*Open(), (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
    }
    std::vector<bool> EnabledStates()
    {
        std::vector<bool> States;
        for (const TMenuItem& Item : Open()->Items())
            States.push_back(Item.Enabled);
        return States;
    }
    // How many pixels of an entry's row show Ink, or come near it (glyph edges are blended).
    int InkIn(int Index, TColor Ink)
    {
        const TColor Want = ColorToRGB(Ink);
        auto Near = [Want](TColor C) {
            int Sum = 0;
            for (int Shift = 0; Shift < 24; Shift += 8)
                Sum += std::abs(static_cast<int>((C >> Shift) & 0xFF) - static_cast<int>((Want >> Shift) & 0xFF));
            return Sum < 48;
        };
        const TRect R = Open()->ItemRect(Index);
        int Count = 0;
        for (int Y = R.Top; Y < R.Bottom; ++Y)
            for (int X = R.Left; X < R.Right; ++X)
                Count += Near(H.Pixel(THarness::PointOf(*Open(), X, Y)));
        return Count;
    }

    THarness H;
};

// Entry numbers: 0 Kumoa, 1 separator, 2 Leikkaa, 3 Kopioi, 4 Liitä, 5 Poista, 6 separator,
// 7 Valitse kaikki.
enum { miUndo = 0, miCut = 2, miCopy = 3, miPaste = 4, miDelete = 5, miSelectAll = 7 };

TEST_F(PopupMenuTest, OpensByRightClickShiftF10AndTheMenuKeyWithTheStandardEntries)
{
    struct TWay
    {
        const char* Name;
        std::function<void()> Open;
        TPoint Corner;    // the menu's top-left corner in the window
    };
    const TPoint Click = Inside(Other());
    const TPoint Middle = THarness::PointOf(Value(), Value().Width() / 2, Value().Height() / 2);
    const TWay Ways[] = {
        {"right click in the other edit", [&] { RightClick(Click); }, Click},
        {"Shift+F10", [&] { H.Press(vkF10, ssShift); }, Middle},
        {"the Menu key", [&] { H.Press(vkApps); }, Middle},
    };
    for (const TWay& W : Ways)
    {
        SCOPED_TRACE(W.Name);
        Value().SetFocus();
        H.Process();
        W.Open();
        ASSERT_NE(Open(), nullptr);
        EXPECT_TRUE(Open()->IsOpen());
        EXPECT_EQ(Open()->Left(), W.Corner.X);
        EXPECT_EQ(Open()->Top(), W.Corner.Y);
        EXPECT_EQ(Open()->ItemIndex(), -1);
        std::vector<std::string> Captions;
        for (const TMenuItem& Item : Open()->Items())
            Captions.push_back(Item.Caption);
        EXPECT_EQ(Captions, (std::vector<std::string>{"Kumoa", "-", "Leikkaa", "Kopioi", "Liit\xE4", "Poista", "-",
                                                      "Valitse kaikki"}));
        H.Press(vkEscape);
        EXPECT_EQ(Open(), nullptr);
    }
    // A right click gives the edit the focus and leaves its selection alone.
    EXPECT_EQ(H.Focused(), &Value());
    RightClick(Inside(Other()));
    EXPECT_EQ(H.Focused(), &Other());
    EXPECT_EQ(Other().SelLength(), 0);
    // Shift+F10 with another modifier, or F10 alone, opens nothing.
    H.Press(vkEscape);
    H.Press(vkF10, ssShift | ssCtrl);
    H.Press(vkF10);
    EXPECT_EQ(Open(), nullptr);
}

TEST_F(PopupMenuTest, OnAReadOnlyEditOnlyCopyWithASelectionAndSelectAllAreEnabled)
{
    struct TCase
    {
        const char* Name;
        const char* Edit;
        bool Selected;
        std::vector<bool> Enabled;
    };
    const TCase Cases[] = {
        {"read-only, selected", "TxtValue", true, {false, false, false, true, false, false, false, true}},
        {"read-only, nothing selected", "TxtValue", false, {false, false, false, false, false, false, false, true}},
        {"editable, selected", "TxtOther", true, {false, false, true, true, false, true, false, true}},
    };
    for (const TCase& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        TEdit& E = H.Find<TEdit>(C.Edit);
        E.SetFocus();
        E.SetSelection(0, C.Selected ? 2 : 0);
        H.Press(vkApps);
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(EnabledStates(), C.Enabled);
        H.Press(vkEscape);
    }
}

TEST_F(PopupMenuTest, KeysMoveOverTheEntriesButNotTheSeparatorsAndEnterChoosesOnlyEnabledOnes)
{
    H.Press(vkApps);
    ASSERT_NE(Open(), nullptr);
    struct TStep
    {
        std::uint16_t Key;
        int Index;
    };
    const TStep Steps[] = {
        {vkDown, miUndo}, {vkDown, miCut}, {vkDown, miCopy}, {vkDown, miPaste}, {vkDown, miDelete},
        {vkDown, miSelectAll}, {vkDown, miUndo}, {vkUp, miSelectAll}, {vkUp, miDelete}, {vkHome, miUndo},
        {vkUp, miSelectAll}, {vkEnd, miSelectAll}, {vkHome, miUndo},
    };
    for (const TStep& S : Steps)
    {
        H.Press(S.Key);
        EXPECT_EQ(Open()->ItemIndex(), S.Index) << "key " << S.Key;
    }
    // Enter on a disabled entry does nothing; other keys reach neither the menu nor the edit.
    H.Press(vkReturn);
    ASSERT_NE(Open(), nullptr);
    H.Press(vkTab);
    H.Press(vkRight);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(H.Focused(), &Value());
    EXPECT_EQ(Value().SelText(), "174");

    // Up from nothing highlighted starts at the end.
    H.Press(vkEscape);
    H.Press(vkApps);
    H.Press(vkUp);
    EXPECT_EQ(Open()->ItemIndex(), miSelectAll);
}

TEST_F(PopupMenuTest, CopyPutsTheSelectionOnTheClipboardByKeyAndByMouse)
{
    // Activation selected the whole number.
    ASSERT_EQ(Value().SelText(), "174");
    H.Press(vkApps);
    for (int I = 0; I < 3; ++I)
        H.Press(vkDown);
    ASSERT_EQ(Open()->ItemIndex(), miCopy);
    H.Press(vkReturn);
    EXPECT_EQ(Open(), nullptr);
    EXPECT_TRUE(H.Display().OwnsSelection(ckClipboard));
    EXPECT_EQ(H.ClipboardText(ckClipboard), "174");

    // By mouse alone: select all, then copy, in the other edit.
    RightClick(Inside(Other()));
    ASSERT_NE(Open(), nullptr);
    H.Click(EntryPoint(miSelectAll));
    EXPECT_EQ(Open(), nullptr);
    EXPECT_EQ(Other().SelText(), "abc");
    EXPECT_EQ(H.ClipboardText(ckPrimary), "abc");    // as a selection the user made
    RightClick(Inside(Other()));
    H.MouseMove(EntryPoint(miCopy));
    EXPECT_EQ(Open()->ItemIndex(), miCopy);
    H.Click(EntryPoint(miCopy));
    EXPECT_EQ(H.ClipboardText(ckClipboard), "abc");
    EXPECT_EQ(Other().Text(), "abc");
}

TEST_F(PopupMenuTest, CutAndDeleteChangeOnlyAnEditableEdit)
{
    Other().SetFocus();
    Other().SetSelection(0, 1);
    H.Press(vkApps);
    H.Click(EntryPoint(miCut));
    EXPECT_EQ(Other().Text(), "bc");
    EXPECT_EQ(H.ClipboardText(ckClipboard), "a");
    Other().SetSelection(1, 1);
    H.Press(vkApps);
    H.Click(EntryPoint(miDelete));
    EXPECT_EQ(Other().Text(), "b");

    // On the read-only edit the same clicks land on disabled entries: the menu stays, the text too.
    RightClick(Inside(Value()));
    for (int Index : {miUndo, miCut, miPaste, miDelete})
    {
        H.Click(EntryPoint(Index));
        ASSERT_NE(Open(), nullptr) << Index;
    }
    EXPECT_EQ(Value().Text(), "174");
}

TEST_F(PopupMenuTest, ClosesOnEscapeAClickOutsideFocusLossAndPointerLossAndPaintsWhatItCovered)
{
    const TPoint Corner = THarness::PointOf(Value(), Value().Width() / 2 + 4, Value().Height() / 2 + 4);
    const TColor Before = H.Pixel(Corner);
    ASSERT_EQ(Before, ColorToRGB(clWindow));
    struct TWay
    {
        const char* Name;
        std::function<void()> Close;
    };
    const TWay Ways[] = {
        {"Escape", [&] { H.Press(vkEscape); }},
        {"Alt", [&] { H.Press(vkMenu); }},
        {"a click outside", [&] { H.Click(Inside(Other())); }},
        {"the window losing the focus", [&] { H.FocusOut(); H.FocusIn(); }},
        {"the window being minimised", [&] { H.Minimize(); H.Restore(); }},
        {"the pointer lost", [&] { H.Display().LosePointer(); H.Process(); }},
    };
    for (const TWay& W : Ways)
    {
        SCOPED_TRACE(W.Name);
        Value().SetFocus();
        H.Press(vkApps);
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(H.Pixel(Corner), ColorToRGB(clMenu));
        W.Close();
        EXPECT_EQ(Open(), nullptr);
        EXPECT_EQ(H.Pixel(Corner), Before);
    }
    // The click that closed the menu did nothing else: the other edit did not take the focus.
    Value().SetFocus();
    H.Press(vkApps);
    H.Click(Inside(Other()));
    EXPECT_EQ(H.Focused(), &Value());
}

TEST_F(PopupMenuTest, TheClassicLookFaceFrameHighlightAndGreyDisabledText)
{
    H.Press(vkApps);
    ASSERT_NE(Open(), nullptr);
    const TPopupMenu& M = *Open();
    auto At = [&](int X, int Y) { return H.Pixel(THarness::PointOf(M, X, Y)); };
    // The raised frame: white inside the top-left corner, black at the outer bottom-right.
    EXPECT_EQ(At(1, 1), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(At(M.Width() - 1, M.Height() - 1), ColorToRGB(cl3DDkShadow));
    EXPECT_EQ(At(M.Width() / 2, TPopupMenu::FrameWidth), ColorToRGB(clMenu));
    // The separator's etched line.
    const TRect Separator = M.ItemRect(1);
    const int LineY = Separator.Top + Separator.Height() / 2 - 1;
    EXPECT_EQ(At(M.Width() / 2, LineY), ColorToRGB(clBtnShadow));
    EXPECT_EQ(At(M.Width() / 2, LineY + 1), ColorToRGB(clBtnHighlight));

    // A disabled entry in grey with its white engraving and no black ink; an enabled one black.
    EXPECT_GT(InkIn(miUndo, clGrayText), 0);
    EXPECT_GT(InkIn(miUndo, clBtnHighlight), 0);
    EXPECT_EQ(InkIn(miUndo, clMenuText), 0);
    EXPECT_GT(InkIn(miCopy, clMenuText), 0);

    // The highlighted entry: the selection colour behind white text.
    H.Press(vkDown);
    H.Press(vkDown);
    H.Press(vkDown);
    const TRect Copy = M.ItemRect(miCopy);
    EXPECT_EQ(At(Copy.Left + 1, Copy.Top + 1), ColorToRGB(clHighlight));
    EXPECT_GT(InkIn(miCopy, clHighlightText), 0);
    EXPECT_EQ(InkIn(miCopy, clMenuText), 0);
    // The entry it left is plain again.
    const TRect Paste = M.ItemRect(miPaste);
    EXPECT_EQ(At(Paste.Left + 1, Paste.Top + 1), ColorToRGB(clMenu));
}

TEST_F(PopupMenuTest, AMenuThatWouldLeaveTheWindowIsMovedInsideIt)
{
    H.Press(vkApps);
    ASSERT_NE(Open(), nullptr);
    const int Width = Open()->Width();
    const int Height = Open()->Height();
    H.Press(vkEscape);
    // The client area as the form scaled it for the measured text height of this font back end.
    const int Right = H.Form().ClientWidth();
    const int Bottom = H.Form().ClientHeight();
    struct TCase
    {
        TPoint At;
        TPoint Corner;
    };
    const TPoint Near = Inside(Other());
    const TCase Cases[] = {
        // Too near the right edge: it opens to the left of the point.
        {{Right - 5, Near.Y}, {Right - 5 - Width, Near.Y}},
        // Too near the bottom: above the point.
        {{Near.X, Bottom - 4}, {Near.X, Bottom - 4 - Height}},
    };
    for (const TCase& C : Cases)
    {
        SCOPED_TRACE(testing::Message() << C.At.X << ", " << C.At.Y);
        Other().SetFocus();
        Other().SetBounds(C.At.X - 10, C.At.Y - 10, 20, 21);
        H.Process();
        RightClick(C.At);
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(Open()->Left(), C.Corner.X);
        EXPECT_EQ(Open()->Top(), C.Corner.Y);
        EXPECT_LE(Open()->BoundsRect().Right, Right);
        EXPECT_LE(Open()->BoundsRect().Bottom, Bottom);
        H.Press(vkEscape);
    }
    // A point neither way fits from (a window smaller than the menu) gives the top-left corner.
    H.Form().SetBounds(H.Form().Left(), H.Form().Top(), Width - 10, Height - 10);
    Other().SetBounds(0, 0, 20, 21);
    H.Process();
    RightClick({10, 10});
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Open()->Left(), 0);
    EXPECT_EQ(Open()->Top(), 0);
}

}    // namespace
