#pragma once
// The accessible tree: what an assistive technology (a screen reader) learns of each object and
// may do with it, independent of the bus that carries it. The controls describe themselves
// through these members (the defaults are on TControl); a back end (the AT-SPI module on Linux)
// walks the tree and answers for it.
//
// The notifier: every change a screen reader should hear about (focus, a name, a value, a text)
// is reported through AccNotify. While no back end is loaded that is one null check.
#include <cstdint>
#include <string>

#include "platform/display/Display.h"
#include "platform/graphics/Geometry.h"

enum TAccRole : std::uint8_t
{
    arUnknown,
    arApplication,
    arFrame,
    arPanel,
    arLabel,
    arImage,
    arSpinButton,
    arSlider,
    arStatusBar,
    arEdit,
};

// States as bits of one word.
enum TAccState : std::uint32_t
{
    asEnabled = 1u << 0,
    asSensitive = 1u << 1,
    asVisible = 1u << 2,
    asShowing = 1u << 3,
    asFocusable = 1u << 4,
    asFocused = 1u << 5,
    asActive = 1u << 6,
    asHorizontal = 1u << 7,
    asVertical = 1u << 8,
    asSingleLine = 1u << 9,
    asEditable = 1u << 10,
    asReadOnly = 1u << 11,
    asSelectableText = 1u << 12,
};
using TAccStates = std::uint32_t;

enum TAccRelation : std::uint8_t { arLabelFor, arLabelledBy };

struct TAccValue
{
    double Minimum = 0;
    double Maximum = 0;
    double Step = 0;
    double Current = 0;
};

enum TAccEvent : std::uint8_t
{
    aeFocused,          // the object got the keyboard focus
    aeUnfocused,        // and lost it
    aeActivated,        // a frame's window became the active one
    aeDeactivated,
    aeNameChanged,
    aeDescriptionChanged,
    aeValueChanged,
    aeTextChanged,      // the whole text was replaced
    aeStateChanged,     // enabled, showing or the like; the back end compares
    aeDestroyed,        // the object is going away: forget every reference to it
};

class TAccessible;

class TAccNotifier
{
public:
    virtual ~TAccNotifier() = default;
    virtual void AccEvent(TAccessible& Source, TAccEvent Event) = 0;
    // Text for the screen reader to speak at once, with no object changing (a result that
    // follows from the user's last action).
    virtual void AccAnnounce(TAccessible& Source, const std::string& Text) = 0;
    // A key press or release before the window handles it; true when an assistive technology
    // took it as its own command (the window then never sees it).
    virtual bool AccKey(const TInputEvent& /*Key*/) { return false; }
};

// Set while a back end is loaded.
extern TAccNotifier* GAccNotifier;

inline void AccNotify(TAccessible& Source, TAccEvent Event)
{
    if (GAccNotifier != nullptr) [[unlikely]]
        GAccNotifier->AccEvent(Source, Event);
}

inline bool AccKeyConsumed(const TInputEvent& Key)
{
    return GAccNotifier != nullptr && GAccNotifier->AccKey(Key);
}

inline void AccAnnounce(TAccessible& Source, const std::string& Text)
{
    if (GAccNotifier != nullptr) [[unlikely]]
        GAccNotifier->AccAnnounce(Source, Text);
}

// Texts are Windows-1252, as everywhere in the layer; a back end converts them.
class TAccessible
{
public:
    virtual ~TAccessible() = default;

    virtual TAccRole AccRole() const { return arUnknown; }
    virtual std::string AccName() const { return {}; }
    virtual std::string AccDescription() const { return {}; }
    virtual TAccStates AccStates() const { return 0; }

    // The tree as the screen reader sees it: some objects (an up-down that is part of its edit's
    // spin button) are left out by their parent.
    virtual TAccessible* AccParent() const { return nullptr; }
    virtual int AccChildCount() const { return 0; }
    virtual TAccessible* AccChild(int /*Index*/) const { return nullptr; }
    virtual TAccessible* AccRelation(TAccRelation /*Relation*/) const { return nullptr; }

    // The rectangle in the window's client area (the frame: its whole client area).
    virtual TRect AccBounds() const { return {}; }
    // Focuses the object as a click would; false when it cannot take the focus.
    virtual bool AccGrabFocus() { return false; }

    // Value: false when the object has none.
    virtual bool AccGetValue(TAccValue& /*Value*/) const { return false; }
    // Moves the value toward Value as the user's own input would; false when refused.
    virtual bool AccSetValue(double /*Value*/) { return false; }

    // Text: false when the object has none.
    virtual bool AccGetText(std::string& /*Text*/) const { return false; }

    // Actions, by index.
    virtual int AccActionCount() const { return 0; }
    virtual std::string AccActionName(int /*Index*/) const { return {}; }
    virtual bool AccDoAction(int /*Index*/) { return false; }

    // The application object only: the toolkit's name and version.
    virtual std::string AccToolkitName() const { return {}; }
    virtual std::string AccToolkitVersion() const { return {}; }
};

// The index of Child among Parent's accessible children, or -1.
inline int AccIndexInParent(const TAccessible& Child)
{
    const TAccessible* Parent = Child.AccParent();
    if (Parent == nullptr)
        return -1;
    const int Count = Parent->AccChildCount();
    for (int I = 0; I < Count; ++I)
        if (Parent->AccChild(I) == &Child)
            return I;
    return -1;
}
