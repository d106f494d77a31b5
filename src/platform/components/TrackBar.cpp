/*
 * Turns keys, clicks, drags and accessibility requests into positions on a scale, and paints the
 * scale with its thumb. User input goes through MoveControl, which clamps FControlPosition and
 * repaints, and then Notify, which copies it to FPosition and raises OnChange. SetPosition goes
 * the other way: it sets FPosition first, then moves the control, and raises nothing. Hit tests
 * and painting both use the geometry built from the current size and settings, so they agree. At
 * most one of FDragging and FPaging is set at a time, and EndMouseAction closes either.
 */
#include "platform/components/TrackBar.h"

#include <algorithm>

#include "platform/components/ClassRegistry.h"

// Works out the across-the-scale places once; the along-the-scale ones follow from each position.
// A maximum below the minimum is raised to it, so the range is never negative in direction. At the
// default thickness of 45 the 21-pixel thumb starts at 3 for tmBottomRight, 21 for tmTopLeft and
// 12 for tmBoth.
TTrackBarGeometry::TTrackBarGeometry(TSize Size, TTrackBarOrientation Orientation, TTickMark TickMarks, int Min, int Max)
    : FOrientation(Orientation), FTickMarks(TickMarks), FMin(Min), FMax(std::max(Min, Max))
{
    FLength = Orientation == trHorizontal ? Size.Width : Size.Height;
    FThickness = Orientation == trHorizontal ? Size.Height : Size.Width;
    // The channel runs through the thumb's body near its flat end; with ticks on both sides the
    // thumb is a plain button in the middle.
    switch (TickMarks)
    {
    case tmBottomRight:
        FThumbTop = 3;
        FChannelTop = 8;
        break;
    case tmTopLeft:
        FThumbTop = FThickness - 3 - ThumbLength;
        FChannelTop = FThickness - 8 - ChannelThickness;
        break;
    case tmBoth:
        FThumbTop = (FThickness - ThumbLength) / 2;
        FChannelTop = (FThickness - ChannelThickness) / 2;
        break;
    }
}

// Swaps the two axes for a vertical bar: 70, 3, 81, 24 becomes 3, 70, 24, 81. Applying it twice
// gives the first rectangle back.
TRect TTrackBarGeometry::Turn(TRect R) const
{
    if (FOrientation == trHorizontal)
        return R;
    return {R.Top, R.Left, R.Bottom, R.Right};
}

TRect TTrackBarGeometry::Channel() const
{
    return Turn({ChannelInset, FChannelTop, FLength - ChannelInset, FChannelTop + ChannelThickness});
}

int TTrackBarGeometry::TickOffset(int Position) const
{
    // The thumb's middle travels from half a thumb inside the channel's start to half a thumb
    // inside its end, so the first and last ticks mark the ends of that travel.
    int Range = FMax - FMin;
    // An empty range or a bar too short for any travel puts every position at the start, and keeps
    // the division below from dividing by zero.
    if (Range <= 0 || Travel() <= 0)
        return TravelStart();
    // Widened before multiplying, since position times travel can exceed 32 bits. Adding half the
    // range rounds to the nearest pixel. With the default length of 150 the travel is 123 from
    // pixel 13, so position 3 of 0..10 gives (369 + 5) / 10 = 37, that is pixel 50.
    long long Offset = static_cast<long long>(std::clamp(Position, FMin, FMax) - FMin) * Travel();
    return TravelStart() + static_cast<int>((Offset + Range / 2) / Range);
}

TRect TTrackBarGeometry::Thumb(int Position) const
{
    // The thumb is 11 wide, so five pixels lie on either side of its middle: a middle at 75 gives
    // 70 up to, not including, 81.
    int Left = TickOffset(Position) - ThumbWidth / 2;
    return Turn({Left, FThumbTop, Left + ThumbWidth, FThumbTop + ThumbLength});
}

TRect TTrackBarGeometry::Tick(int Position, bool BottomRight) const
{
    if ((BottomRight && FTickMarks == tmTopLeft) || (!BottomRight && FTickMarks == tmBottomRight))
        return {};
    int At = TickOffset(Position);
    // For the default bar the thumb covers rows 3 to 23 and its ticks rows 26 to 28, after the gap
    // of two.
    int Top = BottomRight ? FThumbTop + ThumbLength + TickGap : FThumbTop - TickGap - TickLength;
    return Turn({At, Top, At + 1, Top + TickLength});
}

