#pragma once
// The plug-in's settings as integers, with their INI keys in section "Zandor" of "plugin.ini".
#include <array>
#include <iterator>
#include <string>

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

// One setting: its INI key, the member it feeds and what a value is brought to. Loading, the
// engine's `set`, the dialog's sliders and the engine's snapshot all go through this table; the
// defaults are those of PadSettings.
struct PadField {
  enum Kind { range, flag, kept };  // clamped into [min, max] / 0 or 1 / as it is
  PadParam param;
  const char* key;  // delay and delay_bpm share "FXDelay" ("%d,%d")
  int PadSettings::*member;
  Kind kind;
  int min = 0;
  int max = 0;

  int bring(int value) const {
    if (kind == range) return value < min ? min : value > max ? max : value;
    if (kind == flag) return value != 0 ? 1 : 0;
    return value;
  }
};

inline constexpr PadField kPadFields[] = {
    {PadParam::volume, "FXVolume", &PadSettings::volume, PadField::range, 0, 100},
    {PadParam::start, "FXStart", &PadSettings::start, PadField::range, 0, 1000},
    {PadParam::multiple, "FXMultiple", &PadSettings::multiple, PadField::flag},
    {PadParam::reverse, "FXReverse", &PadSettings::reverse, PadField::flag},
    {PadParam::pingpong, "FXPingpong", &PadSettings::pingpong, PadField::flag},
    {PadParam::delay, "FXDelay", &PadSettings::delay, PadField::range, kDelayMin, kDelayMax},
    {PadParam::delay_bpm, "FXDelay", &PadSettings::delay_bpm, PadField::flag},
    {PadParam::falloff, "FXFalloff", &PadSettings::falloff, PadField::range, 0, 100},
    {PadParam::allow_8bit, "FXAllow8Bit", &PadSettings::allow_8bit, PadField::flag},
    {PadParam::mix_volume, "FXMixVolume", &PadSettings::mix_volume, PadField::range, 0, 100},
    {PadParam::samp_source, "FXSampSource", &PadSettings::samp_source, PadField::kept},
    {PadParam::samp_max, "FXSampMax", &PadSettings::samp_max, PadField::kept},
};
static_assert(std::size(kPadFields) == static_cast<size_t>(PadParam::count));

constexpr const PadField& pad_field(PadParam param) { return kPadFields[static_cast<int>(param)]; }

using SlotPaths = std::array<std::string, kPadSlots>;  // index 0 = slot 1

// Reads every key (defaults for absent ones), brings slider values into range and flags to 0/1.
void load_pad_settings(SettingsStore& store, PadSettings& settings, SlotPaths& paths);
// Writes every key: "%d", FXDelay as "%d,%d", the slot paths as they are.
void save_pad_settings(SettingsStore& store, const PadSettings& settings, const SlotPaths& paths);

// The pad key of a slot: 1-9 -> '1'-'9', 10 -> '0', 11-30 -> 'A'-'T'; 0 for anything else.
char slot_key(int slot);
// The INI key of a slot, "FX01" .. "FX30".
std::string slot_ini_key(int slot);
