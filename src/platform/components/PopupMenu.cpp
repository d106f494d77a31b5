#include "platform/components/PopupMenu.h"

#include <algorithm>

#include "platform/components/Form.h"

TPopupMenu::TPopupMenu(TComponent* Owner) : TCustomControl(Owner)
{
    SetTabStop(false);
}

TPopupMenu::~TPopupMenu()
{
    // Closed while the form can still paint what the menu covered.
    CloseUp();
    BeginDestroy();
}

void TPopupMenu::SetItems(std::vector<TMenuItem> Value)
{
    CloseUp();
    FItems = std::move(Value);
    FItemIndex = -1;
}

int TPopupMenu::ItemHeight() const
{
    const auto& Face = Font().Face();
    return (Face ? Face->Metrics().Height : 13) + 4;
}

int TPopupMenu::SeparatorHeight() const
{
    return ItemHeight() / 2;
}

TSize TPopupMenu::MeasureMenu() const
{
    const auto& Face = Font().Face();
    int TextWidth = 0;
    int Height = 2 * FrameWidth;
    for (const TMenuItem& Item : FItems)
    {
        if (Item.IsSeparator())
        {
            Height += SeparatorHeight();
            continue;
        }
        Height += ItemHeight();
        if (Face)
            TextWidth = std::max(TextWidth, MeasureText(*Face, Item.Caption).Width);
    }
    // Room for a check mark before the text and as much after it, as the classic menus keep.
    return {2 * FrameWidth + 2 * ItemHeight() + TextWidth, Height};
}

TRect TPopupMenu::ItemRect(int Index) const
{
    int Top = FrameWidth;
    for (int I = 0; I < static_cast<int>(FItems.size()); ++I)
    {
        const int Height = FItems[static_cast<std::size_t>(I)].IsSeparator() ? SeparatorHeight() : ItemHeight();
        if (I == Index)
            return {FrameWidth, Top, Width() - FrameWidth, Top + Height};
        Top += Height;
    }
    return {};
}

int TPopupMenu::ItemAt(TPoint Point) const
{
    for (int I = 0; I < static_cast<int>(FItems.size()); ++I)
        if (ItemRect(I).Contains(Point))
            return FItems[static_cast<std::size_t>(I)].IsSeparator() ? -1 : I;
    return -1;
}

void TPopupMenu::Popup(TForm& Form, TPoint WindowPoint)
{
    if (Form.FPopupMenu && Form.FPopupMenu != this)
        Form.FPopupMenu->CloseUp();
    // Opened again, it goes on top once more.
    CloseUp();
    FItemIndex = -1;
    AssignFontQuietly(Form.Font());
    // Where it would leave the client area it opens to the left of (or above) the point, and
    // stays inside the window whatever its size: there is no window of its own to stand out.
    const TSize Size = MeasureMenu();
    const TRect Client = Form.ClientRect();
    int X = WindowPoint.X;
    int Y = WindowPoint.Y;
    if (X + Size.Width > Client.Right)
        X -= Size.Width;
    if (Y + Size.Height > Client.Bottom)
        Y -= Size.Height;
    X = std::clamp(X, 0, std::max(0, Client.Right - Size.Width));
    Y = std::clamp(Y, 0, std::max(0, Client.Bottom - Size.Height));
    SetBounds(X, Y, Size.Width, Size.Height);
    // The last child of the form paints last, above every other control.
    SetParent(&Form);
    Form.FPopupMenu = this;
}

void TPopupMenu::CloseUp()
{
    if (!IsOpen())
        return;
    FItemIndex = -1;
    // Leaving the form invalidates what the menu covered and makes the form forget it.
    SetParent(nullptr);
}

void TPopupMenu::SetItemIndex(int Value)
{
    if (Value == FItemIndex)
        return;
    if (FItemIndex >= 0)
        InvalidateRect(ItemRect(FItemIndex));
    FItemIndex = Value;
    if (FItemIndex >= 0)
        InvalidateRect(ItemRect(FItemIndex));
}

int TPopupMenu::NextSelectable(int Index, int Direction) const
{
    const int Count = static_cast<int>(FItems.size());
    for (int Step = 1; Step <= Count; ++Step)
    {
        const int I = ((Index + Direction * Step) % Count + Count) % Count;
        if (!FItems[static_cast<std::size_t>(I)].IsSeparator())
            return I;
    }
    return -1;
}

