// The form description's view of the core classes: which properties each class has, their
// kinds and ranges. The setters are the classes' own, so loading behaves like code setting them.
#include <limits>

#include "platform/components/ClassRegistry.h"
#include "platform/components/Form.h"
#include "platform/components/Label.h"
#include "platform/components/PaintBox.h"
#include "platform/components/Panel.h"
#include "platform/components/StatusBar.h"

namespace
{
// The widest range given to a property here: all 32-bit values, -2147483648 to 2147483647, held in
// 64 bits.
constexpr std::int64_t IntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t IntMax = std::numeric_limits<std::int32_t>::max();

// Adds the font's properties under dotted names. The font's setters belong to the object C.Font()
// returns, not to the control, so each one is wrapped in a lambda instead of being passed as a
// member pointer like the control's own setters.
template <class T>
void RegisterFontProperties(TClassRegistration<T>& R)
{
    R.String("Font.Name", [](T& C, const std::string& V) { C.Font().SetName(V); });
    // Height and Size both take the signed 16-bit range, so negative values are accepted.
    R.Integer("Font.Height", [](T& C, int V) { C.Font().SetHeight(V); }, -32768, 32767);
    R.Integer("Font.Size", [](T& C, int V) { C.Font().SetSize(V); }, -32768, 32767);
    R.Color("Font.Color", [](T& C, TColor V) { C.Font().SetColor(V); });
    // R's type depends on T here, so the template keyword is required; without it the < would be
    // parsed as a comparison. RegisterCoreClasses works on concrete types and can leave it out.
    R.template Set<TFontStyles>("Font.Style",
                                {{"fsBold", fsBold}, {"fsItalic", fsItalic}, {"fsUnderline", fsUnderline}, {"fsStrikeOut", fsStrikeOut}},
                                [](T& C, TFontStyles V) { C.Font().SetStyle(V); });
    R.template Enum<TFontPitch>("Font.Pitch", {{"fpDefault", fpDefault}, {"fpVariable", fpVariable}, {"fpFixed", fpFixed}},
                                [](T& C, TFontPitch V) { C.Font().SetPitch(V); });
}

// Shared by TPanel and TLabel: a name added here becomes loadable for both.
const std::initializer_list<std::pair<const char*, TAlignment>> Alignments{
    {"taLeftJustify", taLeftJustify}, {"taRightJustify", taRightJustify}, {"taCenter", taCenter}};
// Shared by the panel's outer and inner bevels, so both accept the same four names.
const std::initializer_list<std::pair<const char*, TPanelBevel>> Bevels{
    {"bvNone", bvNone}, {"bvLowered", bvLowered}, {"bvRaised", bvRaised}, {"bvSpace", bvSpace}};
}    // namespace

