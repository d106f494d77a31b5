object MainForm: TMainForm
  Caption = 'Painoindeksi'
  ClientWidth = 290
  ClientHeight = 229
  Left = 424
  Top = 248
  Position = poScreenCenter
  BorderStyle = bsSingle
  BorderIcons = [biSystemMenu, biMinimize]
  FormStyle = fsStayOnTop
  Font.Name = 'MS Sans Serif'
  Font.Height = -11
  Font.Color = clWindowText
  Font.Style = []
  PixelsPerInch = 96
  TextHeight = 13
  object LblIndex: TLabel
    Left = 8
    Top = 144
    Width = 246
    Height = 13
    FocusControl = TrkIndex
    Caption = 'Aseta tavoiteltu painoindeksi ja lue ihannepaino ylt'#228':'
  end
  object LblBottomIndex: TLabel
    Left = 40
    Top = 176
    Width = 12
    Height = 13
    Caption = '20'
    Alignment = taCenter
  end
  object LblTopIndex: TLabel
    Left = 224
    Top = 176
    Width = 12
    Height = 13
    Caption = '25'
    Alignment = taCenter
  end
  object PnlControls: TPanel
    Left = 8
    Top = 8
    Width = 273
    Height = 129
    TabOrder = 0
    object LblHeight: TLabel
      Left = 16
      Top = 16
      Width = 52
      Height = 13
      FocusControl = TxtHeight
      Caption = 'Pituus (cm)'
    end
    object LblWeight: TLabel
      Left = 16
      Top = 64
      Width = 48
      Height = 13
      FocusControl = TxtWeight
      Caption = 'Paino (kg)'
    end
    object PbxResult: TPaintBox
      Left = 144
      Top = 16
      Width = 100
      Height = 100
      OnPaint = PbxResultPaint
    end
    object TxtHeight: TEdit
      Left = 16
      Top = 32
      Width = 73
      Height = 21
      TabOrder = 0
      Text = '174'
      ReadOnly = True
    end
    object UpdHeight: TUpDown
      Left = 89
      Top = 32
      Width = 12
      Height = 21
      TabOrder = 1
      Associate = TxtHeight
      Min = 150
      Max = 210
      Position = 174
      Wrap = False
      OnClick = UpdHeightClick
    end
    object TxtWeight: TEdit
      Left = 16
      Top = 80
      Width = 73
      Height = 21
      TabOrder = 2
      Text = '72'
      ReadOnly = True
    end
    object UpdWeight: TUpDown
      Left = 89
      Top = 80
      Width = 12
      Height = 21
      TabOrder = 3
      Associate = TxtWeight
      Min = 40
      Max = 160
      Position = 72
      Wrap = False
      OnClick = UpdWeightClick
    end
  end
  object StatusBar: TStatusBar
    Left = 0
    Top = 210
    Width = 290
    Height = 19
    Panels = <>
    SimplePanel = True
    SizeGrip = False
  end
  object TrkIndex: TTrackBar
    Left = 64
    Top = 168
    Width = 150
    Height = 33
    TabOrder = 2
    Max = 25
    Min = 20
    Position = 20
    Orientation = trHorizontal
    TickStyle = tsAuto
    TickMarks = tmBottomRight
    Frequency = 1
    PageSize = 1
    SelStart = 0
    SelEnd = 0
    OnChange = TrkIndexChange
  end
end