int TTrackBarGeometry::PositionAt(int Along) const
{
    int Range = FMax - FMin;
    if (Range <= 0 || Travel() <= 0)
        return FMin;
    // The inverse of TickOffset. Coordinates past either end are held at the end, so a drag beyond
    // the bar stays at Min or Max. Pixel 50 of the default bar is 37 into the travel: (370 + 61) /
    // 123 = 3.
    long long Offset = std::clamp(Along - TravelStart(), 0, Travel());
    return FMin + static_cast<int>((Offset * Range + Travel() / 2) / Travel());
}

TTrackBar::TTrackBar(TComponent* Owner) : TCustomControl(Owner)
{
    SetTabStop(true);
    SetBounds(0, 0, 150, 45);
}

TTrackBar::~TTrackBar()
{
    // The timer's callbacks hold this control's pointer, so the timer is stopped while the members
    // they use still exist.
    BeginDestroy();
    FPageTimer.Stop();
}

TTrackBarGeometry TTrackBar::Geometry() const
{
    return TTrackBarGeometry({Width(), Height()}, FOrientation, FTickMarks, FMin, FMax);
}

void TTrackBar::MoveControl(int Value)
{
    // The inner max keeps the limits in order, which std::clamp requires; with Max below Min the
    // only position left is Min.
    Value = std::clamp(Value, FMin, std::max(FMin, FMax));
    // A move that changes nothing skips the repaint and the accessibility event, but callers that
    // notify still do so afterwards.
    if (Value == FControlPosition)
        return;
    FControlPosition = Value;
    Invalidate();
    AccNotify(*this, aeValueChanged);
}

// The clamp uses the range as it stands now: 50 set while Max is still 10 becomes 10, and raising
// Max later does not bring 50 back.
void TTrackBar::SetPosition(int Value)
{
    // Held within the range and passed to the control; code never raises OnChange.
    FPosition = std::clamp(Value, FMin, std::max(FMin, FMax));
    MoveControl(FPosition);
}

void TTrackBar::SetMin(int Value)
{
    if (Value == FMin)
        return;
    FMin = Value;
    // Pulls the position into the new range: at 3 in 0..10, a Min of 5 moves it to 5. The repaint
    // after it is needed even when the position stays, because the scale has changed.
    SetPosition(FPosition);
    Invalidate();
}

void TTrackBar::SetMax(int Value)
{
    if (Value == FMax)
        return;
    FMax = Value;
    SetPosition(FPosition);
    Invalidate();
}

void TTrackBar::SetFrequency(int Value)
{
    FFrequency = Value;
    Invalidate();
}

void TTrackBar::SetOrientation(TTrackBarOrientation Value)
{
    FOrientation = Value;
    Invalidate();
}

void TTrackBar::SetTickStyle(TTickStyle Value)
{
    FTickStyle = Value;
    Invalidate();
}

void TTrackBar::SetTickMarks(TTickMark Value)
{
    FTickMarks = Value;
    Invalidate();
}

void TTrackBar::SetSelStart(int Value)
{
    // Stored as given, without a check against the range or the other end; painting clamps the
    // ends and draws nothing unless the end is above the start.
    FSelStart = Value;
    Invalidate();
}

void TTrackBar::SetSelEnd(int Value)
{
    FSelEnd = Value;
    Invalidate();
}

void TTrackBar::Notify(TTrackBarNotification Kind)
{
    // Neither the kind nor whether the position moved matters: every notification stores the
    // control's position and raises OnChange.
    (void)Kind;
    // Stored before the event, so a handler that reads Position sees the new value.
    FPosition = FControlPosition;
    if (OnChange)
        OnChange(this);
}

// Must name the same keys as the cases in KeyDown, or a key that moves the thumb would end without
// its tbEndTrack.
bool TTrackBar::IsScrollKey(std::uint16_t Key)
{
    switch (Key)
    {
    case vkLeft:
    case vkRight:
    case vkUp:
    case vkDown:
    case vkPrior:
    case vkNext:
    case vkHome:
    case vkEnd:
        return true;
    default:
        return false;
    }
}

