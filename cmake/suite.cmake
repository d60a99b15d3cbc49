# Shared build settings and helpers for every deliverable.
#
#   suite_portable_library(name SOURCES...)  portable code, built in both builds
#   suite_native_test(name [THREADED] SOURCES... LIBS ...)  GoogleTest program, one CTest test, native
#       only; THREADED when its tests hand data between threads: the ThreadSanitizer build
#       (SUITE_SANITIZE_THREAD) holds only these, built by the target suite_threaded_tests
#   suite_benchmark(name SOURCES... LIBS ...)    Google Benchmark program, native only (run by ./run bench)
#   suite_wine_test(name SOURCES... LIBS ... [DEPENDS targets])  GoogleTest program for Wine, one CTest test
#   suite_dsp_wine_test(name PLUGIN target [RUNS_STANDIN] SOURCES... LIBS ...)  the same for a DSP
#       plug-in, loaded through the stand-in's DSP host
#   suite_fuzz_target(name SOURCES... LIBS ... [MAX_LEN bytes])  libFuzzer entry point over outside data,
#       seed corpus in <dir>/fuzz/corpus/<name>; a fuzzer in the fuzz build (clang, SUITE_FUZZ),
#       a replay of its corpus as one CTest test in the other native builds and, as 32-bit code,
#       in the win32 build under Wine
#   suite_plugin(name OUTPUT file [DESCRIPTION text] [VERSION x.y] SOURCES...)  plug-in DLL (win32 only)
#   suite_program(name OUTPUT file [DESCRIPTION text] [VERSION x.y] SOURCES... [CONSOLE]
#       [OWN_VERSION_RESOURCE] [DPI_AWARE])  program (win32 only); DPI_AWARE declares in its manifest
#       that it lays itself out at the system's DPI
#   Programs carry the suite's manifest (cmake/program.manifest). Both carry a version resource (cmake/suite_version.cmake): the suite's product name and
#   version, the file's own description and version (default: the suite's); OWN_VERSION_RESOURCE
#   when the program's .rc has its own.

add_compile_options(-Wall -Wextra -ffp-contract=off)
include(${CMAKE_CURRENT_LIST_DIR}/suite_version.cmake)

if(SUITE_WIN32)
  add_compile_options(-msse2 -mfpmath=sse)
  # CTest runs every win32 test program under Wine, in a private prefix inside the build tree (in
  # the lane CTest gives the test, when ./run test runs them side by side).
  set(SUITE_WINE_LANE ${CMAKE_SOURCE_DIR}/cmake/wine_lane.sh)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SUITE_WINE_LANE} ${CMAKE_SOURCE_DIR}/cmake/wine_emulator.sh
      ${CMAKE_BINARY_DIR}/wineprefix)
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0501 WINVER=0x0501)
  # A deliverable must need no DLL beyond a stock Windows: link the runtimes in.
  add_link_options(-static -static-libgcc -static-libstdc++)
  # Every program may use the whole 32-bit address space (64-bit Windows then gives it 4 GB
  # instead of 2). Where Wine runs through qemu-user the lower 2 GB are nearly all taken (about
  # 130 MB are left to reserve), and a program without the flag there failed to make threads,
  # load plug-ins or map its sound buffers; with it about 2 GB are free.
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -Wl,--large-address-aware")
  # GoogleTest for Wine tests, compiled from the Debian sources.
  if(EXISTS /usr/src/googletest/CMakeLists.txt)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    foreach(t gtest gtest_main)
      if(TARGET ${t})
        target_compile_options(${t} PRIVATE -w)
        target_include_directories(${t} BEFORE PUBLIC ${CMAKE_SOURCE_DIR}/tests/gtest_win32)
      endif()
    endforeach()
  endif()
  # Everything that ends up in dist/ lands in one folder per kind.
  set(SUITE_OUT ${CMAKE_BINARY_DIR}/out)
else()
  find_package(GTest REQUIRED)
  find_package(benchmark QUIET)
  option(SUITE_SANITIZE "Build with AddressSanitizer and UBSan" OFF)
  if(SUITE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
  endif()
  # The fuzz build: clang, coverage for libFuzzer, address and undefined-behaviour checks. Only the
  # fuzz targets are built in it; SUITE_FUZZ_LIST names each with its corpus for ./run fuzz.
  option(SUITE_FUZZ "Build the fuzz targets with libFuzzer (clang only)" OFF)
  if(SUITE_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address,undefined)
    add_custom_target(suite_fuzzers)
    set(SUITE_FUZZ_LIST ${CMAKE_BINARY_DIR}/fuzz_targets.txt)
    file(WRITE ${SUITE_FUZZ_LIST} "")
  endif()
  # The tests that hand data between threads, built once more for ThreadSanitizer.
  option(SUITE_SANITIZE_THREAD "Build with ThreadSanitizer" OFF)
  if(SUITE_SANITIZE_THREAD)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
  endif()
  add_custom_target(suite_threaded_tests)
endif()

function(suite_portable_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR})
endfunction()

