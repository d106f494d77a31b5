// The connection to the bus and the registration with the registry: embedding the root, and
// keeping the list of who listens for which events as the registry comes, goes and reports.
#include "platform/accessibility/atspi/AtspiBackend.h"

#include <algorithm>
#include <cstring>

// Can be called in any state and more than once: each slot and the bus are cleared once released,
// so the destructor may follow a failed Connect. The slots go before the bus they belong to. With
// FBus null, Alive is false and the wait hooks report nothing to wait for.
void TAtspiBackend::Disconnect()
{
    if (FEmbedCall)
        FEmbedCall = sd_bus_slot_unref(FEmbedCall);
    if (FListenersCall)
        FListenersCall = sd_bus_slot_unref(FListenersCall);
    if (FKeystrokeListenersCall)
        FKeystrokeListenersCall = sd_bus_slot_unref(FKeystrokeListenersCall);
    FKeystrokeListeners.clear();
    for (sd_bus_slot* Slot : FSlots)
        sd_bus_slot_unref(Slot);
    FSlots.clear();
    if (FBus)
        FBus = sd_bus_flush_close_unref(FBus);
    FListeners.clear();
    // Without a list Listened answers true again; leaving this set with an empty list would mean
    // that nobody listens.
    FListenersKnown = false;
}

bool TAtspiBackend::Connect(const char* Address)
{
    sd_bus* Bus = nullptr;
    if (sd_bus_new(&Bus) < 0)
        return false;
    // As a bus client sd-bus introduces itself to the bus daemon, which then assigns the unique
    // name that is read below.
    if (sd_bus_set_address(Bus, Address) < 0 || sd_bus_set_bus_client(Bus, 1) < 0 || sd_bus_set_trusted(Bus, 1) < 0 ||
        sd_bus_start(Bus) < 0)
    {
        // FBus is not set yet, so only the local reference has to go; from the next step on
        // Disconnect does the cleaning.
        sd_bus_unref(Bus);
        return false;
    }
    FBus = Bus;
    const char* Unique = nullptr;
    // The objects are served before Embed is sent, because the registry may ask about the root as
    // soon as it hears of it.
    if (sd_bus_get_unique_name(FBus, &Unique) < 0 || Unique == nullptr || !Serve())
    {
        Disconnect();
        return false;
    }
    // The name read above is owned by the bus object, so it is copied.
    FUniqueName = Unique;
    sd_bus_slot* Slot = nullptr;
    // The signals are subscribed before the lists are requested further down, so a change made
    // after the registry has answered is not missed. A failed subscription is tolerated: the
    // connection goes on without it.
    if (sd_bus_match_signal_async(FBus, &Slot, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "NameOwnerChanged", OnNameOwnerChanged, nullptr, this) >= 0)
        FSlots.push_back(Slot);
    if (sd_bus_match_signal_async(FBus, &Slot, nullptr, "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
                                  "EventListenerRegistered", OnListenerRegistered, nullptr, this) >= 0)
        FSlots.push_back(Slot);
    if (sd_bus_match_signal_async(FBus, &Slot, nullptr, "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
                                  "EventListenerDeregistered", OnListenerDeregistered, nullptr, this) >= 0)
        FSlots.push_back(Slot);
    for (const char* Member : {"KeystrokeListenerRegistered", "KeystrokeListenerDeregistered"})
        if (sd_bus_match_signal_async(FBus, &Slot, nullptr, DeviceEventControllerPath, "org.a11y.atspi.DeviceEventListener",
                                      Member, OnKeystrokeListenerChanged, nullptr, this) >= 0)
            FSlots.push_back(Slot);
    // Gives later change events an old state to compare with, before the first of them can be
    // sent.
    RememberTree(*FRoot, 0);
    // These three only send their requests; the answers come through Dispatch, so Connect returns
    // true even when no registry is running.
    Embed();
    QueryListeners();
    QueryKeystrokeListeners();
    return true;
}

bool TAtspiBackend::Attach(sd_bus* Bus)
{
    // Takes a reference of its own, which Disconnect gives back; the caller keeps its own.
    FBus = sd_bus_ref(Bus);
    const char* Unique = nullptr;
    // A direct connection between two sockets has no bus daemon to assign a name, yet object
    // references need one, hence the fixed fallback.
    FUniqueName = sd_bus_get_unique_name(FBus, &Unique) >= 0 && Unique ? Unique : ":1.0";
    // No registry on a private connection: every event counts as listened for.
    FListenersKnown = false;
    RememberTree(*FRoot, 0);
    return Serve();
}

bool TAtspiBackend::Serve()
{
    // The slots land in FSlots, so that Disconnect removes the objects together with the signal
    // matches.
    return AddAtspiObjects(FBus, *this, FSlots) >= 0;
}

void TAtspiBackend::Embed()
{
    // Drops an Embed still under way, so only the reply to the latest one is acted on.
    if (FEmbedCall)
        FEmbedCall = sd_bus_slot_unref(FEmbedCall);
    const int Result = sd_bus_call_method_async(FBus, &FEmbedCall, RegistryName, RootPath, "org.a11y.atspi.Socket", "Embed",
                                                OnEmbedReply, this, "(so)", FUniqueName.c_str(), RootPath);
    // Set only if the call went out; otherwise no reply would ever clear it, and
    // OnNameOwnerChanged would never embed again.
    FEmbedPending = Result >= 0;
}

void TAtspiBackend::QueryListeners()
{
    if (FListenersCall)
        FListenersCall = sd_bus_slot_unref(FListenersCall);
    // Until the reply arrives FListenersKnown keeps its value, so after a fresh connect every
    // event still counts as heard.
    sd_bus_call_method_async(FBus, &FListenersCall, RegistryName, "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
                             "GetRegisteredEvents", OnListenersReply, this, "");
}

