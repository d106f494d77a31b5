#pragma once
// The one window: height and weight set with spin arrows, the index shown in a round gauge in
// the colour of its weight class, the class named in the status bar, and a slider that sets the
// weight to the ideal weight for a target index. The layout comes entirely from Main.dfm
// (the resource TMAINFORM); the values live only in the controls' positions.
#include <cstdint>

#include "platform/components/Form.h"
#include "platform/components/UpDown.h"
#include "platform/streaming/FormReader.h"

class TPanel;
class TLabel;
class TEdit;
class TPaintBox;
class TStatusBar;
class TTrackBar;

class TMainForm : public TForm
{
public:
    explicit TMainForm(TComponent* Owner);

    // Published: set by the form description.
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

    // Published handlers, bound by the form description.
    void UpdHeightClick(TObject* Sender, TUDBtnType Button);
    void UpdWeightClick(TObject* Sender, TUDBtnType Button);
    void TrkIndexChange(TObject* Sender);
    void PbxResultPaint(TObject* Sender);

    static void DeclarePublished(TPublishedTable<TMainForm>& Table);

private:
    void DrawResult();
};

extern TMainForm* MainForm;
