#pragma once
// The AT-SPI2 back end: the accessible tree spoken over the accessibility bus with sd-bus.
//
// It registers the application with the registry (Socket.Embed), answers the interfaces the
// screen reader reads (Accessible, Application, Component, Text, Value, Action, and the Cache
// at /org/a11y/atspi/cache) for every object under the root, and turns the controls'
// notifications into AT-SPI events, but only events some client listens for (the registry's
// list, kept up to date from its signals). Keys go to the registry's keystroke listeners first,
// when there are any. It registers again when the registry restarts, and when the bus goes
// away it closes the connection and is waited on no more.
//
// AtspiConnection.cpp holds the connection and the registration, AtspiEvents.cpp the events,
// AtspiInterfaces.h the object interfaces (one file each), AtspiBackend.cpp the rest.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <systemd/sd-bus.h>

#include "platform/accessibility/Backend.h"

class TAtspiBackend final : public TAccBackend
{
public:
    static constexpr const char* RootPath = "/org/a11y/atspi/accessible/root";
    static constexpr const char* ObjectPrefix = "/org/a11y/atspi/accessible";
    static constexpr const char* NullPath = "/org/a11y/atspi/null";
    static constexpr const char* CachePath = "/org/a11y/atspi/cache";
    static constexpr const char* RegistryName = "org.a11y.atspi.Registry";
    static constexpr const char* DeviceEventControllerPath = "/org/a11y/atspi/registry/deviceeventcontroller";

    TAtspiBackend(TDisplay* Display, TAccessible* Root);
    ~TAtspiBackend() override;
    TAtspiBackend(const TAtspiBackend&) = delete;
    TAtspiBackend& operator=(const TAtspiBackend&) = delete;

    // Connects and asks the registry to embed the root; false when the bus cannot be reached.
    bool Connect(const char* Address);
    // Serves an already connected bus (a test's pair of sockets): no registration.
    bool Attach(sd_bus* Bus);

    // TAccNotifier
    void AccEvent(TAccessible& Source, TAccEvent Event) override;
    void AccAnnounce(TAccessible& Source, const std::string& Text) override;
    // Forwards the key to the registry's keystroke listeners, when there are any, and waits for
    // their verdict at most KeyWaitMs, serving incoming calls meanwhile.
    bool AccKey(const TInputEvent& Key) override;
    static constexpr int KeyWaitMs = 300;
    // TWaitSource
    int WaitFd() const override;
    short WaitEvents() const override;
    int WaitTimeoutMs() const override;
    void Dispatch() override;
    bool Alive() const override { return FBus != nullptr; }

    // The object an object path names, or nullptr.
    TAccessible* ObjectAt(const char* Path) const;
    // The path of an object, numbering it on first sight.
    std::string PathOf(const TAccessible* Object);
    const std::string& UniqueName() const { return FUniqueName; }
    TAccessible* Root() const { return FRoot; }
    TDisplay* Display() const { return FDisplay; }
    // Appends an object reference (so): this connection's name and the object's path; the
    // desktop for the root's parent; the null reference for nullptr.
    int AppendReference(sd_bus_message* Message, const TAccessible* Object);
    int AppendParentReference(sd_bus_message* Message, const TAccessible& Object);
    // Whether some client listens for the event (as "object:state-changed:focused").
    bool Listened(const std::string& Event) const;
    // The interfaces an object answers, by their D-Bus names.
    std::vector<const char*> InterfacesOf(const TAccessible& Object) const;

    // Who listens, as the registry would have said (for a connection without a registry).
    void SetKnownListeners(const std::vector<std::string>& Events);

private:
    struct TListener
    {
        std::string Bus;
        std::string Event;    // normalised: lower case, no '-' or '_'
    };
    struct TKnown
    {
        std::string Name;
        std::string Text;
        TAccStates States = 0;
    };

    bool Serve();
    void Embed();
    void QueryListeners();
    void QueryKeystrokeListeners();
    void Disconnect();
    void Remember(TAccessible& Object);
    void RememberTree(TAccessible& Object, int Depth);
    void EmitObject(const TAccessible& Source, const char* Interface, const char* Member, const char* Detail, int Detail1,
                    int Detail2, char VariantType, const void* Variant);
    void EmitStateChange(const TAccessible& Source, const char* State, bool On);
    void AnnounceFocusAgain();

    static int OnEmbedReply(sd_bus_message* Reply, void* Userdata, sd_bus_error* Error);
    static int OnListenersReply(sd_bus_message* Reply, void* Userdata, sd_bus_error* Error);
    static int OnListenerRegistered(sd_bus_message* Message, void* Userdata, sd_bus_error* Error);
    static int OnListenerDeregistered(sd_bus_message* Message, void* Userdata, sd_bus_error* Error);
    static int OnNameOwnerChanged(sd_bus_message* Message, void* Userdata, sd_bus_error* Error);
    static int OnKeystrokeListenersReply(sd_bus_message* Reply, void* Userdata, sd_bus_error* Error);
    static int OnKeystrokeListenerChanged(sd_bus_message* Message, void* Userdata, sd_bus_error* Error);

    TDisplay* FDisplay;
    TAccessible* FRoot;
    sd_bus* FBus = nullptr;
    std::vector<sd_bus_slot*> FSlots;
    sd_bus_slot* FEmbedCall = nullptr;
    sd_bus_slot* FListenersCall = nullptr;
    sd_bus_slot* FKeystrokeListenersCall = nullptr;
    std::string FUniqueName;
    std::string FDesktopName;    // the registry's reference for our parent
    std::string FDesktopPath;
    std::string FRegistryOwner;  // the owner that embedded us
    std::string FLatestOwner;    // the owner last seen taking the registry's name
    bool FEmbedPending = false;
    bool FListenersKnown = false;
    std::vector<TListener> FListeners;
    std::vector<std::string> FKeystrokeListeners;    // the bus names, one per registration

    std::unordered_map<const TAccessible*, std::uint32_t> FIds;
    std::unordered_map<std::uint32_t, TAccessible*> FObjects;
    std::unordered_map<const TAccessible*, TKnown> FKnown;    // for the old text of a change
    std::uint32_t FNextId = 1;
};

// Windows-1252 to UTF-8, and back where a client sends text (characters it cannot hold
// become '?').
std::string Utf8FromAnsi(const std::string& Text);
// Normalises an event name for matching: lower case, without '-' and '_'.
std::string NormaliseEventName(const std::string& Name);
// Whether a listener's (normalised) event covers an event: equal, empty, or a prefix ending at
// a ':' of the event.
bool ListenerCovers(const std::string& Listener, const std::string& Event);

// Registers the object interfaces on a bus; defined with the interfaces.
int AddAtspiObjects(sd_bus* Bus, TAtspiBackend& Backend, std::vector<sd_bus_slot*>& Slots);
