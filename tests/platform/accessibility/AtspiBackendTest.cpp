// The AT-SPI back end's answers and refusals, over a private pair of sockets: a client speaks
// to the back end serving the real window on the headless display, with no bus daemon between.
// Calls a client may send that the back end must refuse (or answer harmlessly), never crash on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <functional>
#include <string>

#include <systemd/sd-bus.h>

#include "platform/accessibility/atspi/AtspiBackend.h"
#include "platform/accessibility/atspi/PeerBuses.h"
#include "ui/MainWindowFixture.h"

namespace
{

// Holds both ends of the connection in one thread. Nothing moves between them unless Pump() or the
// test itself lets the back end run, so a test decides when calls are answered.
class AtspiBackend : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The back end becomes the notifier only once it is attached. If one of these assertions
        // fails, TearDown() still runs, and it copes with buses that were not opened.
        ASSERT_TRUE(OpenPeerBuses(FServer, FClient));
        ASSERT_TRUE(Backend.Attach(FServer));
        GAccNotifier = &Backend;
    }
    void TearDown() override
    {
        // The notifier is taken away first, so that nothing is reported to the back end while its
        // connection is being closed.
        GAccNotifier = nullptr;
        // The client is already null when a test has closed it itself to play a dead peer.
        if (FClient)
            sd_bus_flush_close_unref(FClient);
        sd_bus_unref(FServer);
    }

    // Sends a call built by Fill and runs both ends until its answer arrives; the answer (an
    // error or a return), to be unreferenced by the caller.
    sd_bus_message* Call(const std::string& Path, const char* Interface, const char* Member,
                         const std::function<void(sd_bus_message*)>& Fill = nullptr)
    {
        sd_bus_message* Message = nullptr;
        EXPECT_GE(sd_bus_message_new_method_call(FClient, &Message, nullptr, Path.c_str(), Interface, Member), 0);
        if (Fill)
            Fill(Message);
        sd_bus_message* Answer = nullptr;
        // Runs for returns and for errors alike. The reply belongs to sd-bus and is only lent to
        // the callback, so an extra reference is taken for the caller.
        auto Store = [](sd_bus_message* Reply, void* Userdata, sd_bus_error*) {
            *static_cast<sd_bus_message**>(Userdata) = sd_bus_message_ref(Reply);
            return 0;
        };
        // The call has to be asynchronous: a blocking call would wait in this thread for an answer
        // that only Backend.Dispatch(), in the same thread, can produce.
        sd_bus_slot* Slot = nullptr;
        EXPECT_GE(sd_bus_call_async(FClient, &Slot, Message, Store, &Answer, 0), 0);
        sd_bus_message_unref(Message);
        // If no answer comes within the rounds allowed, Answer is still null and is returned so.
        Pump([&] { return Answer != nullptr; });
        // Releasing the slot also cancels a callback that is still pending; otherwise it could
        // later write to the local Answer after this method has returned.
        sd_bus_slot_unref(Slot);
        return Answer;
    }
    // Lets the two ends take turns until Done() holds. The limit of 2000 rounds turns a missing
    // answer into a failed check rather than a hang, and a Done() that is never true uses all the
    // rounds, which gives unwanted traffic time to show up.
    void Pump(const std::function<bool()>& Done)
    {
        for (int Round = 0; Round < 2000 && !Done(); ++Round)
        {
            Backend.Dispatch();
            // A positive result means that something was processed and more may be queued, so the
            // client's side is emptied before the back end's next turn.
            while (sd_bus_process(FClient, nullptr) > 0)
            {
            }
        }
    }
    // The answer must be an error (a refusal, not a crash or a silent success).
    void ExpectRefused(sd_bus_message* Answer, const std::string& What)
    {
        // Ends only this helper, not the test, and keeps the lines below from using a null
        // message. The helper takes over the answer and releases it.
        ASSERT_NE(Answer, nullptr) << What;
        EXPECT_TRUE(sd_bus_message_is_method_error(Answer, nullptr)) << What;
        sd_bus_message_unref(Answer);
    }
    // Takes over the answer and releases it. Methods return a bare string, but a property arrives
    // wrapped in a variant, which is what "v" selects.
    std::string ReadString(sd_bus_message* Answer, const char* Type = "s")
    {
        const char* Text = nullptr;
        EXPECT_FALSE(sd_bus_message_is_method_error(Answer, nullptr)) << sd_bus_message_get_error(Answer)->message;
        if (Type[0] == 'v')
            EXPECT_GE(sd_bus_message_read(Answer, "v", "s", &Text), 0);
        else
            EXPECT_GE(sd_bus_message_read(Answer, "s", &Text), 0);
        // The text read lies in the message's own memory, so it is copied before the message is
        // released.
        std::string Result = Text ? Text : "";
        sd_bus_message_unref(Answer);
        return Result;
    }
    sd_bus_message* GetProperty(const std::string& Path, const char* Interface, const char* Name)
    {
        return Call(Path, "org.freedesktop.DBus.Properties", "Get",
                    [&](sd_bus_message* M) { sd_bus_message_append(M, "ss", Interface, Name); });
    }
    double CurrentValue(const std::string& Path)
    {
        sd_bus_message* Answer = GetProperty(Path, "org.a11y.atspi.Value", "CurrentValue");
        // NaN equals nothing, so a failed read cannot pass for the expected number.
        double Value = NAN;
        EXPECT_GE(sd_bus_message_read(Answer, "v", "d", &Value), 0);
        sd_bus_message_unref(Answer);
        return Value;
    }

    TMainWindow W;
    TMainForm& F = W.Form;
    // Built from parts of W, which must therefore be declared earlier; destruction runs the other
    // way, so the window outlives the back end.
    TAtspiBackend Backend{&W.H.Display(), &W.H.App()};
    sd_bus* FServer = nullptr;
    sd_bus* FClient = nullptr;
    const std::string Root = TAtspiBackend::RootPath;
};

}    // namespace

