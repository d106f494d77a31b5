#pragma once
// The track bar: a thumb on a sunken channel over a 32-bit range, with tick marks.
//
// Every scroll notification of the control (a line or page step, a jump to an end, each new
// position while the thumb is dragged, the thumb's release, and the end of every key or mouse
// action) stores the control's position as Position and raises OnChange, whatever the kind and
// whether the position moved. Setting Position, Min or Max from code holds the position within
// the range and raises nothing.
//
// The geometry (TTrackBarGeometry) is free of the control so it can be tested on its own.
#include <cstdint>
#include <string>

#include "platform/components/Control.h"
#include "platform/components/Timer.h"

enum TTrackBarOrientation { trHorizontal, trVertical };
enum TTickStyle { tsNone, tsAuto, tsManual };
enum TTickMark { tmBottomRight, tmTopLeft, tmBoth };

// What the control tells its component, in the classic notification codes' order.
enum TTrackBarNotification
{
    tbLineUp,
    tbLineDown,
    tbPageUp,
    tbPageDown,
    tbThumbPosition,
    tbThumbTrack,
    tbTop,
    tbBottom,
    tbEndTrack,
};

// Where the parts stand, in the control's coordinates. Computed along the scale (x for a
// horizontal bar) and across it, then turned for a vertical bar.
class TTrackBarGeometry
{
public:
    static constexpr int ThumbWidth = 11;         // along the scale
    static constexpr int ThumbBody = 15;          // across: the body, then the point
    static constexpr int ThumbPoint = ThumbWidth / 2 + 1;
    static constexpr int ThumbLength = ThumbBody + ThumbPoint;
    static constexpr int ChannelInset = 8;        // from the ends of the control
    static constexpr int ChannelThickness = 4;
    static constexpr int TickLength = 3;
    static constexpr int TickGap = 2;             // between the thumb and the ticks

    TTrackBarGeometry(TSize Size, TTrackBarOrientation Orientation, TTickMark TickMarks, int Min, int Max);

    TRect Channel() const;
    TRect Thumb(int Position) const;
    // Along the scale: the thumb's middle at Position, where its tick stands.
    int TickOffset(int Position) const;
    // The tick of Position below (right of) the channel, or above (left of) it; empty when that
    // side has no ticks.
    TRect Tick(int Position, bool BottomRight) const;
    // The position whose thumb middle is nearest to an along-the-scale coordinate.
    int PositionAt(int Along) const;
    int Along(TPoint Point) const { return FOrientation == trHorizontal ? Point.X : Point.Y; }
    // Across the scale: the thumb's first and past-last rows, and which way its point faces.
    int ThumbTop() const { return FThumbTop; }
    TTickMark TickMarks() const { return FTickMarks; }
    TTrackBarOrientation Orientation() const { return FOrientation; }
    // A rectangle given along and across the scale, in the control's coordinates.
    TRect Turn(TRect AlongAcross) const;

private:
    int TravelStart() const { return ChannelInset + ThumbWidth / 2; }
    int Travel() const { return FLength - 2 * ChannelInset - ThumbWidth; }

    TTrackBarOrientation FOrientation;
    TTickMark FTickMarks;
    int FMin;
    int FMax;
    int FLength = 0;       // along
    int FThickness = 0;    // across
    int FThumbTop = 0;
    int FChannelTop = 0;
};

class TTrackBar : public TCustomControl
{
public:
    static constexpr int PageRepeatDelayMs = 400;
    static constexpr int PageRepeatIntervalMs = 100;

    explicit TTrackBar(TComponent* Owner);
    ~TTrackBar() override;
    std::string ClassName() const override { return "TTrackBar"; }

    // The position the component last took from the control (before each OnChange), or the
    // one set from code.
    int Position() const { return FPosition; }
    void SetPosition(int Value);
    int Min() const { return FMin; }
    void SetMin(int Value);
    int Max() const { return FMax; }
    void SetMax(int Value);
    int LineSize() const { return FLineSize; }
    void SetLineSize(int Value) { FLineSize = Value; }
    int PageSize() const { return FPageSize; }
    void SetPageSize(int Value) { FPageSize = Value; }
    int Frequency() const { return FFrequency; }
    void SetFrequency(int Value);
    TTrackBarOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TTrackBarOrientation Value);
    TTickStyle TickStyle() const { return FTickStyle; }
    void SetTickStyle(TTickStyle Value);
    TTickMark TickMarks() const { return FTickMarks; }
    void SetTickMarks(TTickMark Value);
    // The selection range shown in the channel; none while both are 0.
    int SelStart() const { return FSelStart; }
    void SetSelStart(int Value);
    int SelEnd() const { return FSelEnd; }
    void SetSelEnd(int Value);

    TTrackBarGeometry Geometry() const;
    // The control's own position (what the user moves).
    int ControlPosition() const { return FControlPosition; }
    bool Dragging() const { return FDragging; }

    TNotifyEvent OnChange;

    // Accessibility: a slider over Min..Max in line steps. Setting the value moves the thumb one
    // line at a time toward it, each step notified as an arrow key's, and ends the action as the
    // key's release does.
    TAccRole AccRole() const override { return arSlider; }
    TAccStates AccStates() const override;
    bool AccGetValue(TAccValue& Value) const override;
    bool AccSetValue(double Value) override;

    void Paint() override;
    bool Opaque() const override { return true; }
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
    void KeyUp(std::uint16_t& Key, TShiftState Shift) override;

protected:
    void FocusChanged(bool HasFocus) override;
    void CancelMode() override;

private:
    // The control moves its own position (held within the range) and repaints.
    void MoveControl(int Value);
    // The component's side of a notification: take the position, raise OnChange.
    void Notify(TTrackBarNotification Kind);
    void PageStep();
    void PageTick();
    // The mouse action ends (the button released, or the pointer lost): its notifications.
    void EndMouseAction();
    static bool IsScrollKey(std::uint16_t Key);
    void DrawThumb(TCanvas& Canvas, const TTrackBarGeometry& Geometry) const;

    int FMin = 0;
    int FMax = 10;
    int FPosition = 0;
    int FControlPosition = 0;
    int FLineSize = 1;
    int FPageSize = 2;
    int FFrequency = 1;
    TTrackBarOrientation FOrientation = trHorizontal;
    TTickStyle FTickStyle = tsAuto;
    TTickMark FTickMarks = tmBottomRight;
    int FSelStart = 0;
    int FSelEnd = 0;
    bool FHasFocus = false;

    bool FDragging = false;
    int FDragOffset = 0;       // from the thumb's middle to where it was grabbed, along
    bool FPaging = false;
    int FPageDirection = 0;    // -1 toward Min, +1 toward Max
    int FPointerAlong = 0;
    TTimer FPageTimer;
};
