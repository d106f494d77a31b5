// Clipboard requests from careless or hostile requestors: every target, MULTIPLE lists good and
// malformed, and requestors that vanish.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ProgramSession.h"
#include "e2e/support/XClient.h"

namespace
{

// One program session serves the whole suite, so whatever a test does to the program is seen by
// the tests after it. Copied holds the text the clipboard is expected to serve and must follow any
// change of it.
class ClipboardRequests : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Session = new TProgramSession(wmkOpenbox);
        Copied = Session->Copy();
    }
    static void TearDownTestSuite()
    {
        delete Session;
        Session = nullptr;
    }
    // Copied text that is empty or begins with '<' counts as a failed copy. The fatal assertion
    // keeps the test body from running and prints the text.
    void SetUp() override { ASSERT_TRUE(!Copied.empty() && Copied[0] != '<') << Copied; }

    // Still alive and at work: the ping is answered, the text is served, and a click steps.
    static void ExpectStillResponds()
    {
        // No exit status may be available yet; if there is one, the program's stderr is shown with
        // the failure.
        EXPECT_FALSE(Session->Program().WaitExit(0).has_value()) << Session->Program().Stderr();
        EXPECT_TRUE(Session->Client().Ping(Session->Window()));
        EXPECT_EQ(Session->Client().Convert("CLIPBOARD", "UTF8_STRING").Bytes, Copied);
    }

    static TProgramSession* Session;
    static std::string Copied;
};

TProgramSession* ClipboardRequests::Session = nullptr;
std::string ClipboardRequests::Copied;

// Each target is requested alone. A target marked as served must give the right type and content,
// and the others must be refused.
TEST_F(ClipboardRequests, EveryOfferedTargetIsServedAndOthersRefused)
{
    struct TCase
    {
        const char* Target;
        bool Served;
        const char* Type;    // "" for any
    };
    const TCase Cases[] = {
        {"UTF8_STRING", true, "UTF8_STRING"},
        {"STRING", true, "STRING"},
        {"TEXT", true, ""},
        {"text/plain;charset=utf-8", true, "text/plain;charset=utf-8"},
        {"TIMESTAMP", true, "INTEGER"},
        {"TARGETS", true, "ATOM"},
        {"image/png", false, ""},
        {"COMPOUND_TEXT", false, ""},
        {"TUVELKA_NO_SUCH_TARGET", false, ""},
    };
    for (const TCase& C : Cases)
    {
        SCOPED_TRACE(C.Target);
        const TSelectionReply R = Session->Client().Convert("CLIPBOARD", C.Target);
        // Fatal, because the checks below read a reply that a wrongly refused request would not
        // have.
        ASSERT_EQ(!R.Refused, C.Served);
        if (!C.Served)
            continue;
        if (*C.Type != '\0')
        {
            EXPECT_EQ(R.Type, C.Type);
        }
        const std::string Target = C.Target;
        if (Target == "TIMESTAMP")
        {
            ASSERT_EQ(R.Longs.size(), 1u);
            EXPECT_NE(R.Longs[0], 0);
        }
        else if (Target == "TARGETS")
        {
            std::vector<std::string> Names;
            for (long A : R.Longs)
                Names.push_back(Session->Client().AtomName(static_cast<unsigned long>(A)));
            // Looks only for names that must be present, so a longer list or another order also
            // passes.
            for (const char* Expected :
                 {"TARGETS", "TIMESTAMP", "MULTIPLE", "UTF8_STRING", "STRING", "TEXT", "text/plain;charset=utf-8"})
                EXPECT_NE(std::find(Names.begin(), Names.end(), Expected), Names.end()) << Expected;
        }
        else
        {
            // All text targets must give the same bytes, in 8-bit units.
            EXPECT_EQ(R.Format, 8);
            EXPECT_EQ(R.Bytes, Copied);
        }
    }
    ExpectStillResponds();
}

TEST_F(ClipboardRequests, MultipleConvertsEachPairAndMarksTheFailedOnes)
{
    const TSelectionReply R =
        Session->Client().ConvertMultiple("CLIPBOARD", {"UTF8_STRING", "TUVELKA_NO_SUCH_TARGET", "STRING", "MULTIPLE"});
    ASSERT_FALSE(R.Refused);
    ASSERT_EQ(R.Longs.size(), 8u);
    TXClient& C = Session->Client();
    EXPECT_EQ(C.AtomName(static_cast<unsigned long>(R.Longs[1])), "TUVELKA_TEST_PAIR_0");
    EXPECT_EQ(R.Longs[3], 0) << "an unknown target must come back as None";
    EXPECT_EQ(C.AtomName(static_cast<unsigned long>(R.Longs[5])), "TUVELKA_TEST_PAIR_2");
    EXPECT_EQ(R.Longs[7], 0) << "MULTIPLE inside MULTIPLE must come back as None";
    EXPECT_EQ(C.RequestorBytes("TUVELKA_TEST_PAIR_0"), std::optional<std::string>(Copied));
    EXPECT_EQ(C.RequestorBytes("TUVELKA_TEST_PAIR_2"), std::optional<std::string>(Copied));
    // A failed pair must leave its property unwritten, besides being marked None in the list.
    EXPECT_EQ(C.RequestorBytes("TUVELKA_TEST_PAIR_1"), std::nullopt);
    ExpectStillResponds();
}