TEST_F(AtspiBackend, AnswersForTheTree)
{
    auto Role = [&](const std::string& Path) {
        sd_bus_message* Answer = Call(Path, "org.a11y.atspi.Accessible", "GetRole");
        std::uint32_t Value = 0;
        EXPECT_GE(sd_bus_message_read(Answer, "u", &Value), 0);
        sd_bus_message_unref(Answer);
        return Value;
    };
    EXPECT_EQ(Role(Root), 75u);                                   // application
    EXPECT_EQ(Role(Backend.PathOf(&F)), 23u);                     // frame
    EXPECT_EQ(Role(Backend.PathOf(F.TxtHeight)), 52u);            // spin button
    EXPECT_EQ(Role(Backend.PathOf(F.TrkIndex)), 51u);             // slider
    EXPECT_EQ(Role(Backend.PathOf(F.StatusBar)), 54u);            // status bar
    EXPECT_EQ(ReadString(GetProperty(Root, "org.a11y.atspi.Application", "ToolkitName"), "v"), "Tuvelka");
    // Windows-1252 goes out as UTF-8.
    EXPECT_EQ(ReadString(GetProperty(Backend.PathOf(F.LblIndex), "org.a11y.atspi.Accessible", "Name"), "v"),
              "Aseta tavoiteltu painoindeksi ja lue ihannepaino ylt\xC3\xA4:");
    // The end offset -1 stands for the end of the text, so this asks for all of it.
    EXPECT_EQ(ReadString(Call(Backend.PathOf(F.TxtWeight), "org.a11y.atspi.Text", "GetText",
                              [](sd_bus_message* M) { sd_bus_message_append(M, "ii", 0, -1); })),
              "72");
    EXPECT_EQ(CurrentValue(Backend.PathOf(F.TxtWeight)), 72);

    // The cache holds every object once: the application, the frame and its 11 descendants.
    sd_bus_message* Items = Call(TAtspiBackend::CachePath, "org.a11y.atspi.Cache", "GetItems");
    ASSERT_FALSE(sd_bus_message_is_method_error(Items, nullptr));
    // Enters the array so that its entries can be stepped over one by one; skip() returns zero at
    // the end. The signature is checked too, since a different entry layout would make this call
    // fail.
    ASSERT_GE(sd_bus_message_enter_container(Items, 'a', "((so)(so)(so)iiassusau)"), 0);
    int Count = 0;
    while (sd_bus_message_skip(Items, "((so)(so)(so)iiassusau)") > 0)
        ++Count;
    sd_bus_message_unref(Items);
    // One application, one frame, six children of the frame and five controls inside the panel
    // make 13.
    EXPECT_EQ(Count, 13);
}

