object ptdh: Tptdh
  Left = 192
  Top = 114
  BorderStyle = bsNone
  Caption = 'ptdh'
  ClientHeight = 734
  ClientWidth = 1016
  Color = clBlack
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  Position = poScreenCenter
  OnCreate = FormCreate
  OnShow = FormShow
  PixelsPerInch = 96
  TextHeight = 13
  object mp1: TMediaPlayer
    Left = 122
    Top = 158
    Width = 85
    Height = 30
    ColoredButtons = [btNext, btPrev, btStep, btBack, btRecord, btEject]
    EnabledButtons = [btPlay, btPause, btStop]
    VisibleButtons = [btPlay, btPause, btStop]
    Display = mp1
    TabOrder = 0
  end
  object pnl1: TPanel
    Left = 112
    Top = 64
    Width = 793
    Height = 617
    Caption = 'pnl1'
    Color = clBtnText
    TabOrder = 1
    OnClick = pnl1Click
  end
  object tmr1: TTimer
    Enabled = False
    Interval = 12000
    OnTimer = tmr1Timer
  end
end