// RequestClipboard gives the property named in the answer: 0 is a refusal, and an empty optional
// means no answer came. Comparing with optional(0) therefore demands a real refusal, not silence.
TEST_F(ClipboardRequests, GarbageAndVanishingRequestorsAreSurvived)
{
    TXClient& X = Session->Client();
    const unsigned long Requestor = X.CreateBareWindow();
    const unsigned long List = X.Atom("TUVELKA_GARBAGE_LIST");
    const unsigned long Pair = X.Atom("TUVELKA_GARBAGE_PAIR");
    const unsigned long Multiple = X.Atom("MULTIPLE");
    const long Utf8 = static_cast<long>(X.Atom("UTF8_STRING"));
    const long NotAnAtom = 0x1FFFFFF0;    // far past any atom the server has handed out

    // Answers that must be refusals.
    {
        SCOPED_TRACE("an odd number of atoms");
        // One and a half pairs. The atoms themselves are valid, so only the count can be the
        // reason to refuse.
        X.SetPropertyLongs(Requestor, "TUVELKA_GARBAGE_LIST", "ATOM_PAIR", {Utf8, static_cast<long>(Pair), Utf8});
        EXPECT_EQ(X.RequestClipboard(Requestor, Multiple, List), std::optional<unsigned long>(0));
    }
    {
        SCOPED_TRACE("a list of text, not atoms");
        X.SetPropertyBytes(Requestor, "TUVELKA_GARBAGE_LIST", "STRING", "UTF8_STRING TUVELKA_GARBAGE_PAIR");
        EXPECT_EQ(X.RequestClipboard(Requestor, Multiple, List), std::optional<unsigned long>(0));
    }
    {
        SCOPED_TRACE("MULTIPLE without a property");
        EXPECT_EQ(X.RequestClipboard(Requestor, Multiple, 0), std::optional<unsigned long>(0));
    }
    {
        SCOPED_TRACE("a list that is not there");
        EXPECT_EQ(X.RequestClipboard(Requestor, Multiple, X.Atom("TUVELKA_GARBAGE_MISSING")), std::optional<unsigned long>(0));
    }
    {
        SCOPED_TRACE("a request older than the ownership");
        // The target and property are the ones served elsewhere; only the time, 1, makes this
        // request unacceptable.
        EXPECT_EQ(X.RequestClipboard(Requestor, static_cast<unsigned long>(Utf8), Pair, 1), std::optional<unsigned long>(0));
    }

    // Non-atoms as targets come back as None; the well-formed pair next to them is served.
    {
        SCOPED_TRACE("non-atoms in the pairs");
        X.SetPropertyLongs(Requestor, "TUVELKA_GARBAGE_LIST", "ATOM_PAIR", {NotAnAtom, static_cast<long>(Pair), Utf8, static_cast<long>(Pair)});
        const std::optional<unsigned long> Answer = X.RequestClipboard(Requestor, Multiple, List);
        // One bad pair must not refuse the whole request, so the answer still names the list.
        ASSERT_EQ(Answer, std::optional<unsigned long>(List));
        const std::vector<long> Pairs = X.PropertyLongs(Requestor, "TUVELKA_GARBAGE_LIST");
        ASSERT_EQ(Pairs.size(), 4u);
        // Both pairs name the same property; the failed one is zeroed in its own slot and the good
        // one keeps its value.
        EXPECT_EQ(Pairs[1], 0);
        EXPECT_EQ(Pairs[3], static_cast<long>(Pair));
    }
    // A huge list: refused, or every pair answered; either way in time.
    {
        SCOPED_TRACE("a huge list");
        // 100000 pairs make 200000 atoms, or 800000 bytes at 32 bits each.
        std::vector<long> Huge;
        for (int I = 0; I < 100000; ++I)
        {
            Huge.push_back(Utf8);
            Huge.push_back(static_cast<long>(Pair));
        }
        X.SetPropertyLongs(Requestor, "TUVELKA_GARBAGE_LIST", "ATOM_PAIR", Huge);
        const std::optional<unsigned long> Answer = X.RequestClipboard(Requestor, Multiple, List);
        ASSERT_TRUE(Answer.has_value()) << "no answer to a huge MULTIPLE";
        if (*Answer != 0)
        {
            const std::vector<long> Pairs = X.PropertyLongs(Requestor, "TUVELKA_GARBAGE_LIST");
            ASSERT_EQ(Pairs.size(), Huge.size());
            // Each pair asks for a target that can be served, so an accepted list must come back
            // with nothing zeroed.
            EXPECT_EQ(Pairs, Huge);
        }
    }

    // Requestors that go away: before the answer, and before the request even arrives.
    for (const unsigned long Target : {static_cast<unsigned long>(Utf8), Multiple})
    {
        // This window exists when the request is sent and is destroyed straight after. Its list
        // holds a valid pair, so MULTIPLE has real work to do for a window that may already be
        // gone.
        const unsigned long Gone = X.CreateBareWindow();
        X.SetPropertyLongs(Gone, "TUVELKA_GARBAGE_LIST", "ATOM_PAIR", {Utf8, static_cast<long>(Pair)});
        X.RequestClipboard(Gone, Target, Target == Multiple ? List : Pair, 0, false);
        X.DestroyWindow(Gone);
        // Here the window is destroyed first, so the request names a requestor that no longer
        // exists.
        const unsigned long NeverThere = X.CreateBareWindow();
        X.DestroyWindow(NeverThere);
        X.RequestClipboard(NeverThere, Target, Pair, 0, false);
    }

    // Must run before the click below, since it compares the clipboard with the old Copied.
    ExpectStillResponds();
    // And it still takes input: a click steps the weight.
    Session->Click(WeightUpArrow);
    Session->Key("Tab");
    // Storing the new text keeps Copied in step with the clipboard for a test that runs later, as
    // under a shuffled order. The expected 73 relies on no other test stepping the weight.
    Copied = Session->Copy();
    EXPECT_EQ(Copied, "73");
}

}    // namespace