TEST_F(AtspiBackend, ActionsAndValuesActAsTheUserWould)
{
    const std::string Weight = Backend.PathOf(F.TxtWeight);
    // Action 0 is the increment, one click from 72 to 73.
    sd_bus_message* Answer = Call(Weight, "org.a11y.atspi.Action", "DoAction", [](sd_bus_message* M) { sd_bus_message_append(M, "i", 0); });
    int Done = 0;
    EXPECT_GE(sd_bus_message_read(Answer, "b", &Done), 0);
    sd_bus_message_unref(Answer);
    EXPECT_TRUE(Done);
    EXPECT_EQ(W.Weight(), 73);

    // In "ssv" the variant is given as its type followed by its content, and the 23.0 must be
    // written as a double, because variable arguments are not converted to the type named.
    Answer = Call(Backend.PathOf(F.TrkIndex), "org.freedesktop.DBus.Properties", "Set",
                  [](sd_bus_message* M) { sd_bus_message_append(M, "ssv", "org.a11y.atspi.Value", "CurrentValue", "d", 23.0); });
    EXPECT_FALSE(sd_bus_message_is_method_error(Answer, nullptr));
    sd_bus_message_unref(Answer);
    EXPECT_EQ(F.TrkIndex->Position(), 23);
    EXPECT_EQ(W.Weight(), CalcIdealWeight(174, 23));
    // Reads back the other control: the weight rewritten by the slider's handler has to show
    // through the bus as well.
    EXPECT_EQ(CurrentValue(Weight), CalcIdealWeight(174, 23));
}