# A program of the suite's own (not a deliverable): `sources` and `libs` are lists, and the
# sources include from the top of the tree.
function(suite_executable name sources libs)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${libs})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# A GoogleTest program and its one CTest test; `gtest` names the GoogleTest libraries to link.
function(suite_gtest_program name gtest)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
  suite_executable(${name} "${T_SOURCES}" "${T_LIBS};${gtest}")
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
endfunction()

# A native test program ends well within this (seconds, with sanitizers); one that hangs fails.
set(SUITE_NATIVE_TEST_TIMEOUT 300)

function(suite_native_test name)
  cmake_parse_arguments(N "THREADED" "" "" ${ARGN})
  if(NOT SUITE_NATIVE OR (SUITE_SANITIZE_THREAD AND NOT N_THREADED))
    return()
  endif()
  suite_gtest_program(${name} "GTest::gtest;GTest::gtest_main" ${N_UNPARSED_ARGUMENTS})
  target_compile_definitions(${name} PRIVATE SUITE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  # A scratch folder of its own for each test of each build tree: the same test of two builds or
  # two clones that run at the same time on one machine never shares a temporary file.
  set(scratch ${CMAKE_BINARY_DIR}/scratch/${name})
  file(MAKE_DIRECTORY ${scratch})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${SUITE_NATIVE_TEST_TIMEOUT}
    ENVIRONMENT "TMPDIR=${scratch};TEST_TMPDIR=${scratch}")
  if(N_THREADED)
    add_dependencies(suite_threaded_tests ${name})
  endif()
endfunction()

function(suite_benchmark name)
  if(NOT SUITE_NATIVE OR NOT benchmark_FOUND OR SUITE_SANITIZE OR SUITE_SANITIZE_THREAD)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  suite_executable(${name} "${T_SOURCES}" "${T_LIBS};benchmark::benchmark")
endfunction()

# A Wine test program's CTest time limit (seconds). The Wine wrapper ends the program a little
# earlier (SUITE_WINE_LIMIT), so that its output is still printed; the helpers' waits are shorter
# still (tests/wine_support/wine_support.h), so that a wait that runs out fails with its message.
set(SUITE_WINE_TEST_TIMEOUT 300)
# Each Wine test takes one lane (a display and a prefix of its own, cmake/wine_lane.sh).
set(SUITE_WINE_LANE_RESOURCE "wine:1")
function(suite_wine_test_properties name)
  math(EXPR limit "${SUITE_WINE_TEST_TIMEOUT} - 20")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${SUITE_WINE_TEST_TIMEOUT} RESOURCE_GROUPS ${SUITE_WINE_LANE_RESOURCE}
    ENVIRONMENT "SUITE_OUT=${SUITE_OUT};SUITE_BUILD=${CMAKE_BINARY_DIR};SUITE_WINE_LIMIT=${limit}")
endfunction()

# The layout tests of a Wine test program (its tests named *Layout*) once more at the user's DPI:
# as the CTest test <name>_144dpi, in the one lane whose prefix is set to 144 dots per inch (resource
# "wine_dpi", made by ./run). `command` is the test's command line, to which the filter is added.
set(SUITE_WINE_DPI_RESOURCE "wine_dpi:1")
function(suite_wine_layout_test name)
  if(NOT SUITE_WIN32)
    return()
  endif()
  cmake_parse_arguments(T "" "" "COMMAND" ${ARGN})
  if(NOT T_COMMAND)
    set(T_COMMAND ${name} --gtest_brief=1)
  endif()
  add_test(NAME ${name}_144dpi COMMAND ${T_COMMAND} --gtest_filter=*Layout*)
  math(EXPR limit "${SUITE_WINE_TEST_TIMEOUT} - 20")
  set_tests_properties(${name}_144dpi PROPERTIES TIMEOUT ${SUITE_WINE_TEST_TIMEOUT} RESOURCE_GROUPS
    ${SUITE_WINE_DPI_RESOURCE} ENVIRONMENT
    "SUITE_OUT=${SUITE_OUT};SUITE_BUILD=${CMAKE_BINARY_DIR};SUITE_WINE_LIMIT=${limit};SUITE_TEST_DPI=144")
endfunction()

# A Wine test is one executable and one CTest test (each Wine process start is costly).
# It runs with the dist-like output folder as SUITE_OUT in its environment.
function(suite_wine_test name)
  if(NOT SUITE_WIN32)
    return()
  endif()
  suite_gtest_program(${name} "gtest;gtest_main" ${ARGN})
  suite_wine_test_properties(${name})
endfunction()

# A Wine test of a DSP plug-in (PLUGIN, built first) that loads it through the stand-in's DSP
# host; RUNS_STANDIN when it also starts the stand-in program.
function(suite_dsp_wine_test name)
  cmake_parse_arguments(T "RUNS_STANDIN" "PLUGIN" "SOURCES;LIBS" ${ARGN})
  set(depends ${T_PLUGIN})
  if(T_RUNS_STANDIN)
    list(APPEND depends standin)
  endif()
  suite_wine_test(${name} SOURCES ${T_SOURCES} LIBS ${T_LIBS} standin_core standin_dsp_host wine_support
    DEPENDS ${depends})
