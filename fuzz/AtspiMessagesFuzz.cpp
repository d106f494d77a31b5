// The AT-SPI back end's message handling under calls built from the fuzzer's bytes: any object
// path, interface and member, with arguments of any types and values. Every call must be
// answered (a return or an error) and none may crash. The tree is a small one of its own.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <systemd/sd-bus.h>

#include "platform/accessibility/atspi/AtspiBackend.h"
#include "platform/accessibility/atspi/PeerBuses.h"

namespace
{

// Turns the input bytes into D-Bus method calls, sends them from a client connection to the back
// end on the server connection, and traps when one stays unanswered. A TReader picks path,
// interface and member, then AppendArguments adds values without regard to the signature the
// member expects. Both ends run in one thread, so the loop has to drive them in turn. The TWorld
// is built once and kept, so a value changed by one call is still there for later calls and
// inputs.
class TNode : public TAccessible
{
public:
    TNode(TAccRole Role, std::string Name, TNode* Parent) : FRole(Role), FName(std::move(Name)), FParent(Parent)
    {
        // The parent keeps a plain pointer, so it must be constructed already and neither node may
        // move. Construction order decides the child index.
        if (Parent)
            Parent->FChildren.push_back(this);
    }
    TAccRole AccRole() const override { return FRole; }
    std::string AccName() const override { return FName; }
    TAccStates AccStates() const override { return asEnabled | asShowing | (FValue ? asFocusable : 0); }
    TAccessible* AccParent() const override { return FParent; }
    int AccChildCount() const override { return static_cast<int>(FChildren.size()); }
    TAccessible* AccChild(int Index) const override
    {
        // The range check comes before the cast, so a negative index gives null instead of a huge
        // offset.
        return Index >= 0 && Index < AccChildCount() ? FChildren[static_cast<std::size_t>(Index)] : nullptr;
    }
    TAccessible* AccRelation(TAccRelation Relation) const override { return Relation == arLabelFor ? FLabelFor : nullptr; }
    TRect AccBounds() const override { return {10, 10, 60, 30}; }
    bool AccGetValue(TAccValue& Value) const override
    {
        if (!FValue)
            return false;
        Value = {0, 10, 1, FCurrent};
        return true;
    }
    bool AccSetValue(double Value) override
    {
        if (!FValue)
            return false;
        // Keeps FCurrent within the 0 to 10 that AccGetValue reports: 142 becomes 10 and -3
        // becomes 0. The notification follows even when the number stays the same.
        FCurrent = Value < 0 ? 0 : Value > 10 ? 10 : Value;
        AccNotify(*this, aeValueChanged);
        return true;
    }
    bool AccGetText(std::string& Text) const override
    {
        Text = FName;
        return FRole != arPanel;
    }
    int AccActionCount() const override { return FValue ? 2 : 0; }
    std::string AccActionName(int Index) const override { return Index == 0 ? "increment" : "decrement"; }
    // Index 0 steps up and any other index steps down. Going through AccSetValue keeps the limits,
    // so an increment at 10 stays at 10, and a node without a value returns false.
    bool AccDoAction(int Index) override { return AccSetValue(FCurrent + (Index == 0 ? 1 : -1)); }
    bool AccGrabFocus() override { return FValue; }

    // Makes the node a control with a value: it switches on the focusable state, the value, the
    // two actions and focus together.
    bool FValue = false;
    double FCurrent = 5;
    TNode* FLabelFor = nullptr;

private:
    TAccRole FRole;
    std::string FName;
    TNode* FParent;
    std::vector<TNode*> FChildren;
};

// Member order matters: each node's constructor writes to its parent, so parents are declared
// before children, and Root before the back end that takes its address.
struct TWorld
{
    TNode Root{arApplication, "App", nullptr};
    TNode Frame{arFrame, "Frame \xE4\x80\x81", &Root};
    TNode Panel{arPanel, "", &Frame};
    TNode Label{arLabel, "Label", &Panel};
    TNode Spin{arSpinButton, "12", &Panel};
    // These bytes are not valid UTF-8, which D-Bus strings must be, so calls that read this name
    // test how the back end copes.
    TNode Status{arStatusBar, "\x9F\xFF", &Frame};
    TAtspiBackend Backend{nullptr, &Root};
    sd_bus* Server = nullptr;
    sd_bus* Client = nullptr;
    std::vector<std::string> Paths;

