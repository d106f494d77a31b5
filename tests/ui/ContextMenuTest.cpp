// The read-only edits of the window have the standard edit menu: a value can be copied with the
// mouse alone, and nothing in the menu changes a value.
#include "MainWindowFixture.h"

#include "platform/components/PopupMenu.h"

namespace
{

TPoint EntryPoint(const TPopupMenu& Menu, int Index)
{
    const TRect R = Menu.ItemRect(Index);
    return THarness::PointOf(Menu, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
}

int EntryIndex(const TPopupMenu& Menu, const std::string& Caption)
{
    for (int I = 0; I < static_cast<int>(Menu.Items().size()); ++I)
        if (Menu.Items()[static_cast<std::size_t>(I)].Caption == Caption)
            return I;
    return -1;
}

TEST(ContextMenu, TheWeightIsCopiedWithTheMouseAloneAndNoValueChanges)
{
    TMainWindow W;
    const TPoint InWeight = THarness::PointOf(*W.Form.TxtWeight, 20, 10);
    // Nothing selected yet in the weight: only Valitse kaikki can be chosen.
    W.H.MouseDown(InWeight, mbRight);
    W.H.MouseUp(InWeight, mbRight);
    TPopupMenu* Menu = W.H.Form().PopupMenu();
    ASSERT_NE(Menu, nullptr);
    EXPECT_EQ(W.H.Focused(), W.Form.TxtWeight);
    EXPECT_LE(Menu->BoundsRect().Bottom, W.Form.ClientHeight());
    W.H.Click(EntryPoint(*Menu, EntryIndex(*Menu, "Valitse kaikki")));
    EXPECT_EQ(W.Form.TxtWeight->SelText(), "72");

    W.H.MouseDown(InWeight, mbRight);
    W.H.MouseUp(InWeight, mbRight);
    Menu = W.H.Form().PopupMenu();
    ASSERT_NE(Menu, nullptr);
    for (const char* Entry : {"Leikkaa", "Poista", "Liit\xE4"})
    {
        SCOPED_TRACE(Entry);
        W.H.Click(EntryPoint(*Menu, EntryIndex(*Menu, Entry)));
        ASSERT_EQ(W.H.Form().PopupMenu(), Menu);
    }
    W.H.Click(EntryPoint(*Menu, EntryIndex(*Menu, "Kopioi")));
    EXPECT_EQ(W.H.Form().PopupMenu(), nullptr);
    EXPECT_EQ(W.H.ClipboardText(ckClipboard), "72");
    EXPECT_EQ(W.Form.TxtWeight->Text(), "72");
    EXPECT_EQ(W.Weight(), 72);
    // What the menu covered is the window again.
    EXPECT_EQ(GaugeShows(W, 24), "");
    EXPECT_EQ(W.H.StatusText(), "Normaali paino");
}

}    // namespace
