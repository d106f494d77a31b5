object MainForm: TMainForm
  Left = 424
  Top = 248
  BorderIcons = [biSystemMenu, biMinimize]
  Caption = 'Painoindeksi'
  Font.Name = 'MS Sans Serif'
  Font.Height = -11
  Font.Style = []
  OldCreateOrder = False
  object LblHeight: TLabel
    Caption = 'Pituus (cm)'
  end
  object TxtHeight: TEdit
    Text = '174'
  end
end