    TWorld()
    {
        Spin.FValue = true;
        Label.FLabelFor = &Spin;
        if (!OpenPeerBuses(Server, Client))
            std::abort();
        Backend.Attach(Server);
        // Set before the first call, since a call that changes the spin button's value raises a
        // notification.
        GAccNotifier = &Backend;
        for (const TAccessible* Node : {static_cast<const TAccessible*>(&Root), static_cast<const TAccessible*>(&Frame),
                                        static_cast<const TAccessible*>(&Panel), static_cast<const TAccessible*>(&Label),
                                        static_cast<const TAccessible*>(&Spin), static_cast<const TAccessible*>(&Status)})
            Paths.push_back(Backend.PathOf(Node));
        // Paths not taken from a node, so that calls also go to other kinds of address.
        Paths.push_back("/org/a11y/atspi/accessible/999");
        Paths.push_back("/org/a11y/atspi/accessible");
        Paths.push_back(TAtspiBackend::CachePath);
        Paths.push_back("/");
    }
};

// Chosen independently of the member, so a call may name a member its interface lacks. The same
// strings serve as arguments, as the property calls take an interface name.
const char* const Interfaces[] = {
    "org.a11y.atspi.Accessible", "org.a11y.atspi.Application", "org.a11y.atspi.Component", "org.a11y.atspi.Text",
    "org.a11y.atspi.Value",      "org.a11y.atspi.Action",      "org.a11y.atspi.Cache",     "org.freedesktop.DBus.Properties",
    "org.freedesktop.DBus.Introspectable", "org.freedesktop.DBus.Peer",
};
const char* const Members[] = {
    "GetChildAtIndex", "GetChildren", "GetIndexInParent", "GetRelationSet", "GetRole", "GetRoleName", "GetState",
    "GetAttributes", "GetApplication", "GetInterfaces", "GetLocale", "GetApplicationBusAddress", "Contains",
    "GetAccessibleAtPoint", "GetExtents", "GetPosition", "GetSize", "GrabFocus", "GetText", "GetStringAtOffset",
    "GetTextAtOffset", "GetTextBeforeOffset", "GetTextAfterOffset", "GetCharacterAtOffset", "GetAttributeRun",
    "GetCharacterExtents", "GetRangeExtents", "GetName", "GetActions", "DoAction", "GetItems", "Get", "GetAll", "Set",
    "Introspect", "Ping", "RegisterEventListener",
};
const char* const Names[] = {"Name", "CurrentValue", "Id", "NActions", "CharacterCount", "Parent", "MinimumValue", ""};

struct TReader
{
    const std::uint8_t* Data;
    std::size_t Size;
    // Past the end it gives 0 and stays put, so a call begun on the last byte can still be
    // completed.
    std::uint8_t Byte() { return Size ? (--Size, *Data++) : 0; }
    std::uint32_t Word()
    {
        std::uint32_t W = 0;
        // The first byte is the highest: 0, 0, 1, 2 give 258. A lone last byte of 1 gives
        // 16777216, as the rest read as 0.
        for (int I = 0; I < 4; ++I)
            W = W << 8 | Byte();
        return W;
    }
};

void AppendArguments(sd_bus_message* M, TReader& R)
{
    // Zero to four arguments: a byte of 7 gives two.
    const int Count = R.Byte() % 5;
    for (int I = 0; I < Count; ++I)
    {
        switch (R.Byte() % 8)
        {
        case 0: { const std::int32_t V = static_cast<std::int32_t>(R.Word()); sd_bus_message_append_basic(M, 'i', &V); break; }
        case 1: { const std::uint32_t V = R.Word(); sd_bus_message_append_basic(M, 'u', &V); break; }
        case 2: { const double V = static_cast<std::int32_t>(R.Word()) / 7.0; sd_bus_message_append_basic(M, 'd', &V); break; }
        // sd-bus reads a boolean through a pointer to int, so V must not be a bool.
        case 3: { const int V = R.Byte() & 1; sd_bus_message_append_basic(M, 'b', &V); break; }
        case 4: sd_bus_message_append_basic(M, 's', Interfaces[R.Byte() % std::size(Interfaces)]); break;
        case 5: sd_bus_message_append_basic(M, 's', Names[R.Byte() % std::size(Names)]); break;
        case 6:
        {
            const std::uint8_t Kind = R.Byte();
            // The variant is what a property Set carries: an odd byte gives a double (a word of 30
            // becomes 10.0), an even one a string.
            if (Kind & 1)
                sd_bus_message_append(M, "v", "d", static_cast<std::int32_t>(R.Word()) / 3.0);
            else
                sd_bus_message_append(M, "v", "s", "x");
            break;
        }
        default: { const std::int16_t V = static_cast<std::int16_t>(R.Word()); sd_bus_message_append_basic(M, 'n', &V); break; }
        }
    }
}

}    // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static TWorld World;
    TReader R{Data, Size};
    // Each round takes at least the path byte, so the loop ends.
    while (R.Size > 0)
    {
        sd_bus_message* Call = nullptr;
        const std::string& Path = World.Paths[R.Byte() % World.Paths.size()];
        if (sd_bus_message_new_method_call(World.Client, &Call, nullptr, Path.c_str(), Interfaces[R.Byte() % std::size(Interfaces)],
                                           Members[R.Byte() % std::size(Members)]) < 0)
            break;
        AppendArguments(Call, R);
        bool Answered = false;
        sd_bus_slot* Slot = nullptr;
        // Runs for a normal return and for an error reply alike, as either counts as an answer.
        auto OnAnswer = [](sd_bus_message*, void* Userdata, sd_bus_error*) {
            *static_cast<bool*>(Userdata) = true;
            return 0;
        };
        if (sd_bus_call_async(World.Client, &Slot, Call, OnAnswer, &Answered, 0) >= 0)
        {
            // The limit turns a lost answer into a trap instead of an endless wait.
            for (int Round = 0; Round < 200 && !Answered; ++Round)
            {
                World.Backend.Dispatch();
                // Handles everything waiting on the client; zero means nothing is left and a
                // negative result is an error.
                while (sd_bus_process(World.Client, nullptr) > 0)
                {
                }
            }
            // Every call gets an answer: a lost one would leave a screen reader waiting.
            if (!Answered)
                __builtin_trap();
        }
        // Dropped before Answered goes out of scope, because the callback holds its address.
        sd_bus_slot_unref(Slot);
        sd_bus_message_unref(Call);
    }
    return 0;
}

// The fuzzer's objects have no program around them: the notifier lives here.
TAccNotifier* GAccNotifier = nullptr;
