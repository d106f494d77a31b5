/*
 * Builds a form from a description file and lets tests watch how its events lead to paints. The
 * constructor reads the description, and the table filled in DeclarePublished ties the names in it
 * to the member pointers and handlers here. A click on an up-down or a change of the track bar
 * raises a counter and refreshes the paint box, whose paint handler runs before Refresh returns.
 * That handler also sets the status bar's text, so one input event can change two controls.
 */
#pragma once
// A stand-in for the program's main form, built from the real description (src/ui/Main.dfm):
// the same published fields and handler names, handlers that count their calls, and a gauge
// paint that draws what the real one draws (a filled circle, a centred number, the status text)
// without the index model.
#include <string>

#include "platform/components/Edit.h"
#include "platform/components/Form.h"
#include "platform/components/Label.h"
#include "platform/components/PaintBox.h"
#include "platform/components/Panel.h"
#include "platform/components/StatusBar.h"
#include "platform/components/TrackBar.h"
#include "platform/components/UpDown.h"
#include "platform/streaming/FormReader.h"
#include "support/Harness.h"

class TMainFormDouble : public TForm
{
public:
    // Null until the constructor has read the description. The handlers use PbxResult and
    // StatusBar without a check, so both must be in it.
    TPanel* PnlControls = nullptr;
    TLabel* LblHeight = nullptr;
    TEdit* TxtHeight = nullptr;
    TUpDown* UpdHeight = nullptr;
    TLabel* LblWeight = nullptr;
    TEdit* TxtWeight = nullptr;
    TUpDown* UpdWeight = nullptr;
    TPaintBox* PbxResult = nullptr;
    TStatusBar* StatusBar = nullptr;
    TLabel* LblIndex = nullptr;
    TTrackBar* TrkIndex = nullptr;
    TLabel* LblBottomIndex = nullptr;
    TLabel* LblTopIndex = nullptr;

    // Shared by both up-downs, so it does not tell which one was clicked.
    int Clicks = 0;
    int Changes = 0;
    int Paints = 0;

    explicit TMainFormDouble(TComponent* Owner) : TForm(Owner)
    {
        // Runs in the constructor's body, after the nullptr initialisers above, which would
        // otherwise wipe the pointers it sets.
        ReadForm(*this, THarness::ReadSourceFile("src/ui/Main.dfm"), "Main.dfm");
    }

    void UpdHeightClick(TObject*, TUDBtnType) { ++Clicks; PbxResult->Refresh(); }
    void UpdWeightClick(TObject*, TUDBtnType) { ++Clicks; PbxResult->Refresh(); }
    void TrkIndexChange(TObject*) { ++Changes; PbxResult->Refresh(); }
    void PbxResultPaint(TObject*)
    {
        ++Paints;
        TCanvas& C = PbxResult->Canvas();
        C.Brush().SetColor(0x00C000);
        C.Ellipse(0, 0, PbxResult->Width(), PbxResult->Height());
        C.Font().SetName("Liberation Sans");
        C.Font().SetSize(36);
        C.Font().SetColor(clWhite);
        // Measured after the font is set, since the size depends on it. A text 40 wide in a box
        // 104 wide starts at (104 - 40) / 2 = 32.
        const int W = C.TextWidth("24");
        const int H = C.TextHeight("24");
        C.TextOut((PbxResult->Width() - W) / 2, (PbxResult->Height() - H) / 2, "24");
        // Setting an equal text invalidates nothing, so repeated paints do not keep causing new
        // ones.
        StatusBar->SetSimpleText("Normaali paino");
    }

    static void DeclarePublished(TPublishedTable<TMainFormDouble>& Table)
    {
        // The name of the class the description was written for, not this class's own name.
        Table.SetClassName("TMainForm");
        Table.Field("PnlControls", &TMainFormDouble::PnlControls);
        Table.Field("LblHeight", &TMainFormDouble::LblHeight);
        Table.Field("TxtHeight", &TMainFormDouble::TxtHeight);
        Table.Field("UpdHeight", &TMainFormDouble::UpdHeight);
        Table.Field("LblWeight", &TMainFormDouble::LblWeight);
        Table.Field("TxtWeight", &TMainFormDouble::TxtWeight);
        Table.Field("UpdWeight", &TMainFormDouble::UpdWeight);
        Table.Field("PbxResult", &TMainFormDouble::PbxResult);
        Table.Field("StatusBar", &TMainFormDouble::StatusBar);
        Table.Field("LblIndex", &TMainFormDouble::LblIndex);
        Table.Field("TrkIndex", &TMainFormDouble::TrkIndex);
        Table.Field("LblBottomIndex", &TMainFormDouble::LblBottomIndex);
        Table.Field("LblTopIndex", &TMainFormDouble::LblTopIndex);
        Table.Handler("UpdHeightClick", &TMainFormDouble::UpdHeightClick);
        Table.Handler("UpdWeightClick", &TMainFormDouble::UpdWeightClick);
        Table.Handler("TrkIndexChange", &TMainFormDouble::TrkIndexChange);
        Table.Handler("PbxResultPaint", &TMainFormDouble::PbxResultPaint);
    }
};