void TTrackBar::KeyDown(std::uint16_t& Key, TShiftState Shift)
{
    // The base takes the key by reference and runs first, so the switch acts on whatever value it
    // leaves.
    TCustomControl::KeyDown(Key, Shift);
    TTrackBarNotification Kind = tbLineUp;
    switch (Key)
    {
    case vkLeft:
    case vkUp:
        MoveControl(FControlPosition - FLineSize);
        Kind = tbLineUp;
        break;
    case vkRight:
    case vkDown:
        MoveControl(FControlPosition + FLineSize);
        Kind = tbLineDown;
        break;
    case vkPrior:
        MoveControl(FControlPosition - FPageSize);
        Kind = tbPageUp;
        break;
    case vkNext:
        MoveControl(FControlPosition + FPageSize);
        Kind = tbPageDown;
        break;
    case vkHome:
        MoveControl(FMin);
        Kind = tbTop;
        break;
    case vkEnd:
        MoveControl(FMax);
        Kind = tbBottom;
        break;
    default:
        return;
    }
    // Zero marks the key as used. The notification follows even when the thumb was already at the
    // end and did not move.
    Key = 0;
    Notify(Kind);
}

void TTrackBar::KeyUp(std::uint16_t& Key, TShiftState Shift)
{
    TCustomControl::KeyUp(Key, Shift);
    if (!IsScrollKey(Key))
        return;
    // The end of the key's action: one more notification.
    Key = 0;
    Notify(tbEndTrack);
}

void TTrackBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    // A press during a drag or a paging action is ignored, so the two cannot overlap.
    if (Button != mbLeft || FDragging || FPaging)
        return;
    TTrackBarGeometry G = Geometry();
    TRect Thumb = G.Thumb(FControlPosition);
    int Along = G.Along({X, Y});
    if (Thumb.Contains({X, Y}))
    {
        FDragging = true;
        // Remembers where the thumb was grabbed so it does not jump to centre itself under the
        // pointer. Grabbed at 78 with its middle at 75, the offset is 3, and moving to 90 asks for
        // the position at 87.
        FDragOffset = Along - G.TickOffset(FControlPosition);
        Invalidate();
        return;
    }
    // Beside the thumb: a page toward the click, repeated while held until the thumb gets there.
    FPaging = true;
    FPointerAlong = Along;
    // The direction is fixed at the press. A pointer later moved to the other side of the thumb
    // stops the paging instead of reversing it.
    FPageDirection = Along < G.TickOffset(FControlPosition) ? -1 : 1;
    PageStep();
    // One timer serves both waits: the first page is taken at once, the next after 400 ms, and the
    // timer is then restarted to repeat every 100 ms.
    FPageTimer.Start(PageRepeatDelayMs, [this] {
        FPageTimer.Start(PageRepeatIntervalMs, [this] { PageTick(); });
        PageTick();
    });
}

void TTrackBar::PageStep()
{
    MoveControl(FControlPosition + FPageDirection * FPageSize);
    Notify(FPageDirection < 0 ? tbPageUp : tbPageDown);
}

void TTrackBar::PageTick()
{
    if (!FPaging)
        return;
    TTrackBarGeometry G = Geometry();
    TRect Thumb = G.Thumb(FControlPosition);
    int ThumbStart = FOrientation == trHorizontal ? Thumb.Left : Thumb.Top;
    int ThumbEnd = FOrientation == trHorizontal ? Thumb.Right : Thumb.Bottom;
    // The end is exclusive, so a pointer inside the thumb stops the paging. With the defaults, a
    // press at 120 from position 5 steps to 7, whose thumb covers 94 to 104, then to 9, whose
    // thumb covers 119 to 129, and rests there.
    bool Beyond = FPageDirection < 0 ? FPointerAlong < ThumbStart : FPointerAlong >= ThumbEnd;
    bool CanMove = FPageDirection < 0 ? FControlPosition > FMin : FControlPosition < FMax;
    if (Beyond && CanMove)
        PageStep();
}

void TTrackBar::MouseMove(TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseMove(Shift, X, Y);
    TTrackBarGeometry G = Geometry();
    int Along = G.Along({X, Y});
    // Keeps the paging target under the pointer while the button is held.
    if (FPaging)
        FPointerAlong = Along;
    if (!FDragging)
        return;
    int Reached = G.PositionAt(Along - FDragOffset);
    // Pixels that map to the same position raise nothing, so a drag notifies once per position
    // reached.
    if (Reached != FControlPosition)
    {
        MoveControl(Reached);
        Notify(tbThumbTrack);
    }
}

void TTrackBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseUp(Button, Shift, X, Y);
    if (Button == mbLeft)
        EndMouseAction();
}

void TTrackBar::CancelMode()
{
    // A lost release ends the action as the release would, notifications included, so the
    // thumb is not left dragging and the next press in the channel is not taken for part of it.
    EndMouseAction();
    TCustomControl::CancelMode();
}

