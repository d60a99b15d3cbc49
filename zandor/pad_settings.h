#pragma once
// The plug-in's settings as integers, with their INI keys in section "Zandor" of "plugin.ini".
#include <array>
#include <string>

#include "common/settings_store.h"

constexpr const char* kZandorSection = "Zandor";
constexpr int kPadSlots = 30;      // slots 1..30 are bound to files chosen by the user
constexpr int kQuickSlot = 31;     // slot 31 is always the quick sample ("fxrecord.wav")

// Slider ranges; loaded values are brought into them.
constexpr int kVolumeMax = 100;
constexpr int kStartMax = 1000;
constexpr int kDelayMin = 7386;
constexpr int kDelayMax = 20000;
constexpr int kFalloffMax = 100;
constexpr int kMixMax = 100;

struct PadSettings {
  int volume = 100;        // FXVolume: trigger volume v, percent
  int start = 0;           // FXStart: start point s, tenths of a percent of the length
  int multiple = 0;        // FXMultiple
  int reverse = 0;         // FXReverse
  int pingpong = 0;        // FXPingpong
  int delay = 15000;       // FXDelay, first number: delay slider position d
  int delay_bpm = 0;       // FXDelay, second number: readout in ms (0) or bpm (1)
  int falloff = 100;       // FXFalloff: level of each repeat, percent
  int allow_8bit = 0;      // FXAllow8Bit
  int mix_volume = 100;    // FXMixVolume: music level m, percent
  int samp_source = 0;     // FXSampSource: only kept; the stream is always the source
  int samp_max = 300;      // FXSampMax: longest recording, seconds
};

using SlotPaths = std::array<std::string, kPadSlots>;  // index 0 = slot 1

// Reads every key (defaults for absent ones), brings slider values into range and flags to 0/1.
void load_pad_settings(SettingsStore& store, PadSettings& settings, SlotPaths& paths);
// Writes every key: "%d", FXDelay as "%d,%d", the slot paths as they are.
void save_pad_settings(SettingsStore& store, const PadSettings& settings, const SlotPaths& paths);

// The pad key of a slot: 1-9 -> '1'-'9', 10 -> '0', 11-30 -> 'A'-'T'; 0 for anything else.
char slot_key(int slot);
// The INI key of a slot, "FX01" .. "FX30".
std::string slot_ini_key(int slot);
