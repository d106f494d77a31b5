// The controls' notifications turned into AT-SPI events, each sent only when some client listens.
#include "platform/accessibility/atspi/AtspiBackend.h"

#include <string>
#include <utility>

// Builds and sends the bus signals for one accessible object at a time. AccEvent is the hub: for
// names, texts and states it compares the control's present value with the record kept in FKnown,
// then asks Listened before passing the event to EmitStateChange or EmitObject. AnnounceFocusAgain
// replays activation and focus through that same hub, while AccAnnounce leaves FKnown alone. The
// record is updated even when nobody listens, so the next comparison starts from the latest value.
// FIds and FKnown are keyed by the object's address, so aeDestroyed has to arrive before that
// address can be reused.
void TAtspiBackend::EmitObject(const TAccessible& Source, const char* Interface, const char* Member, const char* Detail, int Detail1,
                               int Detail2, char VariantType, const void* Variant)
{
    if (!FBus)
        return;
    const std::string Path = PathOf(&Source);
    sd_bus_message* Message = nullptr;
    if (sd_bus_message_new_signal(FBus, &Message, Path.c_str(), Interface, Member) < 0)
        return;
    // The body is a detail string, two integers, a variant and a dictionary left empty; gaining
    // focus gives "focused", 1, 0, integer 0. Each append runs only if the one before succeeded,
    // so a half-filled message is never sent.
    int Result = sd_bus_message_append(Message, "sii", Detail, Detail1, Detail2);
    if (Result >= 0)
    {
        // VariantType decides how the untyped pointer is read: 'd' needs a valid double, while 'i'
        // takes null as 0. Strings must already be UTF-8, which D-Bus requires.
        switch (VariantType)
        {
        case 's': Result = sd_bus_message_append(Message, "v", "s", static_cast<const char*>(Variant)); break;
        case 'd': Result = sd_bus_message_append(Message, "v", "d", *static_cast<const double*>(Variant)); break;
        case 'i': Result = sd_bus_message_append(Message, "v", "i", Variant ? *static_cast<const int*>(Variant) : 0); break;
        default: Result = sd_bus_message_append(Message, "v", "i", 0); break;
        }
    }
    if (Result >= 0)
        Result = sd_bus_message_append(Message, "a{sv}", 0);
    if (Result >= 0)
        sd_bus_send(FBus, Message, nullptr);
    // Reached after success and failure alike; it drops only the reference held here, as a queued
    // message keeps its own.
    sd_bus_message_unref(Message);
}

void TAtspiBackend::EmitStateChange(const TAccessible& Source, const char* State, bool On)
{
    if (Listened(std::string("object:state-changed:") + State))
        EmitObject(Source, "org.a11y.atspi.Event.Object", "StateChanged", State, On ? 1 : 0, 0, 'i', nullptr);
}

void TAtspiBackend::AnnounceFocusAgain()
{
    // A window focused before the registry knew us: say so again, or the screen reader, which
    // dropped the first events, never learns where the focus is.
    for (int I = 0; I < FRoot->AccChildCount(); ++I)
    {
        TAccessible* Frame = FRoot->AccChild(I);
        if (Frame == nullptr || (Frame->AccStates() & asActive) == 0)
            continue;
        // Activation goes out before focus, so a client knows the window before it hears of a
        // control inside it.
        AccEvent(*Frame, aeActivated);
        // The focused control, searched breadth-first over the small tree.
        std::vector<TAccessible*> Pending{Frame};
        // Indexing stays valid while push_back grows the vector, where an iterator would not. The
        // cap bounds the visits for each frame.
        for (std::size_t N = 0; N < Pending.size() && N < 4096; ++N)
        {
            TAccessible* Object = Pending[N];
            if (Object != Frame && (Object->AccStates() & asFocused) != 0)
            {
                AccEvent(*Object, aeFocused);
                break;
            }
            for (int C = 0; C < Object->AccChildCount(); ++C)
                if (TAccessible* Child = Object->AccChild(C))
                    Pending.push_back(Child);
        }
    }
}