void TTrackBar::EndMouseAction()
{
    if (FDragging)
    {
        // The flag is cleared before the notifications, so an OnChange handler that leads back
        // here finds no action to end. A drag's end raises OnChange twice, even if the thumb never
        // moved.
        FDragging = false;
        Invalidate();
        Notify(tbThumbPosition);
        Notify(tbEndTrack);
    }
    else if (FPaging)
    {
        FPaging = false;
        FPageTimer.Stop();
        Notify(tbEndTrack);
    }
}

void TTrackBar::FocusChanged(bool HasFocus)
{
    TCustomControl::FocusChanged(HasFocus);
    FHasFocus = HasFocus;
    Invalidate();
}

void TTrackBar::DrawThumb(TCanvas& C, const TTrackBarGeometry& G) const
{
    TColor Face = FDragging ? cl3DLight : clBtnFace;
    if (G.TickMarks() == tmBoth)
    {
        // Ticks on both sides: a plain raised button.
        TRect Thumb = G.Thumb(FControlPosition);
        C.Brush().SetColor(Face);
        C.FillRect(Thumb);
        C.DrawBevel(Thumb, bvkRaisedButton);
        return;
    }
    // Row by row across the scale, so one routine serves both orientations and both
    // directions of the point: the body's rows are the thumb's full width, each row of the
    // point one pixel narrower at either side, down to the tip.
    TRect Thumb = G.Thumb(FControlPosition);
    int Left = G.Orientation() == trHorizontal ? Thumb.Left : Thumb.Top;
    constexpr int W = TTrackBarGeometry::ThumbWidth;
    constexpr int Body = TTrackBarGeometry::ThumbBody;
    constexpr int Length = TTrackBarGeometry::ThumbLength;
    bool PointDown = G.TickMarks() == tmBottomRight;
    for (int Row = 0; Row < Length; ++Row)
    {
        int FromBody = PointDown ? Row : Length - 1 - Row;    // 0 at the flat end
        // The point starts at row 15 with the full 11 pixels and loses one on either side per row,
        // so the last row, 20, has an inset of 5 and is a single pixel.
        int Inset = FromBody < Body ? 0 : FromBody - Body;
        int A0 = Left + Inset;
        int A1 = Left + W - Inset;
        bool FlatEnd = FromBody == 0;
        for (int A = A0; A < A1; ++A)
        {
            TColor Color = Face;
            // The far edge is tested first, so the one-pixel tip, where both edges meet, gets the
            // dark shadow.
            if (A == A1 - 1)
                Color = cl3DDkShadow;
            else if (A == A0)
                Color = clBtnHighlight;
            else if (FlatEnd)
                Color = PointDown ? clBtnHighlight : cl3DDkShadow;
            else if (A == A1 - 2)
                Color = clBtnShadow;
            C.Brush().SetColor(Color);
            C.FillRect(G.Turn({A, G.ThumbTop() + Row, A + 1, G.ThumbTop() + Row + 1}));
        }
    }
}

void TTrackBar::Paint()
{
    TCanvas& C = Canvas();
    C.Brush().SetColor(Color());
    C.FillRect(ClientRect());
    TTrackBarGeometry G = Geometry();

    TRect Channel = G.Channel();
    C.Brush().SetColor(clWindow);
    C.FillRect(Channel);
    C.DrawBevel(Channel, bvkSunkenChannel);

    // The selection range inside the channel; with both ends 0 it is cleared.
    if (!(FSelStart == 0 && FSelEnd == 0) && FSelEnd > FSelStart)
    {
        int From = G.TickOffset(FSelStart);
        // One more than the end's offset, so the pixel under the end position is covered too.
        int To = G.TickOffset(FSelEnd) + 1;
        // The channel comes already turned; for a vertical bar this swaps it back to along and
        // across, so that the one-pixel inset at its edges applies across the scale.
        TRect Across = G.Orientation() == trHorizontal ? Channel : TRect{Channel.Top, Channel.Left, Channel.Bottom, Channel.Right};
        C.Brush().SetColor(clHighlight);
        C.FillRect(G.Turn({From, Across.Top + 1, To, Across.Bottom - 1}));
    }

    if (FTickStyle != tsNone)
    {
        C.Brush().SetColor(clBtnText);
        auto DrawTick = [&](int Position) {
            for (bool Side : {true, false})
            {
                TRect Tick = G.Tick(Position, Side);
                if (!Tick.IsEmpty())
                    C.FillRect(Tick);
            }
        };
        int High = std::max(FMin, FMax);
        // A frequency of 0 or less would never reach the end, so it draws no inner ticks. The
        // 64-bit counter keeps the last addition from overflowing near the top of the range. A
        // frequency of 3 on 0..10 marks 0, 3, 6 and 9, and the end at 10 is drawn separately.
        if (FTickStyle == tsAuto && FFrequency > 0)
            for (long long P = FMin; P < High; P += FFrequency)
                DrawTick(static_cast<int>(P));
        DrawTick(FMin);    // the ends are always marked
        DrawTick(High);
    }

    // Drawn after the channel and the selection, which run beneath the thumb.
    DrawThumb(C, G);

    if (FHasFocus)
    {
        // The dotted focus rectangle: every other pixel of the control's edge.
        C.Brush().SetColor(clBtnText);
        TRect R = ClientRect();
        for (int X = R.Left; X < R.Right; X += 2)
        {
            C.FillRect({X, R.Top, X + 1, R.Top + 1});
            C.FillRect({X, R.Bottom - 1, X + 1, R.Bottom});
        }
        for (int Y = R.Top; Y < R.Bottom; Y += 2)
        {
            C.FillRect({R.Left, Y, R.Left + 1, Y + 1});
            C.FillRect({R.Right - 1, Y, R.Right, Y + 1});
        }
    }
}

