// The builder: a form description applied to real components through the class registry,
// strictly, with the place of every mistake.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/components/Edit.h"
#include "platform/components/Form.h"
#include "platform/components/Label.h"
#include "platform/components/PaintBox.h"
#include "platform/components/StatusBar.h"
#include "platform/components/TrackBar.h"
#include "platform/components/UpDown.h"
#include "platform/streaming/FormReader.h"

namespace
{
// A form whose published table names six component fields and three handlers, which ReadForm uses
// to match names in a description with C++ members. The constructors are inherited, so a test
// creates the form with a null owner and then fills it through ReadForm.
class TBuiltForm : public TForm
{
public:
    using TForm::TForm;

    // The reader sets these pointers as it creates the components of the same names. They own
    // nothing: the components belong to the form, and a failed load sets the pointers back to
    // null.
    TLabel* LblHeight = nullptr;
    TEdit* TxtHeight = nullptr;
    TUpDown* UpdHeight = nullptr;
    TStatusBar* StatusBar = nullptr;
    TTrackBar* TrkIndex = nullptr;
    TPaintBox* PbxResult = nullptr;
    // Shared by the three handlers, so a single comparison with zero shows that loading called
    // none of them.
    int Events = 0;

    // The extra button argument gives this handler another type than the other two. That is why
    // binding TrkIndexChange to the OnClick of a TUpDown must be refused.
    void UpdHeightClick(TObject*, TUDBtnType) { ++Events; }
    void TrkIndexChange(TObject*) { ++Events; }
    void PbxResultPaint(TObject*) { ++Events; }

    static void DeclarePublished(TPublishedTable<TBuiltForm>& Table)
    {
        // The descriptions call the root class TMainForm while the C++ type is TBuiltForm, so the
        // name to expect is set here. A root of class TForm1 then fails with "expected class
        // TMainForm, found TForm1".
        Table.SetClassName("TMainForm");
        // The string has to match the component's name in the description. The member pointer
        // brings the declared type along, which lets the reader refuse a TEdit for this TLabel
        // field.
        Table.Field("LblHeight", &TBuiltForm::LblHeight);
        Table.Field("TxtHeight", &TBuiltForm::TxtHeight);
        Table.Field("UpdHeight", &TBuiltForm::UpdHeight);
        Table.Field("StatusBar", &TBuiltForm::StatusBar);
        Table.Field("TrkIndex", &TBuiltForm::TrkIndex);
        Table.Field("PbxResult", &TBuiltForm::PbxResult);
        Table.Handler("UpdHeightClick", &TBuiltForm::UpdHeightClick);
        Table.Handler("TrkIndexChange", &TBuiltForm::TrkIndexChange);
        Table.Handler("PbxResultPaint", &TBuiltForm::PbxResultPaint);
    }
};

std::string Described(const std::string& Body)
{
    return "object MainForm: TMainForm\n" + Body + "end\n";
}
}    // namespace

