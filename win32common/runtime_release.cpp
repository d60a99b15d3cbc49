// Linked into every plug-in (cmake/suite.cmake): gives back, as the library is freed, what the
// statically linked C++ runtime keeps for the whole life of the library and would otherwise leave
// in the player at every unload: the emergency pool of exception objects (about 18 KB, taken at
// load). The player loads and frees a DSP at every change in its preferences and a visualization
// at every start and stop.
namespace __gnu_cxx {
void __freeres() noexcept;
}

namespace {

// Made before every other static object of the library, so ended after all of them: nothing of
// the library throws any more by then.
struct RuntimeRelease {
  ~RuntimeRelease() { __gnu_cxx::__freeres(); }
};
__attribute__((init_priority(101))) RuntimeRelease g_runtime_release;

}  // namespace