TEST_F(AtspiBackend, RefusesMalformedAndHostileCalls)
{
    const std::string Weight = Backend.PathOf(F.TxtWeight);
    const std::string Label = Backend.PathOf(F.LblHeight);
    const std::string Prefix = TAtspiBackend::ObjectPrefix;
    // Makes a Fill that appends one integer. V is captured by value, since the inner function is
    // used after this one has returned.
    auto Int = [](int V) { return [V](sd_bus_message* M) { sd_bus_message_append(M, "i", V); }; };
    // The groups are bad child indexes and arguments, paths that name no object, interfaces the
    // object does not offer, and bad arguments or property writes on the weight edit. The root has
    // one child, so index 1 is just past the end. 4294967297 is 2^32 + 1 and would turn into 1 if
    // the number were cut to 32 bits, while "/1x" checks that the whole rest of the path must be a
    // number.
    const struct
    {
        std::string Path;
        const char* Interface;
        const char* Member;
        std::function<void(sd_bus_message*)> Fill;
    } Calls[] = {
        {Root, "org.a11y.atspi.Accessible", "GetChildAtIndex", Int(-1)},
        {Root, "org.a11y.atspi.Accessible", "GetChildAtIndex", Int(1)},
        {Root, "org.a11y.atspi.Accessible", "GetChildAtIndex", Int(INT32_MAX)},
        {Root, "org.a11y.atspi.Accessible", "GetChildAtIndex", [](sd_bus_message* M) { sd_bus_message_append(M, "s", "0"); }},
        {Root, "org.a11y.atspi.Accessible", "GetChildAtIndex", nullptr},
        {Root, "org.a11y.atspi.Accessible", "GetRole", Int(0)},
        {Root, "org.a11y.atspi.Accessible", "NoSuchMethod", nullptr},
        {Prefix + "/99999", "org.a11y.atspi.Accessible", "GetRole", nullptr},
        {Prefix + "/0", "org.a11y.atspi.Accessible", "GetRole", nullptr},
        {Prefix + "/1x", "org.a11y.atspi.Accessible", "GetRole", nullptr},
        {Prefix + "/4294967297", "org.a11y.atspi.Accessible", "GetRole", nullptr},
        {Prefix, "org.a11y.atspi.Accessible", "GetRole", nullptr},
        {"/org/a11y/atspi/accessible_root", "org.a11y.atspi.Accessible", "GetRole", nullptr},
        {Label, "org.a11y.atspi.Value", "NoSuchMethod", nullptr},
        {Label, "org.freedesktop.DBus.Properties", "Get",
         [](sd_bus_message* M) { sd_bus_message_append(M, "ss", "org.a11y.atspi.Value", "CurrentValue"); }},
        {Label, "org.a11y.atspi.Action", "DoAction", Int(0)},
        {Root, "org.a11y.atspi.Component", "GetExtents", [](sd_bus_message* M) { sd_bus_message_append(M, "u", 0u); }},
        {Weight, "org.a11y.atspi.Action", "DoAction", Int(2)},
        {Weight, "org.a11y.atspi.Action", "DoAction", Int(-1)},
        {Weight, "org.a11y.atspi.Action", "GetName", Int(INT32_MIN)},
        {Weight, "org.a11y.atspi.Component", "GetExtents", [](sd_bus_message* M) { sd_bus_message_append(M, "u", 3u); }},
        {Weight, "org.a11y.atspi.Component", "GetAccessibleAtPoint",
         [](sd_bus_message* M) { sd_bus_message_append(M, "iiu", 0, 0, 0xFFFFFFFFu); }},
        {Weight, "org.freedesktop.DBus.Properties", "Set",
         [](sd_bus_message* M) { sd_bus_message_append(M, "ssv", "org.a11y.atspi.Value", "CurrentValue", "d", NAN); }},
        {Weight, "org.freedesktop.DBus.Properties", "Set",
         [](sd_bus_message* M) { sd_bus_message_append(M, "ssv", "org.a11y.atspi.Value", "CurrentValue", "d", INFINITY); }},
        {Weight, "org.freedesktop.DBus.Properties", "Set",
         [](sd_bus_message* M) { sd_bus_message_append(M, "ssv", "org.a11y.atspi.Value", "CurrentValue", "s", "90"); }},
        {Weight, "org.freedesktop.DBus.Properties", "Set",
         [](sd_bus_message* M) { sd_bus_message_append(M, "ssv", "org.a11y.atspi.Value", "MinimumValue", "d", 0.0); }},
        {Weight, "org.freedesktop.DBus.Properties", "Set",
         [](sd_bus_message* M) { sd_bus_message_append(M, "ssv", "org.a11y.atspi.Accessible", "Name", "s", "x"); }},
    };
    for (const auto& C : Calls)
        ExpectRefused(Call(C.Path, C.Interface, C.Member, C.Fill), C.Path + " " + C.Member);
    // Being refused is not enough: the rejected actions and writes must also have left the weight
    // alone.
    EXPECT_EQ(W.Weight(), 72);

    // Offsets and sizes out of range are clamped: answers, never reads outside the text.
    const std::pair<int, int> Ranges[] = {{-5, 1000}, {INT32_MAX, INT32_MIN}, {2, 1}, {INT32_MIN, -1}};
    // The text is "72", so no range may yield more than 2 bytes. What a reversed range returns is
    // left open; only the length is held.
    for (const auto& [Start, End] : Ranges)
    {
        const std::string Text = ReadString(Call(Weight, "org.a11y.atspi.Text", "GetText",
                                                 [&](sd_bus_message* M) { sd_bus_message_append(M, "ii", Start, End); }));
        EXPECT_LE(Text.size(), 2u);
    }
    // Offset 2 is the end of the text and 3 lies beyond it, and 99 names no boundary type. All 20
    // combinations must get an answer, not an error.
    for (const int Offset : {-1, 2, 3, INT32_MAX, INT32_MIN})
        for (const std::uint32_t Boundary : {0u, 1u, 5u, 99u})
        {
            sd_bus_message* Answer = Call(Weight, "org.a11y.atspi.Text", "GetTextAtOffset",
                                          [&](sd_bus_message* M) { sd_bus_message_append(M, "iu", Offset, Boundary); });
            EXPECT_FALSE(sd_bus_message_is_method_error(Answer, nullptr));
            sd_bus_message_unref(Answer);
        }

    // And it still serves.
    EXPECT_EQ(CurrentValue(Weight), 72);
}