void RegisterTrackBarClass(TClassRegistry& Registry)
{
    // Properties go through the same setters code uses, clamping included, while OnChange is bound
    // directly to its public member.
    Registry.Register<TTrackBar>("TTrackBar", "TWinControl")
        .Integer("Min", &TTrackBar::SetMin)
        .Integer("Max", &TTrackBar::SetMax)
        .Integer("Position", &TTrackBar::SetPosition)
        .Integer("LineSize", &TTrackBar::SetLineSize)
        .Integer("PageSize", &TTrackBar::SetPageSize)
        .Integer("Frequency", &TTrackBar::SetFrequency)
        .Enum<TTrackBarOrientation>("Orientation", {{"trHorizontal", trHorizontal}, {"trVertical", trVertical}}, &TTrackBar::SetOrientation)
        .Enum<TTickStyle>("TickStyle", {{"tsNone", tsNone}, {"tsAuto", tsAuto}, {"tsManual", tsManual}}, &TTrackBar::SetTickStyle)
        .Enum<TTickMark>("TickMarks", {{"tmBottomRight", tmBottomRight}, {"tmTopLeft", tmTopLeft}, {"tmBoth", tmBoth}}, &TTrackBar::SetTickMarks)
        .Integer("SelStart", &TTrackBar::SetSelStart)
        .Integer("SelEnd", &TTrackBar::SetSelEnd)
        .Event("OnChange", &TTrackBar::OnChange);
}

TAccStates TTrackBar::AccStates() const
{
    return TCustomControl::AccStates() | (FOrientation == trHorizontal ? asHorizontal : asVertical);
}

bool TTrackBar::AccGetValue(TAccValue& Value) const
{
    Value.Minimum = FMin;
    Value.Maximum = std::max(FMin, FMax);
    Value.Step = FLineSize;
    // The control's own position, because aeValueChanged is sent from MoveControl before Notify
    // has updated FPosition.
    Value.Current = FControlPosition;
    return true;
}

bool TTrackBar::AccSetValue(double Value)
{
    if (!Enabled() || !(Value == Value))    // NaN is no position
        return false;
    const double Clamped = std::clamp(Value, static_cast<double>(FMin), static_cast<double>(std::max(FMin, FMax)));
    // Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. Clamping first keeps the cast
    // within int.
    const int Target = static_cast<int>(Clamped + 0.5 * (Clamped < 0 ? -1 : 1));    // no libm for lround
    // At most one step per position of the range; a step that does not move ends it.
    const int Step = std::max(1, FLineSize);
    while (FControlPosition != Target)
    {
        const int Before = FControlPosition;
        if (Target > FControlPosition)
        {
            // Held at the target, or a step could pass it and the loop would swing back and forth.
            // From 0 to 5 with a line size of 2 it goes 2, 4, 5, each with its own OnChange.
            MoveControl(std::min(Target, FControlPosition + Step));
            Notify(tbLineDown);
        }
        else
        {
            MoveControl(std::max(Target, FControlPosition - Step));
            Notify(tbLineUp);
        }
        // Compared after the notification, so an OnChange handler that puts the position back also
        // ends the loop.
        if (FControlPosition == Before)
            break;
    }
    // Sent even when the thumb already stood at the target, so a successful call raises OnChange
    // at least once.
    Notify(tbEndTrack);
    return true;
}
