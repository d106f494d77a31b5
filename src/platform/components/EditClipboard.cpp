// The edit's clipboard and selection ownership: copying, the standard edit menu, the clipboard
// keys, and the PRIMARY selection the form holds for it.
#include "platform/components/Edit.h"

#include "platform/components/Application.h"
#include "platform/components/Form.h"

void TEdit::CopyToClipboard()
{
    if (FSelection.IsEmpty() || !Application)
        return;
    Application->Display().SetClipboardText(ckClipboard, SelText(), EventTime());
}

void TEdit::ShowContextMenu(TPoint Point)
{
    TForm* Form = ParentForm();
    if (!Form)
        return;
    if (CanFocus())
        Form->FocusControl(this, frMouse);    // the selection stays as it is
    const bool Selected = !FSelection.IsEmpty();
    const bool Editable = !FReadOnly;
    // The standard entries; the edit keeps no undo, and the display offers no clipboard to read.
    FContextMenu.SetItems({
        {"Kumoa", false, {}},
        {"-", false, {}},
        {"Leikkaa", Editable && Selected, [this] {
             CopyToClipboard();
             ReplaceSelection({});
         }},
        {"Kopioi", Selected, [this] { CopyToClipboard(); }},
        {"Liit\xE4", false, {}},
        {"Poista", Editable && Selected, [this] { ReplaceSelection({}); }},
        {"-", false, {}},
        {"Valitse kaikki", !FText.empty(), [this] {
             FSelection.Select(0, static_cast<int>(FText.size()));
             UserSelectionChanged();
             InvalidateText();
         }},
    });
    FContextMenu.Popup(*Form, ClientToWindow(Point));
}

void TEdit::UserSelectionChanged()
{
    TForm* Form = ParentForm();
    if (!Form)
        return;
    if (!FSelection.IsEmpty())
    {
        Form->ClaimPrimarySelection(*this, SelText(), EventTime());
        FOwnsPrimary = true;
    }
    else if (FOwnsPrimary)
    {
        Form->ReleasePrimarySelection(*this, EventTime());
        FOwnsPrimary = false;
    }
}

void TEdit::PrimarySelectionLost()
{
    // As desktop text fields do when another program takes PRIMARY: the highlight goes too.
    FOwnsPrimary = false;
    FSelection.MoveCaret(FSelection.Caret(), false);
    InvalidateText();
}

void TEdit::InsertOrDeleteKey(std::uint16_t Key, bool Extend, bool Control)
{
    if (Key == vkInsert)
    {
        // Ctrl+Insert copies; Shift+Insert would paste, which the display offers no source for.
        if (Control && !Extend)
            CopyToClipboard();
        return;
    }
    if (FReadOnly)
        return;
    if (Extend && !FSelection.IsEmpty())
    {
        CopyToClipboard();    // Shift+Delete cuts
        ReplaceSelection({});
    }
    else if (!Extend)
    {
        if (FSelection.IsEmpty() && FSelection.Caret() < static_cast<int>(FText.size()))
            FSelection.MoveCaret(FSelection.Caret() + 1, true);
        if (!FSelection.IsEmpty())
            ReplaceSelection({});
    }
}

bool TEdit::ShortcutKey(std::uint16_t Key)
{
    switch (Key)
    {
    case 'C':
        CopyToClipboard();
        return true;
    case 'X':
        if (!FReadOnly && !FSelection.IsEmpty())
        {
            CopyToClipboard();
            ReplaceSelection({});
        }
        return true;
    case 'A':
        FSelection.Select(0, static_cast<int>(FText.size()));
        UserSelectionChanged();
        InvalidateText();
        return true;
    default:
        return false;
    }
}
