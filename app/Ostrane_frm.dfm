object Form1: TForm1
  Left = 236
  Top = 208
  Width = 737
  Height = 529
  Caption = 'Ostrane'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  KeyPreview = True
  OldCreateOrder = False
  PixelsPerInch = 96
  TextHeight = 13
  object Panel1: TPanel
    Left = 0
    Top = 48
    Width = 729
    Height = 447
    Align = alBottom
    Anchors = [akLeft, akTop, akRight, akBottom]
    TabOrder = 0
    object Image1: TImage
      Left = 1
      Top = 1
      Width = 727
      Height = 445
      Align = alClient
      PopupMenu = PopupMenu1
    end
  end
  object nbGetWindowsHandleButton1: TnbGetWindowsHandleButton
    Left = 480
    Top = 8
    Width = 105
    Height = 25
    Caption = 'Get Control Image'
    TabOrder = 1
    HideWindow = True
    OnNewBitmap = nbGetWindowsHandleButton1NewBitmap
  end
  object Save_UIButton: TButton
    Left = 96
    Top = 8
    Width = 75
    Height = 25
    Action = ImageSave_Action
    Caption = 'Save File'
    TabOrder = 2
  end
  object CopyToClipboard_UIButton: TButton
    Left = 200
    Top = 8
    Width = 129
    Height = 25
    Action = ImageCopy_Action1
    Caption = 'Copy To Clipboard'
    TabOrder = 3
  end
  object ReadFromClipboard_UIButton: TButton
    Left = 336
    Top = 8
    Width = 121
    Height = 25
    Action = ImagePaste_Action1
    Caption = 'Read From Clipboard'
    TabOrder = 4
  end
  object ActionList1: TActionList
    object ImageCopy_Action1: TAction
      Category = 'Image'
      Caption = 'Copy'
      ShortCut = 16451
      OnExecute = ImageCopy_ActionExecute
      OnUpdate = ImageCopy_ActionUpdate
    end
    object ImageCopy_Action2: TAction
      Category = 'Image'
      Caption = 'ImageCopy_Action2'
      ShortCut = 16429
      OnExecute = ImageCopy_ActionExecute
      OnUpdate = ImageCopy_ActionUpdate
    end
    object ImagePaste_Action1: TAction
      Category = 'Image'
      Caption = 'Paste'
      ShortCut = 16470
      OnExecute = ImagePaste_ActionExecute
      OnUpdate = ImagePaste_ActionUpdate
    end
    object ImagePaste_Action2: TAction
      Category = 'Image'
      Caption = 'ImagePaste_Action2'
      ShortCut = 8237
      OnExecute = ImagePaste_ActionExecute
      OnUpdate = ImagePaste_ActionUpdate
    end
    object ImageSave_Action: TAction
      Category = 'Image'
      Caption = 'Save'
      OnExecute = Save_UIButtonClick
      OnUpdate = ImageCopy_ActionUpdate
    end
    object Action_nbAboutBox1: TAction_nbAboutBox
      Category = 'nbTools'
      Caption = 'About...'
      ShortCut = 112
      Description.Strings = (
        'Click the *Get Control Image* button and drag the mouse. Release to ' +
          'capture the selected control. To get an entire form, release on t' +
          'he window border. Otherwise, it gets just the target control.'
        ' ')
    end
  end
  object PopupMenu1: TPopupMenu
    object c1: TMenuItem
      Action = ImageCopy_Action1
    end
    object Paste1: TMenuItem
      Action = ImagePaste_Action1
    end
    object N1: TMenuItem
      Caption = '-'
    end
    object ImageSaveAction1: TMenuItem
      Action = ImageSave_Action
    end
    object N2: TMenuItem
      Caption = '-'
    end
    object About1: TMenuItem
      Action = Action_nbAboutBox1
    end
  end
  object Open_UIButton: TButton
    Left = 8
    Top = 8
    Width = 75
    Height = 25
    Caption = 'Open File'
    TabOrder = 5
    OnClick = Open_UIButtonClick
  end
end