endfunction()

function(suite_fuzz_target name)
  if(SUITE_SANITIZE_THREAD)
    return()
  endif()
  cmake_parse_arguments(T "" "MAX_LEN" "SOURCES;LIBS" ${ARGN})
  if(NOT T_MAX_LEN)
    set(T_MAX_LEN 4096)
  endif()
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name})
  if(SUITE_WIN32)
    # The same replay as 32-bit code, where `long` and `size_t` are 32 bits wide; the program
    # sees the corpus through Wine's drive Z:, the root of the file system.
    suite_executable(${name}_replay "${T_SOURCES};${CMAKE_SOURCE_DIR}/common/testing/fuzz_replay_main.cpp" "${T_LIBS}")
    add_test(NAME ${name}_corpus COMMAND ${name}_replay Z:${corpus})
    suite_wine_test_properties(${name}_corpus)
  elseif(SUITE_FUZZ)
    suite_executable(${name} "${T_SOURCES}" "${T_LIBS}")
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(suite_fuzzers ${name})
    file(APPEND ${SUITE_FUZZ_LIST} "${name} ${CMAKE_CURRENT_BINARY_DIR}/${name} ${corpus} ${T_MAX_LEN}\n")
  else()
    suite_executable(${name}_replay "${T_SOURCES};${CMAKE_SOURCE_DIR}/common/testing/fuzz_replay_main.cpp" "${T_LIBS}")
    add_test(NAME ${name}_corpus COMMAND ${name}_replay ${corpus})
    set_tests_properties(${name}_corpus PROPERTIES TIMEOUT ${SUITE_NATIVE_TEST_TIMEOUT})
  endif()
endfunction()

function(suite_plugin name)
  cmake_parse_arguments(T "" "OUTPUT;SUBDIR;DESCRIPTION;VERSION" "SOURCES;LIBS" ${ARGN})
  # runtime_release.cpp: what the C++ runtime keeps goes back when the player frees the library.
  add_library(${name} SHARED ${T_SOURCES} ${CMAKE_SOURCE_DIR}/win32common/runtime_release.cpp)
  suite_version_resource(${name} ${T_OUTPUT}.dll VFT_DLL "${T_DESCRIPTION}" "${T_VERSION}")
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT T_SUBDIR)
    set(T_SUBDIR Plugins)
  endif()
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${T_OUTPUT}
    LIBRARY_OUTPUT_DIRECTORY ${SUITE_OUT}/${T_SUBDIR} RUNTIME_OUTPUT_DIRECTORY ${SUITE_OUT}/${T_SUBDIR})
  # Only the functions marked for export leave the DLL; no import library is wanted.
  target_link_options(${name} PRIVATE -Wl,--exclude-all-symbols -Wl,--kill-at)
  # Players built with other compilers call the entries with the stack aligned to 4 bytes only:
  # every function of the plug-in's own sources realigns it for the SSE2 code it may run, so no
  # entry needs an attribute of its own.
  target_compile_options(${name} PRIVATE -mstackrealign)
endfunction()

function(suite_program name)
  cmake_parse_arguments(T "CONSOLE;OWN_VERSION_RESOURCE;DPI_AWARE" "OUTPUT;SUBDIR;DESCRIPTION;VERSION" "SOURCES;LIBS"
    ${ARGN})
  if(T_CONSOLE)
    add_executable(${name} ${T_SOURCES})
  else()
    add_executable(${name} WIN32 ${T_SOURCES})
  endif()
  if(NOT T_OWN_VERSION_RESOURCE)
    suite_version_resource(${name} ${T_OUTPUT}.exe VFT_APP "${T_DESCRIPTION}" "${T_VERSION}")
  endif()
  # Every program carries the suite's manifest (cmake/program.manifest.in) as resource 24, id 1.
  if(T_DPI_AWARE)
    set(kind dpi_aware)
    set(DPI_SETTINGS "  <application xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n    <windowsSettings>\n      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>\n    </windowsSettings>\n  </application>\n")
  else()
    set(kind plain)
    set(DPI_SETTINGS "")
  endif()
  set(manifest ${CMAKE_BINARY_DIR}/program_${kind}.manifest)
  set(manifest_rc ${CMAKE_BINARY_DIR}/program_${kind}_manifest.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/program.manifest.in ${manifest} @ONLY)
  file(CONFIGURE OUTPUT ${manifest_rc} CONTENT "1 24 \"${manifest}\"\n")
  target_sources(${name} PRIVATE ${manifest_rc})
  set_property(SOURCE ${manifest_rc} APPEND PROPERTY OBJECT_DEPENDS ${manifest})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES OUTPUT_NAME ${T_OUTPUT}
    RUNTIME_OUTPUT_DIRECTORY ${SUITE_OUT}/${T_SUBDIR})
endfunction()
