object nbAboutBox: TnbAboutBox
  Left = 200
  Top = 108
  BorderStyle = bsDialog
  Caption = 'About'
  ClientHeight = 213
  ClientWidth = 298
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = True
  Position = poScreenCenter
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  object Panel1: TPanel
    Left = 8
    Top = 8
    Width = 281
    Height = 161
    BevelInner = bvRaised
    BevelOuter = bvLowered
    ParentColor = True
    TabOrder = 0
    object ProgramIcon: TImage
      Left = 8
      Top = 8
      Width = 65
      Height = 65
      Stretch = True
    end
    object ProductName: TLabel
      Left = 88
      Top = 16
      Width = 68
      Height = 13
      Caption = 'Product Name'
      IsControl = True
    end
    object Version: TLabel
      Left = 88
      Top = 40
      Width = 35
      Height = 13
      Caption = 'Version'
      IsControl = True
    end
    object Copyright: TLabel
      Left = 8
      Top = 80
      Width = 44
      Height = 13
      Caption = 'Copyright'
      IsControl = True
    end
    object Description: TLabel
      Left = 8
      Top = 102
      Width = 265
      Height = 54
      AutoSize = False
      Caption = 'Comments'
      WordWrap = True
      IsControl = True
    end
  end
  object OKButton: TButton
    Left = 111
    Top = 180
    Width = 75
    Height = 25
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 1
    OnKeyPress = OKButtonKeyPress
  end
  object ActionList1: TActionList
    object Action1: TAction
      Caption = 'Action1'
      ShortCut = 16451
      OnExecute = CopyToClipboard
    end
    object Action2: TAction
      Caption = 'Action2'
      ShortCut = 16429
      OnExecute = CopyToClipboard
    end
  end
end