int TAtspiBackend::OnEmbedReply(sd_bus_message* Reply, void* Userdata, sd_bus_error*)
{
    auto& Self = *static_cast<TAtspiBackend*>(Userdata);
    Self.FEmbedCall = sd_bus_slot_unref(Self.FEmbedCall);
    // Cleared before the error check, so that after a failed call the next owner of the registry's
    // name can start a new one.
    Self.FEmbedPending = false;
    if (sd_bus_message_is_method_error(Reply, nullptr))
        return 0;    // the registry is not there: its name's new owner embeds us
    const char* Name = nullptr;
    const char* Path = nullptr;
    if (sd_bus_message_read(Reply, "(so)", &Name, &Path) >= 0)
    {
        // From now on AppendParentReference gives this as the root's parent.
        Self.FDesktopName = Name;
        Self.FDesktopPath = Path;
    }
    const char* Sender = sd_bus_message_get_sender(Reply);
    // The sender is the unique name of the registry that answered. If :1.5 answered but :1.9 has
    // taken the name since, the registration went to the old one and Embed runs again; if the
    // latest owner is :1.5 too, or no change was seen, it stands.
    Self.FRegistryOwner = Sender ? Sender : "";
    // A registry started by our own call announces itself too: that one has embedded us already.
    if (!Self.FLatestOwner.empty() && Self.FLatestOwner != Self.FRegistryOwner)
        Self.Embed();
    else
        Self.AnnounceFocusAgain();
    return 0;
}

int TAtspiBackend::OnListenersReply(sd_bus_message* Reply, void* Userdata, sd_bus_error*)
{
    auto& Self = *static_cast<TAtspiBackend*>(Userdata);
    Self.FListenersCall = sd_bus_slot_unref(Self.FListenersCall);
    if (sd_bus_message_is_method_error(Reply, nullptr))
        return 0;    // unknown: everything stays counted as heard
    std::vector<TListener> Listeners;
    if (sd_bus_message_enter_container(Reply, 'a', "(ss)") < 0)
        return 0;
    const char* Bus = nullptr;
    const char* Event = nullptr;
    int Read = 0;
    // The read gives a positive result per pair, 0 at the end of the array and a negative one on
    // failure; after a failure the old list and flag stay.
    while ((Read = sd_bus_message_read(Reply, "(ss)", &Bus, &Event)) > 0)
        Listeners.push_back({Bus, NormaliseEventName(Event)});
    if (Read < 0)
        return 0;
    // Registrations that arrived while the answer was on its way are in it or follow it.
    Self.FListeners = std::move(Listeners);
    Self.FListenersKnown = true;
    return 0;
}

int TAtspiBackend::OnListenerRegistered(sd_bus_message* Message, void* Userdata, sd_bus_error*)
{
    auto& Self = *static_cast<TAtspiBackend*>(Userdata);
    const char* Bus = nullptr;
    const char* Event = nullptr;
    if (sd_bus_message_read(Message, "ss", &Bus, &Event) >= 0)
        Self.FListeners.push_back({Bus, NormaliseEventName(Event)});
    return 0;
}

int TAtspiBackend::OnListenerDeregistered(sd_bus_message* Message, void* Userdata, sd_bus_error*)
{
    auto& Self = *static_cast<TAtspiBackend*>(Userdata);
    const char* Bus = nullptr;
    const char* Event = nullptr;
    if (sd_bus_message_read(Message, "ss", &Bus, &Event) >= 0)
    {
        const std::string Normalised = NormaliseEventName(Event);
        // Removes a single entry, matched by client and normalised event. A client that registered
        // the same event twice is still listening after the first removal.
        auto It = std::find_if(Self.FListeners.begin(), Self.FListeners.end(),
                               [&](const TListener& L) { return L.Bus == Bus && L.Event == Normalised; });
        if (It != Self.FListeners.end())
            Self.FListeners.erase(It);
    }
    return 0;
}

int TAtspiBackend::OnNameOwnerChanged(sd_bus_message* Message, void* Userdata, sd_bus_error*)
{
    auto& Self = *static_cast<TAtspiBackend*>(Userdata);
    const char* Name = nullptr;
    const char* Old = nullptr;
    const char* New = nullptr;
    if (sd_bus_message_read(Message, "sss", &Name, &Old, &New) < 0)
        return 0;
    if (std::strcmp(Name, RegistryName) == 0)
    {
        // Noted even while an Embed is pending, because OnEmbedReply compares it with the registry
        // that answered.
        Self.FLatestOwner = New;
        if (*New == '\0')
        {
            // The registry is gone, and with it every client's registration.
            Self.FRegistryOwner.clear();
            Self.FListeners.clear();
            // The empty list is a known fact here, not a missing answer, so Listened turns false
            // and events stop until a new registry reports listeners.
            Self.FListenersKnown = true;
            Self.FKeystrokeListeners.clear();
        }
        else if (!Self.FEmbedPending && Self.FLatestOwner != Self.FRegistryOwner)
        {
            // Reached only for an owner that has not embedded the application while no Embed is
            // pending. A new registry starts with empty lists, so both are requested again.
            Self.Embed();
            Self.QueryListeners();
            Self.QueryKeystrokeListeners();
        }
        return 0;
    }
    // A unique name begins with a colon and is lost when its client leaves the bus, as in ":1.42"
    // with an empty new owner. Such a client may not have deregistered, so all its entries go at
    // once; otherwise events and keys would still be sent on its account.
    if (Name[0] == ':' && *New == '\0')
    {
        std::erase_if(Self.FListeners, [&](const TListener& L) { return L.Bus == Name; });
        std::erase(Self.FKeystrokeListeners, std::string(Name));
    }
    return 0;
}
