#pragma once
// Resource and control ids of the plug-in (shared with the Wine tests that drive the dialog).
#define IDB_HEADER 110
#define IDB_SPLASH 120
#define IDD_ABOUT 124
#define IDD_SETUP 131
#define IDD_SPLASH 153

#define IDC_FILE1_NAME 1001
#define IDC_LOAD1 1002
#define IDC_SPATIAL 1003
#define IDC_FILE2_LABEL 1004
#define IDC_FILE2_NAME 1005
#define IDC_LOAD2 1006
#define IDC_MIX 1007
#define IDC_GAIN 1008
#define IDC_MONO_IN 1009
#define IDC_MONO_OUT 1010
#define IDC_HALF_RATE 1011
#define IDC_APPLY 1012
#define IDC_HELP_ABOUT 1013
#define IDC_LOW_LATENCY 1014