TEST(BuilderTest, RejectsEachKindOfMistakeWithItsPlace)
{
    // A mistake in a name is reported where the name begins, a mistake in a value where the value
    // begins. With "    Left = 'x'" as the second body line, Left starts at column 5 and the quote
    // at column 12, hence 3:12. For an unresolved reference the place is that of the referring
    // value, although the lookup happens only after reading.
    const struct
    {
        const char* Name;
        std::string Text;
        const char* Message;
    } Cases[] = {
        {"unknown class", Described("  object BtnGo: TButton\n  end\n"), "Main.dfm:2:3: unknown class 'TButton'"},
        {"unknown property", Described("  object LblHeight: TLabel\n    Captoin = 'x'\n  end\n"),
         "Main.dfm:3:5: unknown property 'Captoin' of TLabel"},
        {"unknown property of the form", Described("  Captoin = 'x'\n"), "Main.dfm:2:3: unknown property 'Captoin' of TMainForm"},
        {"integer expected", Described("  object LblHeight: TLabel\n    Left = 'x'\n  end\n"),
         "Main.dfm:3:12: 'Left' of TLabel expects an integer"},
        {"string expected", Described("  object LblHeight: TLabel\n    Caption = 12\n  end\n"),
         "Main.dfm:3:15: 'Caption' of TLabel expects a string"},
        {"boolean expected", Described("  object LblHeight: TLabel\n    Visible = Yes\n  end\n"),
         "Main.dfm:3:15: 'Visible' of TLabel expects True or False"},
        {"out of range", Described("  object UpdHeight: TUpDown\n    Position = 70000\n  end\n"),
         "Main.dfm:3:16: 70000 is out of range for 'Position' of TUpDown (-32768..32767)"},
        {"unknown enumeration value", Described("  object StatusBar: TStatusBar\n    Align = alFoo\n  end\n"),
         "Main.dfm:3:13: unknown value 'alFoo' for 'Align' of TStatusBar"},
        {"identifier expected", Described("  object StatusBar: TStatusBar\n    Align = 3\n  end\n"),
         "Main.dfm:3:13: 'Align' of TStatusBar expects an identifier"},
        {"unknown set member", Described("  BorderIcons = [biSystemMenu, biFoo]\n"),
         "Main.dfm:2:17: unknown value 'biFoo' for 'BorderIcons' of TMainForm"},
        {"unknown colour", Described("  object LblHeight: TLabel\n    Color = clFoo\n  end\n"),
         "Main.dfm:3:13: unknown value 'clFoo' for 'Color' of TLabel"},
        {"set expected", Described("  BorderIcons = biSystemMenu\n"), "Main.dfm:2:17: 'BorderIcons' of TMainForm expects a set"},
        {"colour expected", Described("  object LblHeight: TLabel\n    Color = 'red'\n  end\n"),
         "Main.dfm:3:13: 'Color' of TLabel expects a colour"},
        {"colour out of range", Described("  object LblHeight: TLabel\n    Color = 4294967296\n  end\n"),
         "Main.dfm:3:13: 4294967296 is out of range for 'Color' of TLabel (-2147483648..4294967295)"},
        {"component name expected", Described("  object UpdHeight: TUpDown\n    Associate = 5\n  end\n"),
         "Main.dfm:3:17: 'Associate' of TUpDown expects a component name"},
        {"handler name expected", Described("  object UpdHeight: TUpDown\n    OnClick = 'UpdHeightClick'\n  end\n"),
         "Main.dfm:3:15: 'OnClick' of TUpDown expects a handler name"},
        {"collection expected", Described("  object StatusBar: TStatusBar\n    Panels = 1\n  end\n"),
         "Main.dfm:3:14: 'Panels' of TStatusBar expects a collection"},
        {"no field", Described("  object LblFoo: TLabel\n  end\n"), "Main.dfm:2:3: TMainForm has no field 'LblFoo'"},
        {"field of another class", Described("  object LblHeight: TEdit\n  end\n"),
         "Main.dfm:2:3: field 'LblHeight' of TMainForm is not a TEdit"},
        {"no handler", Described("  object UpdHeight: TUpDown\n    OnClick = UpdHeightClik\n  end\n"),
         "Main.dfm:3:15: TMainForm has no handler 'UpdHeightClik'"},
        {"handler of another type", Described("  object UpdHeight: TUpDown\n    OnClick = TrkIndexChange\n  end\n"),
         "Main.dfm:3:15: handler 'TrkIndexChange' does not fit 'OnClick' of TUpDown"},
        {"unknown component", Described("  object UpdHeight: TUpDown\n    Associate = TxtFoo\n  end\n"),
         "Main.dfm:3:17: unknown component 'TxtFoo'"},
        {"component of another class",
         Described("  object LblHeight: TLabel\n  end\n  object UpdHeight: TUpDown\n    Associate = LblHeight\n  end\n"),
         "Main.dfm:5:17: 'Associate' of TUpDown expects a TWinControl, found TLabel"},
        {"duplicate name", Described("  object LblHeight: TLabel\n  end\n  object LblHeight: TLabel\n  end\n"),
         "Main.dfm:4:3: duplicate name 'LblHeight'"},
        {"items in an empty-only collection",
         Described("  object StatusBar: TStatusBar\n    Panels = <\n      item\n        Width = 50\n      end>\n  end\n"),
         "Main.dfm:3:14: 'Panels' of TStatusBar takes no items"},
        {"control inside a graphic control",
         Described("  object PbxResult: TPaintBox\n    object LblHeight: TLabel\n    end\n  end\n"),
         "Main.dfm:3:5: 'LblHeight' cannot be placed on TPaintBox"},
        {"another form class", "object Form1: TForm1\nend\n", "Main.dfm:1:1: expected class TMainForm, found TForm1"},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // A fresh form for each case: components made before a failure stay with their form, so a
        // reused one would carry them into the next case.
        TBuiltForm Form(nullptr);
        try
        {
            ReadForm(Form, Case.Text, "Main.dfm");
            ADD_FAILURE() << "accepted";
        }
        catch (const EFormError& Error)
        {
            // The text is turned into a std::string so that contents are compared, not pointers.
            EXPECT_EQ(std::string(Error.what()), Case.Message);
        }
    }
}

