#pragma once
// Identifiers of the remote control's dialog, its controls and bitmaps. Plain #defines so that
// the resource script can include this file too.
#define IDD_REMOTE 102
#define IDB_CLIP_ON 103
#define IDB_CLIP_OFF 104

#define IDC_RVB_AMOUNT 1000
#define IDC_RVB_LENGTH 1001
#define IDC_RVB_3D 1002
#define IDC_RVB_INV 1003
#define IDC_KEEP_PITCH 1004
#define IDC_SE_AMOUNT 1005
#define IDC_PS_SEMITONES 1006
#define IDC_PS_CENTS 1007
#define IDC_PS_SWEEP 1008
#define IDC_SE_READOUT 1009
#define IDC_Q_GAIN 1010
#define IDC_Q_DITHER 1011
#define IDC_SEMITONE_READOUT 1012
#define IDC_CENT_READOUT 1013
#define IDC_WINDOW_READOUT 1014
#define IDC_BYPASS 1015
#define IDC_SE_SWITCH 1016
#define IDC_PITCH_SWITCH 1017
#define IDC_RVB_SWITCH 1018
#define IDC_CHANNEL_A 1019
#define IDC_CHANNEL_B 1020
#define IDC_SPEED 1021
#define IDC_SPEED_READOUT 1022
#define IDC_CLIP_LIGHT 1023

#define IDT_CLIP 1
