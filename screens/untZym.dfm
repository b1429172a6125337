object zym: Tzym
  Left = 305
  Top = 180
  BorderStyle = bsNone
  Caption = 'Quenmor'
  ClientHeight = 734
  ClientWidth = 1016
  Color = clBtnFace
  OldCreateOrder = False
  Position = poScreenCenter
  WindowState = wsMaximized
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  object shckwvflsh1: TShockwaveFlash
    Left = 0
    Top = 0
    Width = 192
    Height = 192
    TabOrder = 0
    OnFSCommand = shckwvflsh1FSCommand
    ControlData = 'Movie=;WMode=Window;Quality=High;Scale=ShowAll'
  end
end
