/*
 * Control numbers of the About dialog; the plug-in tests repeat them as literals.
 */
#pragma once
#define IDC_START_RC 1013
#define IDC_CHANNEL_A 1014
#define IDC_CHANNEL_B 1015