// Registers the classes from the root down: each one names its parent by string and adds only its
// own properties, and every parent is registered before a class that names it. Keep that order
// when adding a class. The inner braces end each registration object before the next class begins
// and let the name R be reused.
void RegisterCoreClasses(TClassRegistry& Registry)
{
    {
        // The root of the tree, hence the empty parent name.
        auto R = Registry.Register<TControl>("TControl", "");
        // Left and Top may be negative, since a control can start outside its parent's area; Width
        // and Height start at 0.
        R.Integer("Left", &TControl::SetLeft, IntMin, IntMax);
        R.Integer("Top", &TControl::SetTop, IntMin, IntMax);
        R.Integer("Width", &TControl::SetWidth, 0, IntMax);
        R.Integer("Height", &TControl::SetHeight, 0, IntMax);
        R.Boolean("Visible", &TControl::SetVisible);
        R.Boolean("Enabled", &TControl::SetEnabled);
        R.Color("Color", &TControl::SetColor);
        R.Boolean("ParentColor", &TControl::SetParentColor);
        R.Boolean("ParentFont", &TControl::SetParentFont);
        R.Enum<TAlign>("Align",
                       {{"alNone", alNone}, {"alTop", alTop}, {"alBottom", alBottom}, {"alLeft", alLeft}, {"alRight", alRight}, {"alClient", alClient}},
                       &TControl::SetAlign);
        R.String("Hint", &TControl::SetHint);
        R.Integer("Tag", &TControl::SetTag, IntMin, IntMax);
        // T is TControl here, so the font lambdas take any control and no descendant below
        // registers them again.
        RegisterFontProperties(R);
    }
    // No properties of its own, but TLabel and TPaintBox name it as their parent.
    Registry.Register<TGraphicControl>("TGraphicControl", "TControl");
    {
        auto R = Registry.Register<TWinControl>("TWinControl", "TControl");
        // The range starts at 0, so a stored -1 lies outside it.
        R.Integer("TabOrder", &TWinControl::SetTabOrder, 0, 32767);
        R.Boolean("TabStop", &TWinControl::SetTabStop);
        R.Boolean("Ctl3D", &TWinControl::SetCtl3D);
        R.Boolean("ParentCtl3D", &TWinControl::SetParentCtl3D);
    }
    // Has nothing to add either; it is the parent TPanel names.
    Registry.Register<TCustomControl>("TCustomControl", "TWinControl");
    {
        // Visible appears again in this block although TControl has it. The qualified call there
        // is bound to TControl's version even where TForm has a SetVisible of its own.
        auto R = Registry.Register<TForm>("TForm", "TWinControl");
        R.String("Caption", &TForm::SetCaption);
        // The client size is a property beside the inherited Width and Height, with the same lower
        // limit of 0.
        R.Integer("ClientWidth", &TForm::SetClientWidth, 0, IntMax);
        R.Integer("ClientHeight", &TForm::SetClientHeight, 0, IntMax);
        R.Enum<TPosition>("Position",
                          {{"poDesigned", poDesigned},
                           {"poDefault", poDefault},
                           {"poDefaultPosOnly", poDefaultPosOnly},
                           {"poDefaultSizeOnly", poDefaultSizeOnly},
                           {"poScreenCenter", poScreenCenter},
                           {"poDesktopCenter", poDesktopCenter},
                           {"poMainFormCenter", poMainFormCenter},
                           {"poOwnerFormCenter", poOwnerFormCenter}},
                          &TForm::SetPosition);
        R.Enum<TFormBorderStyle>("BorderStyle",
                                 {{"bsNone", bsNone},
                                  {"bsSingle", bsSingle},
                                  {"bsSizeable", bsSizeable},
                                  {"bsDialog", bsDialog},
                                  {"bsToolWindow", bsToolWindow},
                                  {"bsSizeToolWin", bsSizeToolWin}},
                                 &TForm::SetBorderStyle);
        // A Set takes several of these names together, such as biSystemMenu with biMinimize, where
        // an Enum takes exactly one.
        R.Set<TBorderIcons>("BorderIcons",
                            {{"biSystemMenu", biSystemMenu}, {"biMinimize", biMinimize}, {"biMaximize", biMaximize}, {"biHelp", biHelp}},
                            &TForm::SetBorderIcons);
        R.Enum<TFormStyle>("FormStyle",
                           {{"fsNormal", fsNormal}, {"fsMDIChild", fsMDIChild}, {"fsMDIForm", fsMDIForm}, {"fsStayOnTop", fsStayOnTop}},
                           &TForm::SetFormStyle);
        R.Boolean("Scaled", &TForm::SetScaled);
        // Starts at 1 because a density of 0 could not serve as a scale; TextHeight below does
        // allow 0.
        R.Integer("PixelsPerInch", &TForm::SetPixelsPerInch, 1, 10000);
        R.Integer("TextHeight", &TForm::SetTextHeight, 0, 10000);
        // The loop shows the main form; a stored True is kept as the form's own flag.
        R.Boolean("Visible", [](TForm& F, bool V) { F.TControl::SetVisible(V); });
    }
    {
        auto R = Registry.Register<TPanel>("TPanel", "TCustomControl");
        R.String("Caption", &TPanel::SetCaption);
        R.Enum<TAlignment>("Alignment", Alignments, &TPanel::SetAlignment);
        R.Enum<TPanelBevel>("BevelOuter", Bevels, &TPanel::SetBevelOuter);
        R.Enum<TPanelBevel>("BevelInner", Bevels, &TPanel::SetBevelInner);
        // A bevel is at least one pixel wide, and bvNone is the way to have none; the border may
        // be 0.
        R.Integer("BevelWidth", &TPanel::SetBevelWidth, 1, 255);
        R.Integer("BorderWidth", &TPanel::SetBorderWidth, 0, 255);
        // The panel accepts just two of the six border style names a form has.
        R.Enum<TBorderStyle>("BorderStyle", {{"bsNone", bsNone}, {"bsSingle", bsSingle}}, &TPanel::SetBorderStyle);
    }
    {
        auto R = Registry.Register<TLabel>("TLabel", "TGraphicControl");
        R.String("Caption", &TLabel::SetCaption);
        R.Boolean("AutoSize", &TLabel::SetAutoSize);
        R.Enum<TAlignment>("Alignment", Alignments, &TLabel::SetAlignment);
        R.Boolean("Transparent", &TLabel::SetTransparent);
        R.Boolean("ShowAccelChar", &TLabel::SetShowAccelChar);
        R.Boolean("WordWrap", &TLabel::SetWordWrap);
        // The value refers to another component instead of being plain data. The setter takes a
        // TWinControl, and the class name in the string has to agree with the template argument.
        R.Component<TWinControl>("FocusControl", "TWinControl", &TLabel::SetFocusControl);
    }
    {
        auto R = Registry.Register<TStatusBar>("TStatusBar", "TWinControl");
        R.Boolean("SimplePanel", &TStatusBar::SetSimplePanel);
        R.String("SimpleText", &TStatusBar::SetSimpleText);
        R.Boolean("SizeGrip", &TStatusBar::SetSizeGrip);
        // The callback adds nothing, in keeping with TStatusBar's PanelCount, which is always 0.
        R.Collection("Panels", 0, [](TStatusBar&, int) {});
    }
    {
        auto R = Registry.Register<TPaintBox>("TPaintBox", "TGraphicControl");
        // Bound straight to the OnPaint member, with no setter between.
        R.Event("OnPaint", &TPaintBox::OnPaint);
    }
}