void TAtspiBackend::AccEvent(TAccessible& Source, TAccEvent Event)
{
    if (Event == aeDestroyed)
    {
        // Handled before the bus check so that the records go even without a connection. FObjects
        // is cleared first because its key is read through It, which the next erase invalidates.
        if (auto It = FIds.find(&Source); It != FIds.end())
        {
            FObjects.erase(It->second);
            FIds.erase(It);
        }
        FKnown.erase(&Source);
        return;
    }
    if (!FBus)
        return;
    // The first event from an object creates its record here with default values.
    TKnown& Known = FKnown[&Source];
    switch (Event)
    {
    case aeFocused:
    case aeUnfocused:
        EmitStateChange(Source, "focused", Event == aeFocused);
        break;
    case aeActivated:
    case aeDeactivated:
    {
        const bool On = Event == aeActivated;
        if (Listened(On ? "window:activate" : "window:deactivate"))
        {
            const std::string Name = Utf8FromAnsi(Source.AccName());
            EmitObject(Source, "org.a11y.atspi.Event.Window", On ? "Activate" : "Deactivate", "", 0, 0, 's', Name.c_str());
        }
        EmitStateChange(Source, "active", On);
        break;
    }
    case aeNameChanged:
    {
        std::string Name = Source.AccName();
        // A repeated notification with an unchanged name sends nothing.
        if (Name == Known.Name)
            break;
        Known.Name = std::move(Name);
        if (Listened("object:property-change:accessible-name"))
        {
            const std::string Utf8 = Utf8FromAnsi(Known.Name);
            EmitObject(Source, "org.a11y.atspi.Event.Object", "PropertyChange", "accessible-name", 0, 0, 's', Utf8.c_str());
        }
        break;
    }
    case aeDescriptionChanged:
        if (Listened("object:property-change:accessible-description"))
        {
            // Descriptions are not remembered, so each notification sends a signal if someone
            // listens.
            const std::string Utf8 = Utf8FromAnsi(Source.AccDescription());
            EmitObject(Source, "org.a11y.atspi.Event.Object", "PropertyChange", "accessible-description", 0, 0, 's', Utf8.c_str());
        }
        break;
    case aeValueChanged:
    {
        TAccValue Value;
        if (Source.AccGetValue(Value) && Listened("object:property-change:accessible-value"))
            EmitObject(Source, "org.a11y.atspi.Event.Object", "PropertyChange", "accessible-value", 0, 0, 'd', &Value.Current);
        break;
    }
    case aeTextChanged:
    {
        std::string Text;
        if (!Source.AccGetText(Text) || Text == Known.Text)
            break;
        // The old text is moved out before the new one replaces it. Going from "cat" to "cart"
        // sends delete 0, 3, "cat" and then insert 0, 4, "cart".
        const std::string Old = std::move(Known.Text);
        Known.Text = Text;
        // One change is the old text deleted and the new one inserted, in characters.
        if (!Old.empty() && Listened("object:text-changed:delete"))
        {
            const std::string Utf8 = Utf8FromAnsi(Old);
            // The length comes from the Windows-1252 string, one byte a character; the UTF-8 copy
            // can be longer.
            EmitObject(Source, "org.a11y.atspi.Event.Object", "TextChanged", "delete", 0, static_cast<int>(Old.size()), 's', Utf8.c_str());
        }
        if (!Text.empty() && Listened("object:text-changed:insert"))
        {
            const std::string Utf8 = Utf8FromAnsi(Text);
            EmitObject(Source, "org.a11y.atspi.Event.Object", "TextChanged", "insert", 0, static_cast<int>(Text.size()), 's', Utf8.c_str());
        }
        break;
    }
    case aeStateChanged:
    {
        const TAccStates States = Source.AccStates();
        // XOR leaves just the bits that differ: if visible was known and the object is now visible
        // and enabled, only "enabled" is sent, with 1.
        const TAccStates Changed = States ^ Known.States;
        Known.States = States;
        const std::pair<TAccState, const char*> Watched[] = {
            {asEnabled, "enabled"}, {asSensitive, "sensitive"}, {asVisible, "visible"}, {asShowing, "showing"}};
        for (const auto& [Bit, Name] : Watched)
            if (Changed & Bit)
                EmitStateChange(Source, Name, (States & Bit) != 0);
        break;
    }
    case aeDestroyed:
        break;
    }
}

void TAtspiBackend::AccAnnounce(TAccessible& Source, const std::string& Text)
{
    if (!FBus || Text.empty() || !Listened("object:announcement"))
        return;
    const std::string Utf8 = Utf8FromAnsi(Text);
    constexpr int Polite = 1;
    EmitObject(Source, "org.a11y.atspi.Event.Object", "Announcement", "", Polite, 0, 's', Utf8.c_str());
}