void TPopupMenu::ChooseItem(int Index)
{
    const TMenuItem& Item = FItems[static_cast<std::size_t>(Index)];
    if (!Item.Enabled)
        return;
    // The menu is gone before the entry's action runs, as when a menu's loop has ended.
    std::function<void()> Action = Item.OnClick;
    CloseUp();
    if (Action)
        Action();
}

bool TPopupMenu::PreviewEvent(const TInputEvent& Event)
{
    switch (Event.Kind)
    {
    case ekMouseMove:
    case ekMouseDown:
    case ekMouseUp:
    case ekMouseWheel:
        return PreviewMouse(Event);
    case ekKeyDown:
    case ekKeyUp:
        return PreviewKey(Event);
    case ekFocusOut:
    case ekMinimized:
    case ekCancelMode:
    case ekClose:
    case ekQuit:
        // The window handles these too.
        CloseUp();
        return false;
    default:
        return false;
    }
}

bool TPopupMenu::PreviewMouse(const TInputEvent& Event)
{
    const TPoint Local = WindowToClient(Event.Position);
    const bool Inside = ClientRect().Contains(Local);
    switch (Event.Kind)
    {
    case ekMouseMove:
        if (Inside)
            SetItemIndex(ItemAt(Local));
        break;
    case ekMouseDown:
        // A press anywhere else only closes the menu.
        if (!Inside)
            CloseUp();
        else
            SetItemIndex(ItemAt(Local));
        break;
    case ekMouseUp:
        if (Inside)
            if (const int Index = ItemAt(Local); Index >= 0)
                ChooseItem(Index);
        break;
    default:
        break;
    }
    return true;
}

bool TPopupMenu::PreviewKey(const TInputEvent& Event)
{
    if (Event.Kind != ekKeyDown)
        return true;
    const int Count = static_cast<int>(FItems.size());
    switch (Event.Key)
    {
    case vkUp:
        SetItemIndex(NextSelectable(FItemIndex < 0 ? Count : FItemIndex, -1));
        break;
    case vkDown:
        SetItemIndex(NextSelectable(FItemIndex, 1));
        break;
    case vkHome:
        SetItemIndex(NextSelectable(-1, 1));
        break;
    case vkEnd:
        SetItemIndex(NextSelectable(Count, -1));
        break;
    case vkReturn:
        if (FItemIndex >= 0)
            ChooseItem(FItemIndex);
        break;
    case vkEscape:
    case vkMenu:
        CloseUp();
        break;
    default:
        break;
    }
    return true;
}

void TPopupMenu::Paint()
{
    TCanvas& C = Canvas();
    const TRect Client = ClientRect();
    C.Brush().SetColor(clMenu);
    C.FillRect(Client);
    C.DrawBevel(Client, bvkRaisedButton);
    C.Font().Assign(Font());
    const auto& Face = Font().Face();
    const int Cell = Face ? Face->Metrics().Height : 0;
    for (int I = 0; I < static_cast<int>(FItems.size()); ++I)
    {
        const TMenuItem& Item = FItems[static_cast<std::size_t>(I)];
        const TRect R = ItemRect(I);
        if (Item.IsSeparator())
        {
            // An etched line across the middle.
            const int Y = R.Top + R.Height() / 2 - 1;
            C.Brush().SetColor(clBtnShadow);
            C.FillRect({R.Left + 1, Y, R.Right - 1, Y + 1});
            C.Brush().SetColor(clBtnHighlight);
            C.FillRect({R.Left + 1, Y + 1, R.Right - 1, Y + 2});
            continue;
        }
        const bool Highlighted = I == FItemIndex;
        if (Highlighted)
        {
            C.Brush().SetColor(clHighlight);
            C.FillRect(R);
        }
        C.Brush().SetStyle(bsClear);
        const int X = R.Left + ItemHeight();
        const int Y = R.Top + (R.Height() - Cell) / 2;
        auto Draw = [&](int DX, int DY, TColor Ink) {
            C.Font().SetColor(Ink);
            C.TextRect(R, X + DX, Y + DY, Item.Caption);
        };
        if (Item.Enabled)
            Draw(0, 0, Highlighted ? clHighlightText : clMenuText);
        else if (Highlighted)
            Draw(0, 0, clGrayText);
        else
        {
            // The classic engraved look of a disabled entry.
            Draw(1, 1, clBtnHighlight);
            Draw(0, 0, clGrayText);
        }
    }
}