TEST_F(AtspiBackend, SendsEventsAndDropsADeadConnection)
{
    std::vector<std::string> Signals;
    auto OnSignal = [](sd_bus_message* Message, void* Userdata, sd_bus_error*) {
        const char* Detail = nullptr;
        // The client hears other messages too; only those with the layout of an AT-SPI event are
        // noted, as the member name and the detail string that comes first.
        if (sd_bus_message_has_signature(Message, "siiva{sv}") && sd_bus_message_read(Message, "s", &Detail) >= 0)
            static_cast<std::vector<std::string>*>(Userdata)->push_back(std::string(sd_bus_message_get_member(Message)) + ":" + Detail);
        // Zero tells sd-bus that the message was not consumed, so it goes on to the other
        // handlers.
        return 0;
    };
    sd_bus_slot* Slot = nullptr;
    ASSERT_GE(sd_bus_add_filter(FClient, &Slot, OnSignal, &Signals), 0);

    // Nobody listens: nothing is sent. Text changes only: only those.
    Backend.SetKnownListeners({});
    F.TxtWeight->AccDoAction(0);
    F.TrkIndex->AccSetValue(22);
    // Done() is never true here, so all the rounds are run before the empty list is taken as
    // proof.
    Pump([] { return false; });
    EXPECT_TRUE(Signals.empty());
    Backend.SetKnownListeners({"object:text-changed"});
    F.TxtWeight->AccDoAction(1);
    Pump([&] { return Signals.size() >= 2; });
    // A changed text goes out as the old text removed and then the new one inserted, in that
    // order. The value changed as well, but its event has no listener now.
    EXPECT_EQ(Signals, (std::vector<std::string>{"TextChanged:delete", "TextChanged:insert"}));
    Signals.clear();

    // Everything heard (a client with no registry in between).
    Backend.SetKnownListeners({""});
    F.TxtWeight->AccDoAction(0);
    Pump([&] { return Signals.size() >= 3; });
    // Only the presence of the three is checked, so their order may change freely.
    EXPECT_NE(std::find(Signals.begin(), Signals.end(), "PropertyChange:accessible-value"), Signals.end());
    EXPECT_NE(std::find(Signals.begin(), Signals.end(), "TextChanged:delete"), Signals.end());
    EXPECT_NE(std::find(Signals.begin(), Signals.end(), "TextChanged:insert"), Signals.end());
    sd_bus_slot_unref(Slot);

    // The peer goes: the back end gives the connection up and is waited on no more.
    FClient = sd_bus_flush_close_unref(FClient);
    // The back end learns of the loss only while dispatching and may need more than one turn, so
    // it is given up to 100.
    for (int Round = 0; Round < 100 && Backend.Alive(); ++Round)
        Backend.Dispatch();
    EXPECT_FALSE(Backend.Alive());
    // -1 as descriptor and as timeout gives a poll loop nothing to watch and no deadline, so a
    // dead connection cannot keep waking the program.
    EXPECT_EQ(Backend.WaitFd(), -1);
    EXPECT_EQ(Backend.WaitTimeoutMs(), -1);
    // The control has to work on without assistive technology: the click still counts although its
    // events go nowhere.
    const int Before = W.Weight();
    F.TxtWeight->AccDoAction(0);    // events with nowhere to go are dropped
    EXPECT_EQ(W.Weight(), Before + 1);
}

TEST(AtspiListeners, MatchAsTheRegistryDoes)
{
    // A listener covers an event when it is equal to it or a leading part that ends at a colon:
    // "object:state-changed" covers the focused event, "object:state" stops inside a word and does
    // not. The empty listener covers everything.
    const struct
    {
        const char* Listener;
        const char* Event;
        bool Covers;
    } Cases[] = {
        {"", "object:state-changed:focused", true},
        {"object", "object:state-changed:focused", true},
        {"object:", "object:state-changed:focused", true},
        {"object:state-changed", "object:state-changed:focused", true},
        {"Object:StateChanged:Focused", "object:state-changed:focused", true},
        {"object:state-changed:focused", "object:state-changed:focused", true},
        {"object:state-changed:active", "object:state-changed:focused", false},
        {"object:state", "object:state-changed:focused", false},
        {"window", "object:state-changed:focused", false},
        {"object:property-change:accessible-name", "object:property-change:accessible-value", false},
    };
    // Both names are normalised before they are compared, which is why
    // "Object:StateChanged:Focused" matches the form with small letters and hyphens.
    for (const auto& C : Cases)
        EXPECT_EQ(ListenerCovers(NormaliseEventName(C.Listener), NormaliseEventName(C.Event)), C.Covers) << C.Listener;
}
