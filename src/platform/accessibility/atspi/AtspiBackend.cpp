// The text conversions, the keys handed to the registry's keystroke listeners, the hooks of the
// wait loop, and the numbering of the objects.
#include "platform/accessibility/atspi/AtspiBackend.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <ctime>

#include <poll.h>

namespace
{

// The Windows-1252 characters 0x80..0x9F that are not the Latin-1 controls.
constexpr char32_t Ansi80[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// Writes one character as one, two or three bytes: 0x41 stays 41, 0xE9 becomes C3 A9 and 0x20AC
// becomes E2 82 AC. There is no four-byte form, so C must not exceed 0xFFFF; the values
// Utf8FromAnsi passes stay below that.
void AppendUtf8(std::string& Out, char32_t C)
{
    if (C < 0x80)
        Out += static_cast<char>(C);
    else if (C < 0x800)
    {
        Out += static_cast<char>(0xC0 | (C >> 6));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    }
    else
    {
        Out += static_cast<char>(0xE0 | (C >> 12));
        Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    }
}

// Must stay on CLOCK_MONOTONIC: WaitTimeoutMs subtracts this from the time sd_bus_get_timeout
// gives, which is on the same clock. A change of the wall clock does not disturb the waits either.
std::uint64_t MonotonicUs()
{
    timespec Now{};
    clock_gettime(CLOCK_MONOTONIC, &Now);
    return static_cast<std::uint64_t>(Now.tv_sec) * 1000000u + static_cast<std::uint64_t>(Now.tv_nsec) / 1000u;
}

// Deeper than any form: a guard against a tree that loops.
constexpr int MaxDepth = 64;

}    // namespace

std::string Utf8FromAnsi(const std::string& Text)
{
    std::string Out;
    Out.reserve(Text.size());
    for (const char Byte : Text)
    {
        // Where char is signed, a byte such as 0xE9 would be negative and miss both the range test
        // and its code point, so it is made unsigned first.
        const auto C = static_cast<unsigned char>(Byte);
        // Only 0x80..0x9F go through the table, so byte 0x80 becomes 0x20AC; every other byte
        // already equals its code point.
        AppendUtf8(Out, C >= 0x80 && C < 0xA0 ? Ansi80[C - 0x80] : static_cast<char32_t>(C));
    }
    return Out;
}

// Both sides of a match must pass through here, since ListenerCovers compares the characters as
// they are. "object:state-changed:focused" becomes "object:statechanged:focused", and a name made
// only of colons becomes empty, which covers every event.
std::string NormaliseEventName(const std::string& Name)
{
    std::string Out;
    Out.reserve(Name.size());
    for (const char C : Name)
        if (C != '-' && C != '_')
            Out += static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    // "object:" and "object" listen for the same.
    while (!Out.empty() && Out.back() == ':')
        Out.pop_back();
    return Out;
}

bool ListenerCovers(const std::string& Listener, const std::string& Event)
{
    if (Listener.empty() || Listener == Event)
        return true;
    // The character after the prefix must be a colon, so that a match ends at a whole part of the
    // name. "object:statechanged" covers "object:statechanged:focused", but "object:state" does
    // not, because a 'c' follows it there.
    return Event.size() > Listener.size() && Event.compare(0, Listener.size(), Listener) == 0 && Event[Listener.size()] == ':';
}

// ---------------------------------------------------------------------------------------------

TAtspiBackend::TAtspiBackend(TDisplay* Display, TAccessible* Root) : FDisplay(Display), FRoot(Root) {}

TAtspiBackend::~TAtspiBackend()
{
    Disconnect();
}

// ---- keys

void TAtspiBackend::QueryKeystrokeListeners()
{
    // Releasing the slot of an unfinished call cancels it, so an older answer cannot arrive later
    // and replace the newer list. sd_bus_slot_unref returns null, which clears the field.
    if (FKeystrokeListenersCall)
        FKeystrokeListenersCall = sd_bus_slot_unref(FKeystrokeListenersCall);
    sd_bus_call_method_async(FBus, &FKeystrokeListenersCall, RegistryName, DeviceEventControllerPath,
                             "org.a11y.atspi.DeviceEventController", "GetKeystrokeListeners", OnKeystrokeListenersReply, this, "");
}

int TAtspiBackend::OnKeystrokeListenersReply(sd_bus_message* Reply, void* Userdata, sd_bus_error*)
{
    auto& Self = *static_cast<TAtspiBackend*>(Userdata);
    // The call is over, so its slot is released and the field cleared before any early return;
    // Disconnect then has nothing left to release here.
    Self.FKeystrokeListenersCall = sd_bus_slot_unref(Self.FKeystrokeListenersCall);
    if (sd_bus_message_is_method_error(Reply, nullptr) || sd_bus_message_enter_container(Reply, 'a', "(souua(iisi)u(bbb))") < 0)
        return 0;
    // Collected apart from FKeystrokeListeners, so that a record whose fields cannot be read
    // leaves the previous list in place.
    std::vector<std::string> Buses;
    while (sd_bus_message_enter_container(Reply, 'r', "souua(iisi)u(bbb)") > 0)
    {
        const char* Bus = nullptr;
        // Only the bus name is kept. The other fields still have to be skipped, because sd-bus
        // does not leave a container that has unread content.
        if (sd_bus_message_read(Reply, "s", &Bus) < 0 || sd_bus_message_skip(Reply, "ouua(iisi)u(bbb)") < 0 ||
            sd_bus_message_exit_container(Reply) < 0)
            return 0;
        Buses.emplace_back(Bus);
    }
    Self.FKeystrokeListeners = std::move(Buses);
    return 0;
}

// Serves both the registered and the deregistered signal and tells them apart by the member name.
// A client that registered twice has two entries, and a deregistration removes just one of them,
// so the client stays listed until the second is gone.
int TAtspiBackend::OnKeystrokeListenerChanged(sd_bus_message* Message, void* Userdata, sd_bus_error*)
{
    auto& Self = *static_cast<TAtspiBackend*>(Userdata);
    const char* Bus = nullptr;
    if (sd_bus_message_enter_container(Message, 'r', "souua(iisi)u(bbb)") < 0 || sd_bus_message_read(Message, "s", &Bus) < 0)
        return 0;
    if (std::strcmp(sd_bus_message_get_member(Message), "KeystrokeListenerRegistered") == 0)
        Self.FKeystrokeListeners.emplace_back(Bus);
    else if (auto It = std::find(Self.FKeystrokeListeners.begin(), Self.FKeystrokeListeners.end(), Bus);
             It != Self.FKeystrokeListeners.end())
        Self.FKeystrokeListeners.erase(It);
    return 0;
}

bool TAtspiBackend::AccKey(const TInputEvent& Key)
{
    // With no connection or no listeners the key goes straight back to the caller, without a round
    // trip over the bus.
    if (!FBus || FKeystrokeListeners.empty() || (Key.Kind != ekKeyDown && Key.Kind != ekKeyUp))
        return false;
    // What a toolkit tells the listeners: a printable character as itself, any other key by
    // its keysym's name.
    const bool IsText = Key.Kind == ekKeyDown && Key.Text.size() == 1 && static_cast<unsigned char>(Key.Text[0]) >= 0x20 &&
                        Key.Text[0] != 0x7F;
    // Key.Text holds one Windows-1252 byte here, which may become several bytes in UTF-8, while
    // the message needs valid UTF-8.
    const std::string Name = IsText ? Utf8FromAnsi(Key.Text) : Key.KeyName;
    constexpr std::uint32_t KeyPressed = 0;
    constexpr std::uint32_t KeyReleased = 1;
    bool Answered = false;
    bool Consumed = false;
    // The reply callback is a plain function pointer and cannot capture, so the two flags reach it
    // through the user data pointer.
    struct TVerdict
    {
        bool* Answered;
        bool* Consumed;
    } Verdict{&Answered, &Consumed};
    auto OnVerdict = [](sd_bus_message* Reply, void* Userdata, sd_bus_error*) {
        auto& V = *static_cast<TVerdict*>(Userdata);
        // sd-bus reads a "b" into an int, so a bool here would be overwritten past its end.
        int Value = 0;
        *V.Answered = true;
        // An error reply counts as answered but not consumed: the wait ends at once and the key
        // takes its normal way.
        if (!sd_bus_message_is_method_error(Reply, nullptr) && sd_bus_message_read(Reply, "b", &Value) >= 0)
            *V.Consumed = Value != 0;
        return 0;
    };
    sd_bus_slot* Call = nullptr;
    const int Sent = sd_bus_call_method_async(
        FBus, &Call, RegistryName, DeviceEventControllerPath, "org.a11y.atspi.DeviceEventController", "NotifyListenersSync", OnVerdict,
        // The registry reads the keycode and the modifiers as signed, whatever its introspection says.
        &Verdict, "(uiiiisb)", Key.Kind == ekKeyDown ? KeyPressed : KeyReleased, static_cast<std::int32_t>(Key.KeySym),
        static_cast<std::int32_t>(Key.KeyCode), static_cast<std::int32_t>(Key.KeyModifiers), static_cast<std::int32_t>(Key.Time),
        Name.c_str(), IsText ? 1 : 0);
    if (Sent < 0)
        return false;
    // The wait keeps serving calls (a screen reader asks about the focus while it decides), and
    // ends after KeyWaitMs: a hung listener must not freeze the keyboard.
    const std::uint64_t Deadline = MonotonicUs() + KeyWaitMs * 1000u;
    while (!Answered && FBus)
    {
        // A positive result means something was handled and more may be ready, so the loop
        // processes again; only a zero leads on to the clock and the wait below.
        const int Result = sd_bus_process(FBus, nullptr);
        if (Result < 0)
        {
            // The slot holds the address of Verdict, which lives in this stack frame. It is
            // released on every way out after a successful send, or a later reply would write into
            // a dead frame.
            sd_bus_slot_unref(Call);
            Disconnect();
            return false;
        }
        if (Result > 0)
            continue;
        const std::uint64_t Now = MonotonicUs();
        if (Now >= Deadline)
            break;
        // sd_bus_wait takes a relative time in microseconds, hence the difference and not Deadline
        // itself. Now is below Deadline here, so the unsigned subtraction cannot wrap.
        if (sd_bus_wait(FBus, Deadline - Now) < 0)
        {
            sd_bus_slot_unref(Call);
            Disconnect();
            return false;
        }
    }
    if (Call)
        sd_bus_slot_unref(Call);    // a late verdict finds no one waiting
    // No answer in time is treated like a refusal, so the key is handled as usual.
    return Answered && Consumed;
}

// ---- the loop

int TAtspiBackend::WaitFd() const
{
    // Without a connection this is -1, a descriptor that poll ignores.
    return FBus ? sd_bus_get_fd(FBus) : -1;
}

short TAtspiBackend::WaitEvents() const
{
    const int Events = FBus ? sd_bus_get_events(FBus) : 0;
    // A negative value is an error code, not a set of poll flags; passed on, it would read as many
    // flags at once.
    return static_cast<short>(Events < 0 ? 0 : Events);
}

int TAtspiBackend::WaitTimeoutMs() const
{
    if (!FBus)
        return -1;
    std::uint64_t Until = 0;
    // Until is an absolute time in microseconds, and UINT64_MAX stands for no timeout; both that
    // and an error become -1, which poll takes as waiting without limit.
    if (sd_bus_get_timeout(FBus, &Until) < 0 || Until == UINT64_MAX)
        return -1;
    const std::uint64_t Now = MonotonicUs();
    if (Until <= Now)
        return 0;
    // Rounded up: 400 microseconds left give 1 ms and 1500 give 2 ms. Rounding down would turn the
    // 400 into 0, and the loop would spin until the time had come.
    const std::uint64_t Ms = (Until - Now + 999) / 1000;
    return static_cast<int>(std::min<std::uint64_t>(Ms, INT_MAX));
}

void TAtspiBackend::Dispatch()
{
    if (!FBus)
        return;
    // Everything that is ready, then back to the loop; a connection that fails is dropped, so
    // a dead bus is never polled again.
    for (int Round = 0; Round < 64; ++Round)
    {
        // The 64 rounds bound one visit, so a client that sends calls without pause cannot keep
        // the rest of the loop from running.
        const int Result = sd_bus_process(FBus, nullptr);
        if (Result < 0)
        {
            Disconnect();
            return;
        }
        if (Result == 0)
            break;
    }
    // Replies and events queued during the rounds are written out now instead of waiting for the
    // next wake-up.
    if (sd_bus_flush(FBus) < 0)
        Disconnect();
}

// ---- objects

TAccessible* TAtspiBackend::ObjectAt(const char* Path) const
{
    if (Path == nullptr)
        return nullptr;
    // Tested before the numbers, because the root's path also begins with ObjectPrefix but ends in
    // a word and would fail the digit check.
    if (std::strcmp(Path, RootPath) == 0)
        return FRoot;
    const std::size_t PrefixLength = std::strlen(ObjectPrefix);
    // The prefix has matched in full when Path[PrefixLength] is read, so that index is at worst
    // the terminating zero.
    if (std::strncmp(Path, ObjectPrefix, PrefixLength) != 0 || Path[PrefixLength] != '/')
        return nullptr;
    const char* Digits = Path + PrefixLength + 1;
    // Each number has one accepted spelling, the one PathOf writes: no leading zero, not empty. At
    // most nine digits keep Id at 999999999 or less, which fits 32 bits.
    if (*Digits == '\0' || *Digits == '0' || std::strlen(Digits) > 9)
        return nullptr;
    std::uint32_t Id = 0;
    for (const char* C = Digits; *C; ++C)
    {
        if (*C < '0' || *C > '9')
            return nullptr;
        Id = Id * 10 + static_cast<std::uint32_t>(*C - '0');
    }
    auto It = FObjects.find(Id);
    return It == FObjects.end() ? nullptr : It->second;
}

std::string TAtspiBackend::PathOf(const TAccessible* Object)
{
    if (Object == nullptr)
        return NullPath;
    if (Object == FRoot)
        return RootPath;
    auto It = FIds.find(Object);
    std::uint32_t Id = 0;
    if (It != FIds.end())
        Id = It->second;
    else
    {
        // Both maps are filled together: FIds gives the same object the same path next time, and
        // FObjects lets ObjectAt find the way back. Numbers start at 1, as ObjectAt refuses a
        // leading 0.
        Id = FNextId++;
        FIds.emplace(Object, Id);
        FObjects.emplace(Id, const_cast<TAccessible*>(Object));
    }
    return std::string(ObjectPrefix) + "/" + std::to_string(Id);
}

int TAtspiBackend::AppendReference(sd_bus_message* Message, const TAccessible* Object)
{
    if (Object == nullptr)
        return sd_bus_message_append(Message, "(so)", "", NullPath);
    // The string PathOf returns is a temporary, but it lives until the append has returned.
    return sd_bus_message_append(Message, "(so)", FUniqueName.c_str(), PathOf(Object).c_str());
}

int TAtspiBackend::AppendParentReference(sd_bus_message* Message, const TAccessible& Object)
{
    if (&Object == FRoot)
    {
        // The root's parent belongs to the registry and is known only after the reply to Embed;
        // until then the null reference is sent.
        if (FDesktopName.empty())
            return sd_bus_message_append(Message, "(so)", "", NullPath);
        return sd_bus_message_append(Message, "(so)", FDesktopName.c_str(), FDesktopPath.c_str());
    }
    return AppendReference(Message, Object.AccParent());
}

std::vector<const char*> TAtspiBackend::InterfacesOf(const TAccessible& Object) const
{
    std::vector<const char*> Names{"org.a11y.atspi.Accessible"};
    if (&Object == FRoot)
    {
        Names.push_back("org.a11y.atspi.Application");
        return Names;
    }
    Names.push_back("org.a11y.atspi.Component");
    // The text is thrown away; only whether AccGetText succeeds decides if the object has the
    // interface. The value below is probed in the same way.
    std::string Text;
    if (Object.AccGetText(Text))
        Names.push_back("org.a11y.atspi.Text");
    TAccValue Value;
    if (Object.AccGetValue(Value))
        Names.push_back("org.a11y.atspi.Value");
    if (Object.AccActionCount() > 0)
        Names.push_back("org.a11y.atspi.Action");
    return Names;
}

void TAtspiBackend::SetKnownListeners(const std::vector<std::string>& Events)
{
    FListeners.clear();
    for (const std::string& Event : Events)
        FListeners.push_back({":test", NormaliseEventName(Event)});
    // From here Listened goes by the list, so an empty Events silences every event.
    FListenersKnown = true;
}

bool TAtspiBackend::Listened(const std::string& Event) const
{
    // Before the registry has answered, an event nobody wants costs little, but one held back
    // would be lost to a reader that does listen.
    if (!FListenersKnown)
        return true;
    const std::string Normalised = NormaliseEventName(Event);
    return std::any_of(FListeners.begin(), FListeners.end(), [&](const TListener& L) { return ListenerCovers(L.Event, Normalised); });
}

void TAtspiBackend::Remember(TAccessible& Object)
{
    // Creates the entry on first sight and overwrites it afterwards, so there is one snapshot per
    // object, the latest.
    TKnown& Known = FKnown[&Object];
    Known.Name = Object.AccName();
    Known.States = Object.AccStates();
    Object.AccGetText(Known.Text);
}

void TAtspiBackend::RememberTree(TAccessible& Object, int Depth)
{
    // The root is at depth 0 and depth 64 is still remembered, which makes 65 levels.
    if (Depth > MaxDepth)
        return;
    Remember(Object);
    for (int I = 0; I < Object.AccChildCount(); ++I)
        if (TAccessible* Child = Object.AccChild(I))
            RememberTree(*Child, Depth + 1);
}
