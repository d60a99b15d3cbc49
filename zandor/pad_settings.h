#pragma once
// The plug-in's settings as integers, with their INI keys in section "Zandor" of "plugin.ini".
#include <array>
#include <iterator>
#include <string>

#include "common/setting_table.h"
#include "common/settings_store.h"

constexpr const char* kZandorSection = "Zandor";
constexpr int kPadSlots = 30;      // slots 1..30 are bound to files chosen by the user
constexpr int kQuickSlot = 31;     // slot 31 is always the quick sample ("fxrecord.wav")

// The delay slider's range (its positions are the delay as the readout computes it).
constexpr int kDelayMin = 7386;
constexpr int kDelayMax = 20000;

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

// Which setting a dialog control changes; the order of the fields below and of their keys.
enum class PadParam { volume, start, multiple, reverse, pingpong, delay, delay_bpm, falloff, allow_8bit,
                      mix_volume, samp_source, samp_max, count };

// One setting: its INI key, the member it feeds, its default (that of PadSettings) and what a
// value is brought to. Loading, the engine's `set`, the dialog's sliders and the engine's
// snapshot all go through this table, whose order is that of PadParam.
using PadField = SettingKey<PadSettings>;
constexpr SettingRule kRange = SettingRule::clamped, kFlag = SettingRule::flag;
inline constexpr PadField kPadFields[] = {
    {"FXVolume", &PadSettings::volume, 100, 0, 100, kRange},
    {"FXStart", &PadSettings::start, 0, 0, 1000, kRange},
    {"FXMultiple", &PadSettings::multiple, 0, 0, 1, kFlag},
    {"FXReverse", &PadSettings::reverse, 0, 0, 1, kFlag},
    {"FXPingpong", &PadSettings::pingpong, 0, 0, 1, kFlag},
    // delay and delay_bpm share "FXDelay" ("%d,%d")
    {"FXDelay", &PadSettings::delay, 15000, kDelayMin, kDelayMax, kRange},
    {"FXDelay", &PadSettings::delay_bpm, 0, 0, 1, kFlag},
    {"FXFalloff", &PadSettings::falloff, 100, 0, 100, kRange},
    {"FXAllow8Bit", &PadSettings::allow_8bit, 0, 0, 1, kFlag},
    {"FXMixVolume", &PadSettings::mix_volume, 100, 0, 100, kRange},
    // these two are kept as they are
    {"FXSampSource", &PadSettings::samp_source, 0, 0, 0},
    {"FXSampMax", &PadSettings::samp_max, 300, 0, 0},
};
static_assert(std::size(kPadFields) == static_cast<size_t>(PadParam::count));

constexpr const PadField& pad_field(PadParam param) { return kPadFields[static_cast<int>(param)]; }
constexpr PadParam pad_param(const PadField& f) { return static_cast<PadParam>(&f - kPadFields); }

using SlotPaths = std::array<std::string, kPadSlots>;  // index 0 = slot 1

// Reads every key (defaults for absent ones), brings slider values into range and flags to 0/1.
void load_pad_settings(SettingsStore& store, PadSettings& settings, SlotPaths& paths);
// Writes every key: "%d", FXDelay as "%d,%d", the slot paths as they are.
void save_pad_settings(SettingsStore& store, const PadSettings& settings, const SlotPaths& paths);

// The pad key of a slot: 1-9 -> '1'-'9', 10 -> '0', 11-30 -> 'A'-'T'; 0 for anything else.
char slot_key(int slot);
// The INI key of a slot, "FX01" .. "FX30".
std::string slot_ini_key(int slot);
