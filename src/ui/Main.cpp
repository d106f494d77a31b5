#include "ui/Main.h"

#include <string>

#include "model/IndexModel.h"
#include "platform/components/Edit.h"
#include "platform/components/Label.h"
#include "platform/components/PaintBox.h"
#include "platform/components/Panel.h"
#include "platform/components/StatusBar.h"
#include "platform/components/TrackBar.h"

TMainForm* MainForm = nullptr;

TMainForm::TMainForm(TComponent* Owner) : TForm(Owner)
{
    ReadFormResource(*this, "TMAINFORM", "Main.dfm");
    // The gauge is painted, so only this code can say what it shows: the index is its name.
    PbxResult->SetAccessibleDescription("painoindeksi");
}

void TMainForm::DeclarePublished(TPublishedTable<TMainForm>& Table)
{
    Table.SetClassName("TMainForm");
    Table.Field("PnlControls", &TMainForm::PnlControls);
    Table.Field("LblHeight", &TMainForm::LblHeight);
    Table.Field("TxtHeight", &TMainForm::TxtHeight);
    Table.Field("UpdHeight", &TMainForm::UpdHeight);
    Table.Field("LblWeight", &TMainForm::LblWeight);
    Table.Field("TxtWeight", &TMainForm::TxtWeight);
    Table.Field("UpdWeight", &TMainForm::UpdWeight);
    Table.Field("PbxResult", &TMainForm::PbxResult);
    Table.Field("StatusBar", &TMainForm::StatusBar);
    Table.Field("LblIndex", &TMainForm::LblIndex);
    Table.Field("TrkIndex", &TMainForm::TrkIndex);
    Table.Field("LblBottomIndex", &TMainForm::LblBottomIndex);
    Table.Field("LblTopIndex", &TMainForm::LblTopIndex);
    Table.Handler("UpdHeightClick", &TMainForm::UpdHeightClick);
    Table.Handler("UpdWeightClick", &TMainForm::UpdWeightClick);
    Table.Handler("TrkIndexChange", &TMainForm::TrkIndexChange);
    Table.Handler("PbxResultPaint", &TMainForm::PbxResultPaint);
}

// A step raises no event of the gauge's own: ask for the repaint, which reads the new values.
void TMainForm::UpdHeightClick(TObject*, TUDBtnType) { PbxResult->Refresh(); }

void TMainForm::UpdWeightClick(TObject*, TUDBtnType) { PbxResult->Refresh(); }

// Writing the weight raises no event, so the repaint is asked for here.
void TMainForm::TrkIndexChange(TObject*)
{
    const std::int32_t Height = static_cast<std::int16_t>(UpdHeight->Position());
    const std::int32_t Target = TrkIndex->Position();
    const std::string IndexBefore = PbxResult->AccessibleName();
    const std::string ClassBefore = StatusBar->SimpleText();
    UpdWeight->SetPosition(CalcIdealWeight(Height, Target));
    PbxResult->Refresh();
    // The user moved the slider, not the weight: say what the new weight means.
    if (PbxResult->AccessibleName() != IndexBefore || StatusBar->SimpleText() != ClassBefore)
        AccAnnounce(*StatusBar, StatusBar->SimpleText());
}

void TMainForm::PbxResultPaint(TObject*) { DrawResult(); }

// The whole picture from the current positions, in a fixed order: the brush colour before the
// ellipse (it also fills the text's cell), the font complete before measuring, the status last.
void TMainForm::DrawResult()
{
    const auto Height = static_cast<std::int16_t>(UpdHeight->Position());
    const auto Weight = static_cast<std::int16_t>(UpdWeight->Position());
    const std::int32_t Index = CalcIndex(Height, Weight);
    const TWeightClass Class = ClassifyIndex(Index);

    TCanvas& Canvas = PbxResult->Canvas();
    Canvas.Brush().SetColor(ClassColors[Class]);
    Canvas.Ellipse(0, 0, PbxResult->Width(), PbxResult->Height());
    Canvas.Font().SetName("Arial");
    Canvas.Font().SetSize(36);
    Canvas.Font().SetColor(ClassNumberColor(Class));

    const std::string Text = std::to_string(Index);    // released on every path, errors included
    const int TextWidth = Canvas.TextWidth(Text);
    const int TextHeight = Canvas.TextHeight(Text);
    // Integer division truncates toward zero: a text wider than the box starts at -1, not -2.
    const int X = (PbxResult->Width() - TextWidth) / 2;
    const int Y = (PbxResult->Height() - TextHeight) / 2;
    Canvas.TextOut(X, Y, Text);
    PbxResult->SetAccessibleName(Text);

    StatusBar->SetSimpleText(std::string(ClassTexts[Class]));
}