TEST(BuilderTest, AppliesPropertiesInOrderResolvesReferencesLastAndRaisesNoEvent)
{
    TBuiltForm Form(nullptr);
    // UpdHeight names TxtHeight before that component exists, so the reference can be resolved
    // only after the whole text is read. TrkIndex sets Max before Min, and Position last, when the
    // range is already 20 to 25.
    ReadForm(Form, Described(R"(  object PbxResult: TPaintBox
    OnPaint = PbxResultPaint
  end
  object UpdHeight: TUpDown
    Associate = TxtHeight
    Min = 150
    Max = 210
    Position = 174
    OnClick = UpdHeightClick
  end
  object TxtHeight: TEdit
    Text = '0'
    ReadOnly = True
  end
  object TrkIndex: TTrackBar
    Max = 25
    Min = 20
    Position = 20
    OnChange = TrkIndexChange
  end
)"),
             "Main.dfm");
    ASSERT_NE(Form.UpdHeight, nullptr);
    ASSERT_NE(Form.TxtHeight, nullptr);
    ASSERT_NE(Form.TrkIndex, nullptr);
    // The edit's own Text of '0' is read after the up-down's Position of 174. The edit still ends
    // with "174" because attaching it comes later than both.
    EXPECT_EQ(Form.TxtHeight->Text(), "174") << "the binding, after everything was read, wrote the position";
    EXPECT_EQ(Form.UpdHeight->Associate(), Form.TxtHeight);
    EXPECT_EQ(Form.TrkIndex->Position(), 20);
    EXPECT_EQ(Form.Events, 0);
    // Loading must be over for the form as well as for its components.
    EXPECT_FALSE(Form.Loading());
    EXPECT_FALSE(Form.TrkIndex->Loading());
    // The events are bound to the form's handlers.
    ASSERT_TRUE(Form.TrkIndex->OnChange);
    // The events are called directly, as a control would do. The count was zero until here, so one
    // change and one paint must bring it to exactly 2.
    Form.TrkIndex->OnChange(Form.TrkIndex);
    Form.PbxResult->OnPaint(Form.PbxResult);
    EXPECT_EQ(Form.Events, 2);
}

TEST(BuilderTest, FailedLoadClearsTheFieldsAndLeavesTheCreatedComponentsToTheForm)
{
    TBuiltForm Form(nullptr);
    // Both objects are well formed and get created; only the reference to TxtFoo fails, after
    // reading. The failure therefore comes at a moment when both fields had been set.
    EXPECT_THROW(ReadForm(Form, Described("  object LblHeight: TLabel\n  end\n  object UpdHeight: TUpDown\n    Associate = TxtFoo\n  end\n"),
                          "Main.dfm"),
                 EFormError);
    EXPECT_EQ(Form.LblHeight, nullptr);
    EXPECT_EQ(Form.UpdHeight, nullptr);
    EXPECT_EQ(Form.ComponentCount(), 2) << "owned, freed with the form";
    // The loading state has to end on the error path too.
    EXPECT_FALSE(Form.Loading());
}

TEST(BuilderTest, PlainFormTakesAnyNamesAndColoursByNameOrNumber)
{
    TForm Form(nullptr);
    // The empty TPublishedInfo publishes no fields, so LblA and LblB are accepted where TBuiltForm
    // would report a missing field. The components are reachable only through FindComponent.
    ReadForm(Form, R"(object Form1: TForm
  Color = clWindow
  BorderIcons = [biSystemMenu, biMinimize]
  object LblA: TLabel
    Color = $00FF8000
    Caption = 'a'#228'b'
  end
  object LblB: TLabel
    Color = -2147483633
  end
end
)",
             "Test.dfm", TPublishedInfo{});
    EXPECT_EQ(Form.Color(), clWindow);
    EXPECT_EQ(Form.BorderIcons(), biSystemMenu | biMinimize);
    // The lower-case spelling shows that the lookup ignores case.
    auto* A = dynamic_cast<TLabel*>(Form.FindComponent("lbla"));
    auto* B = dynamic_cast<TLabel*>(Form.FindComponent("LblB"));
    ASSERT_NE(A, nullptr);
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(A->Color(), 0x00FF8000u);
    // #228 is the single byte E4. The literal is split because a hex escape takes all hex digits
    // that follow, so the b would otherwise become part of it.
    EXPECT_EQ(A->Caption(), "a\xE4" "b");
    // -2147483633 has the 32-bit pattern 8000000F, the same as the unsigned colour value.
    EXPECT_EQ(B->Color(), clBtnFace) << "a signed number is the same colour";
    EXPECT_EQ(A->Parent(), &Form);
}

TEST(BuilderTest, MissingResourceIsAFormError)
{
    TForm Form(nullptr);
    try
    {
        // No text exists to point into, so the error names the given file with place 1:1.
        ReadFormResource(Form, "TNOSUCHFORM", "NoSuch.dfm", TPublishedInfo{});
        ADD_FAILURE() << "accepted";
    }
    catch (const EFormError& Error)
    {
        EXPECT_EQ(std::string(Error.what()), "NoSuch.dfm:1:1: no resource 'TNOSUCHFORM'");
    }
}
