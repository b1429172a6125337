object showFlash: TshowFlash
  Left = 225
  Top = 172
  BorderStyle = bsNone
  Caption = 'showFlash'
  ClientHeight = 734
  ClientWidth = 1016
  Color = clBtnFace
  OldCreateOrder = False
  Position = poScreenCenter
  WindowState = wsMaximized
  PixelsPerInch = 96
  TextHeight = 13
  object shckwvflsh1: TShockwaveFlash
    Left = 0
    Top = 0
    Width = 192
    Height = 192
    TabOrder = 1
    OnFSCommand = shckwvflsh1FSCommand
    ControlData = 'Movie=;WMode=Window;Quality=High;Scale=ShowAll'
  end
  object wb1: TWebBrowser
    Left = 169
    Top = 149
    Width = 537
    Height = 458
    TabOrder = 0
    ControlData = 'Location='
  end
end
