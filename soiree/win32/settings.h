#pragma once
// Soiree's values in the registry, under HKEY_CURRENT_USER\Software\Wrenfold\Soiree\Data.

// The selected song of a list (row 0 main, 1 support, 2 played) when the program last ended;
// -1 when none was selected or nothing was stored.
int saved_selection(int row);
void save_selection(int row, int selection);
