#pragma once
// The entries of a DSP plug-in with one module, around an object that does the work. Each entry
// the player calls is a plain C function; these forward to the object, pass it the settings file
// where it loads or saves, and let no exception out (the processing call throws nothing).
//
//   struct MyShell {
//     void config(WinampDSPModule* m);                         // m may be null
//     int init(WinampDSPModule* m, IniSettings& settings);     // 0 = success
//     int start(WinampDSPModule* m);
//     void process(WinampDSPModule* m, int16_t* samples);
//     void spectrum(WinampDSPModule* m, unsigned char* data, int bytes);  // optional
//     void quit(WinampDSPModule* m, IniSettings& settings);
//   };
//   MyShell g_shell;
//   WinampDSPModule g_module = DspEntries<g_shell>::record("My module");
//   WinampDSPHeader g_header = {.version = kDspHeaderVersion, .description = "My plug-in",
//                               .get_module = only_module<&g_module>};
//
// An entry that threw reports failure where it returns a value (init, start: 1).
#include <cstdint>

#include "player_api/winamp_dsp.h"
#include "win32common/entry_guard.h"
#include "win32common/ini_settings.h"
#include "win32common/plugin_files.h"

template <auto& shell>
struct DspEntries {
  static void __cdecl config(WinampDSPModule* m) { guarded([&] { shell.config(m); }); }

  static int __cdecl init(WinampDSPModule* m) {
    return guarded_value(1, [&] {
      IniSettings settings = settings_for(m);
      return shell.init(m, settings);
    });
  }

  static int __cdecl start(WinampDSPModule* m) { return guarded_value(1, [&] { return shell.start(m); }); }

  static void __cdecl process(WinampDSPModule* m, short* samples) {
    shell.process(m, reinterpret_cast<int16_t*>(samples));
  }

  // Without a spectrum filter the data stays as it is.
  template <int bytes>
  static void __cdecl spectrum(WinampDSPModule* m, unsigned char* data) {
    if constexpr (requires { shell.spectrum(m, data, bytes); }) shell.spectrum(m, data, bytes);
  }

  static void __cdecl quit(WinampDSPModule* m) {
    guarded([&] {
      IniSettings settings = settings_for(m);
      shell.quit(m, settings);
    });
  }

  static constexpr WinampDSPModule record(const char* description) {
    return {
        .description = description,
        .config = config,
        .init = init,
        .start = start,
        .process = process,
        .spectrum1 = spectrum<kDspSpectrum1Bytes>,
        .spectrum2 = spectrum<kDspSpectrum2Bytes>,
        .quit = quit,
    };
  }
};

// The header's module list when there is one module.
template <WinampDSPModule* module>
WinampDSPModule* __cdecl only_module(int index) {
  return index == 0 ? module : nullptr;
}
