// Requests sent ahead, on a private Xvfb: the batch must take its own replies and no other,
// whichever Xlib call happens to read them.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e/support/XServer.h"
#include "platform/display/x11/RequestBatch.h"

// Last: Xlib's internals, for the list of reply handlers only.
#include <X11/Xlibint.h>

namespace
{

constexpr const char* Names[] = {"WM_PROTOCOLS", "_TUVELKA_BATCH_TEST_A", "UTF8_STRING", "_TUVELKA_BATCH_TEST_B",
                                 "text/plain;charset=utf-8"};
constexpr std::size_t Count = std::size(Names);

class RequestBatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Server = std::make_unique<TXServer>(320, 240);
        Dpy = XOpenDisplay(Server->DisplayName().c_str());
        ASSERT_NE(Dpy, nullptr);
    }
    void TearDown() override
    {
        if (Dpy != nullptr)
            XCloseDisplay(Dpy);
    }

    // What the server says each name is, asked one by one after the batch.
    std::vector<Atom> Expected() const
    {
        std::vector<Atom> Result;
        for (const char* Name : Names)
            Result.push_back(XInternAtom(Dpy, Name, True));
        return Result;
    }

    std::unique_ptr<TXServer> Server;
    Display* Dpy = nullptr;
};

TEST_F(RequestBatchTest, TakesItsRepliesWhicheverCallReadsThem)
{
    // 0: read by Finish's own wait; 1: by an unrelated call with a reply before Finish;
    // 2: the same with the last name, which the batch then answers without a round trip.
    for (int Variant = 0; Variant < 3; ++Variant)
    {
        SCOPED_TRACE(Variant);
        Atom Values[Count];
        TExtensionCodes Shm, Missing;
        Atom Last = None;
        {
            TRequestBatch Batch(Dpy);
            Batch.InternAtom(Names[0], Values[0]);
            Batch.QueryExtension("MIT-SHM", Shm);
            for (std::size_t I = 1; I < Count; ++I)
                Batch.InternAtom(Names[I], Values[I]);
            Batch.QueryExtension("NO-SUCH-EXTENSION", Missing);
            Batch.Send();
            if (Variant > 0)
            {
                // A reply of Xlib's own that arrives behind the batch's: it must reach its caller.
                Window Focus = 0;
                int Revert = 0;
                XGetInputFocus(Dpy, &Focus, &Revert);
                EXPECT_EQ(Focus, static_cast<Window>(PointerRoot));
                // One that Xlib itself answers through an async handler of its own.
                XWindowAttributes Attributes{};
                ASSERT_NE(XGetWindowAttributes(Dpy, DefaultRootWindow(Dpy), &Attributes), 0);
                EXPECT_EQ(Attributes.width, 320);
                char* Name = XGetAtomName(Dpy, XA_WM_NAME);
                ASSERT_NE(Name, nullptr);
                EXPECT_STREQ(Name, "WM_NAME");
                XFree(Name);
            }
            Last = Variant == 2 ? Batch.Finish("WM_LOCALE_NAME") : Batch.Finish();
        }
        const std::vector<Atom> Want = Expected();
        for (std::size_t I = 0; I < Count; ++I)
        {
            EXPECT_NE(Values[I], static_cast<Atom>(None)) << Names[I];
            EXPECT_EQ(Values[I], Want[I]) << Names[I];
        }
        EXPECT_EQ(Last, Variant == 2 ? XInternAtom(Dpy, "WM_LOCALE_NAME", True) : static_cast<Atom>(None));
        int Opcode = 0, FirstEvent = 0, FirstError = 0;
        ASSERT_TRUE(XQueryExtension(Dpy, "MIT-SHM", &Opcode, &FirstEvent, &FirstError));
        EXPECT_TRUE(Shm.Present);
        EXPECT_EQ(Shm.Opcode, Opcode);
        EXPECT_EQ(Shm.FirstEvent, FirstEvent);
        EXPECT_EQ(Shm.FirstError, FirstError);
        EXPECT_FALSE(Missing.Present);
    }
}

TEST_F(RequestBatchTest, LeavesXlibsHandlersOnceEveryAnswerIsIn)
{
    // While a handler is queued, Xlib tracks every later request and tries a read for each; a
    // batch kept for later (one whose atoms may never be asked for) must not leave that running.
    Atom Values[Count];
    TExtensionCodes Missing;
    TRequestBatch Batch(Dpy);
    for (std::size_t I = 0; I < Count; ++I)
        Batch.InternAtom(Names[I], Values[I]);
    Batch.QueryExtension("NO-SUCH-EXTENSION", Missing);
    Batch.Send();
    EXPECT_NE(Dpy->async_handlers, nullptr);
    XSync(Dpy, False);
    EXPECT_EQ(Dpy->async_handlers, nullptr);
    const std::vector<Atom> Want = Expected();
    for (std::size_t I = 0; I < Count; ++I)
        EXPECT_EQ(Values[I], Want[I]) << Names[I];
    EXPECT_FALSE(Missing.Present);
    EXPECT_EQ(Batch.Finish(), static_cast<Atom>(None));
}

TEST_F(RequestBatchTest, ABatchLeftUnfinishedLeavesTheConnectionWhole)
{
    Atom Values[Count];
    {
        TRequestBatch Batch(Dpy);
        for (std::size_t I = 0; I < Count; ++I)
            Batch.InternAtom(Names[I], Values[I]);
        Batch.Send();
    }
    // The replies come after the batch is gone; Xlib must not hand them to anyone.
    XSync(Dpy, False);
    char* Name = XGetAtomName(Dpy, XA_STRING);
    ASSERT_NE(Name, nullptr);
    EXPECT_STREQ(Name, "STRING");
    XFree(Name);
    EXPECT_NE(XInternAtom(Dpy, "_TUVELKA_BATCH_TEST_A", True), static_cast<Atom>(None)) << "the requests were sent";
}

}    // namespace
