#pragma once
// Control and command ids of the main window, also used by the end-to-end test driver to find them.

#define IDI_FLASHTOOL 1
#define IDR_MAINMENU 10
#define IDD_ABOUT 20

// Panels
#define IDC_PANEL1 100
#define IDC_PANEL_PROGRESS 101
#define IDC_PANEL_LOG 102

// Port table
#define IDC_LABEL1 111  // "COM1" .. IDC_LABEL4 = 114
#define IDC_LABEL5 115  // "Port"
#define IDC_LABEL6 116  // "Modem Type Installed"
#define IDC_LABEL7 117  // "Flash"
#define IDC_EDIT1 121   // .. IDC_EDIT4 = 124
#define IDC_CHECKBOX1 131  // .. IDC_CHECKBOX4 = 134

// Progress and log
#define IDC_LABEL9 141   // "Flash Progress:"
#define IDC_GAUGE1 142
#define IDC_LABEL10 143  // "System events:"
#define IDC_MEMO1 144

// Buttons
#define IDC_BUTTON1 151  // "&Quit"
#define IDC_BUTTON2 152  // "&FLASH!"
#define IDC_BUTTON4 154  // "&Start Over"

// Menu
#define IDM_EXIT 201
#define IDM_ABOUT 202

// About box
#define IDC_ABOUT_PANEL 301
#define IDC_ABOUT_ICON 302
#define IDC_ABOUT_PRODUCT 303
#define IDC_ABOUT_VERSION 304
#define IDC_ABOUT_COPYRIGHT 305
#define IDC_ABOUT_COMMENTS 306

// The gauge answers these like a progress bar (PBM_GETPOS, PBM_GETRANGE), with 32-bit values.
#define GAUGE_GETPOS (WM_USER + 8)
#define GAUGE_GETMAX (WM_USER + 7)
