/*
 * Numbers that tie the dialogs, menus, keys and icon in the resources to the code that handles
 * them. Their grouping matters as much as their values: the main window finds a row's control by
 * subtracting the row's base, and tells menu items from keys by the first and last id of each
 * group. Ids handled by the same window must differ from one another.
 */
#pragma once
// Resource and control ids of Soiree's windows.

#define IDD_MAIN 100
#define IDD_SCHEDULER 101
#define IDD_SCHEDULE_TIME 102
#define IDD_ALARM 103
#define IDD_SELECT_PLAYER 104
#define IDD_PROGRESS 105
#define IDD_ABOUT 106
#define IDR_KEYS 110
#define IDR_SCHEDULER_KEYS 111
#define IDR_MORE_MENU 112
#define IDR_LIST_MENU 113
#define IDI_SOIREE 120
#define IDS_PROGRESS_TITLE 130

// List rows: base + offset. Main 1000, support 1100, played 1200.
#define IDC_ROW_MAIN 1000
#define IDC_ROW_SUPPORT 1100
#define IDC_ROW_PLAYED 1200
#define ROW_TITLE 0
#define ROW_LIST 1
#define ROW_RAND 2
#define ROW_LOAD 3
#define ROW_SAVE 4
#define ROW_TOP 5
#define ROW_UP 6
#define ROW_DOWN 7
#define ROW_COPY 8
// Has to stay the highest offset, because command() takes base to base + ROW_DEL as the row: 1200
// to 1209 for the played list.
#define ROW_DEL 9

#define IDC_PLAY_NOMOVE 1300
#define IDC_LOOP 1301
#define IDC_FADE 1302
#define IDC_STOP 1303
#define IDC_FADE_NEXT 1304
#define IDC_NEXT 1305
#define IDC_PAUSE 1306
#define IDC_PLAY_MOVE 1307
#define IDC_PARTY_MAIN 1308
#define IDC_PARTY_SUPP 1309
#define IDC_MORE 1310
#define IDC_VOL_UP 1311
#define IDC_VOL_DOWN 1312
#define IDC_TIME 1313
#define IDC_ALARM_FIELD 1314
// For fixed items that the code never looks up, so several may share it.
#define IDC_STATIC_FRAME -1

// "More options" menu.
#define ID_SEL_IMPORT 2001
#define ID_SEL_COPYFILE 2002
#define ID_SEL_DELETE 2003
#define ID_SEL_MIGRATE 2004
#define ID_ALL_LOAD 2005
#define ID_ALL_SAVE 2006
#define ID_ALL_RANDOM 2007
#define ID_SCHEDULER 2008
// Upper end of the range that command() sends to menu_command(); a later item would need that test
// widened.
#define ID_ALARM 2009
// List context menu.
#define ID_LIST_LOAD 2101
#define ID_LIST_SAVE 2102
#define ID_LIST_IMPORT 2103
#define ID_LIST_COPY 2104
#define ID_LIST_MIGRATE 2105
#define ID_LIST_DELETE 2106
// Key table.
#define ID_KEY_VOLUP 2201
#define ID_KEY_VOLDOWN 2202
#define ID_KEY_SEL_MAIN 2203
#define ID_KEY_SEL_SUPP 2204
#define ID_KEY_PLAY_MAIN 2205
#define ID_KEY_PLAY_SUPP 2206
#define ID_KEY_LOOP_MAIN 2207
#define ID_KEY_LOOP_SUPP 2208
#define ID_KEY_MOVE_MAIN 2209
#define ID_KEY_MOVE_SUPP 2210
#define ID_KEY_PARTY_MAIN 2211
#define ID_KEY_PARTY_SUPP 2212
#define ID_KEY_STOP 2213
#define ID_KEY_PAUSE 2214
#define ID_KEY_FADE 2215
#define ID_KEY_FADE_NEXT 2216
#define ID_KEY_NEXT 2217
#define ID_KEY_UP 2218
#define ID_KEY_DOWN 2219
#define ID_KEY_TOP 2220
#define ID_KEY_BOTTOM 2221
#define ID_KEY_COPY_TO_SUPP 2222
#define ID_KEY_MOVE_TO_SUPP 2223
#define ID_KEY_COPY_TO_MAIN 2224
// Upper end of the range that command() sends to key_command().
#define ID_KEY_MOVE_TO_MAIN 2225
// An item in the system menu needs its low four bits clear, because they are masked off before the
// comparison, and a value below 0xF000, where Windows' own commands begin.
#define IDM_ABOUT 0x0010

// Scheduler window.
#define IDC_SCH_LIST 3000
#define IDC_SCH_ADD 3001
#define IDC_SCH_EDIT 3002
#define IDC_SCH_UP 3003
#define IDC_SCH_DN 3004
#define IDC_SCH_DEL 3005
#define IDC_SCH_TIME 3006
#define IDC_SCH_PLAY 3007
#define IDC_SCH_STOP 3008
#define IDC_SCH_START 3009
#define IDC_SCH_END 3010
#define IDC_SCH_LOAD 3011
#define IDC_SCH_SAVE 3012
#define IDC_SCH_FILE 3013
#define ID_SCH_KEY_UP 3020
#define ID_SCH_KEY_DOWN 3021
// Top and bottom exist only as keys; the up and down keys share their cases with the buttons.
#define ID_SCH_KEY_TOP 3022
#define ID_SCH_KEY_BOTTOM 3023

// Schedule time and alarm dialogs.
#define IDC_ST_FILE 3100
// The time fields have the same ids in both dialogs, so one pair of helpers can read and fill
// them.
#define IDC_HOUR 3101
#define IDC_MIN 3102
#define IDC_SEC 3103
#define IDC_AL_MAIN 3110
// Must follow IDC_AL_MAIN directly, as the two are given to CheckRadioButton as the first and last
// of a group.
#define IDC_AL_SUPPORT 3111
#define IDC_AL_ACTION 3112
#define IDC_AL_ON 3113
#define IDC_AL_OFF 3114
#define IDC_AL_DONE 3115
#define IDC_AL_HINT 3116

// Player selection and progress.
#define IDC_SP_LIST 3200
#define IDC_PR_STATUS 3300
#define IDC_PR_BAR 3301
#define IDC_PR_STATUS2 3302
