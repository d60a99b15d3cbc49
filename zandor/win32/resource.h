#pragma once
// Resources and control ids of the setup dialog and the About box.
#define IDD_SETUP 101
#define IDB_HEADER 110
#define IDD_ABOUT 119
#define IDR_KEYS 150

#define IDC_HEADER 1000
#define IDC_TRIGVOL 1001
#define IDC_START 1002
#define IDC_START_READOUT 1003
#define IDC_DELAY 1004
#define IDC_DELAY_READOUT 1005
#define IDC_FALLOFF 1006
#define IDC_FALLOFF_READOUT 1007
#define IDC_MIX 1008
#define IDC_MULTIPLE 1009
#define IDC_REVERSE 1010
#define IDC_PINGPONG 1011
#define IDC_REC 1012
#define IDC_STOP 1013
#define IDC_PLAY 1014
#define IDC_SAVE 1015
#define IDC_QUICKASSIGN 1016
#define IDC_FROM_STREAM 1017
#define IDC_FROM_SOUNDCARD 1018
#define IDC_HELP_ABOUT 1019
#define IDC_DELAY_LABEL 1020
#define IDC_FALLOFF_LABEL 1021

// Pad slot s (1..30): the button and its play command, its choose command, and play from the
// beginning (Shift).
#define IDC_PAD_BASE 1100
#define IDC_PAUSE 1140
#define IDC_CHOOSE_BASE 1200
#define IDC_PLAY_BEGIN_BASE 1300

// Keyboard-only commands.
#define IDC_KEY_REVERSE 1401
#define IDC_KEY_QUICK 1402
#define IDC_KEY_QUICK_BEGIN 1403
#define IDC_KEY_MULTIPLE 1405
