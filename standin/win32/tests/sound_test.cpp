// `standin play --clock device` heard at the sink of a private sound server: songs whose frames
// encode their own index go through the wave output, `parec` records the sink's monitor, and the
// recording is walked frame by frame against what the song holds (scaled by the volume).
// Silence in the recording (before, between and after sounds) is skipped; any other frame must
// be the next one expected, so a drop, repeat or reorder fails.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

#include "common/pcm_wav.h"
#include "player_driver.h"
#include "sound_recorder.h"
#include "tests/wine_support/wine_support.h"

using namespace wine_test;
using namespace player_driver;
using namespace sound_test;

namespace {

using Frame = std::pair<int16_t, int16_t>;
using Expected = std::function<Frame(int64_t)>;

// Stereo frame k: left counts up in odd steps of 2 through 16384 frames, right counts the laps,
// so every frame of 45 s differs from every other, stays distinct after a volume of one half or
// more, and is never silent (0, 0).
int16_t left_of(int64_t k) { return static_cast<int16_t>((k & 0x3FFF) * 2 - 16383); }
int16_t right_of(int64_t k) { return static_cast<int16_t>((k >> 14) * 256 - 16000); }
// Mono frame k: odd steps of 2 through 32000 frames.
int16_t mono_of(int64_t k) { return static_cast<int16_t>((k % 32000) * 2 - 31999); }

PcmClip index_clip(int frames, int rate, int channels) {
  PcmClip c;
  c.sample_rate = rate;
  c.channels = channels;
  for (int64_t k = 0; k < frames; ++k) {
    if (channels == 1) {
      c.samples.push_back(mono_of(k));
    } else {
      c.samples.push_back(left_of(k));
      c.samples.push_back(right_of(k));
    }
  }
  return c;
}

// The player's output scaling: volume / 255, truncated as the samples are written.
float gain_of(int volume) { return static_cast<float>(volume) / 255; }
int16_t scaled(int16_t s, float g) { return static_cast<int16_t>(s * g); }
Expected stereo_index(float g) {
  return [g](int64_t k) { return Frame{scaled(left_of(k), g), scaled(right_of(k), g)}; };
}
Expected mono_index(float g) {
  return [g](int64_t k) { return Frame{scaled(mono_of(k), g), scaled(mono_of(k), g)}; };
}

struct Recording {
  std::vector<int16_t> s;
  size_t frames() const { return s.size() / 2; }
  Frame at(size_t i) const { return {s[2 * i], s[2 * i + 1]}; }
  bool silent(size_t i) const { return s[2 * i] == 0 && s[2 * i + 1] == 0; }
};

// Walks expected frames k = `k`.. `end`-1 through the recording from frame `pos` on, skipping
// silent frames. Stops at the first frame that is not the next expected one.
struct Walk {
  size_t pos;     // recording frame after the last one matched (or the mismatching one)
  int64_t next;   // first expected frame not found
  size_t first = SIZE_MAX, last = SIZE_MAX;  // recording frames of the first and last match
};
// `stop_at` ends the walk at that recording frame.
Walk walk(const Recording& r, size_t pos, int64_t k, int64_t end, const Expected& expected,
          size_t stop_at = SIZE_MAX) {
  Walk w{pos, k};
  const size_t limit = std::min(stop_at, r.frames());
  while (w.next < end) {
    while (w.pos < limit && r.silent(w.pos)) ++w.pos;
    if (w.pos >= limit || r.at(w.pos) != expected(w.next)) break;
    if (w.first == SIZE_MAX) w.first = w.pos;
    w.last = w.pos;
    ++w.pos;
    ++w.next;
  }
  return w;
}

std::string describe(const Recording& r, const Walk& w) {
  char text[160];
  const Frame f = w.pos < r.frames() ? r.at(w.pos) : Frame{0, 0};
  std::snprintf(text, sizeof text, "walk stopped at expected frame %lld, recording frame %zu of %zu holds (%d, %d)",
                static_cast<long long>(w.next), w.pos, r.frames(), f.first, f.second);
  return text;
}

bool only_silence_after(const Recording& r, size_t pos) {
  for (size_t i = pos; i < r.frames(); ++i)
    if (!r.silent(i)) return false;
  return true;
}

double ms_of_frames(double frames) { return frames * 1000.0 / kSinkRate; }

struct SoundFixture : ::testing::Test {
  ScratchDir dir;
  SinkRecorder recorder{dir};
  BackgroundProcess player;
  HWND w = nullptr;

  void SetUp() override {
    if (!sound_server_present()) GTEST_SKIP() << "no sound server (PULSE_SERVER): ./run test starts one";
    ASSERT_TRUE(copy_file(out_path("tools\\standin.exe"), dir.file("standin.exe")));
  }
  void start_player(const std::string& args = "") {
    ASSERT_TRUE(recorder.start()) << "parec does not record";
    ASSERT_TRUE(player.start(quote(dir.file("standin.exe")) + " play --clock device --log " + quote(dir.file("log.txt")) +
                                 " " + args,
                             dir.file("out.txt")));
    w = wait_for_shown_window(kPlayerWindowClass, player.id());
    ASSERT_NE(w, nullptr) << read_file(dir.file("out.txt"));
    ASSERT_NE(read_file(dir.file("log.txt")).find("sound through the wave output"), std::string::npos)
        << read_file(dir.file("log.txt"));
  }
  void play_files(const std::vector<std::string>& names) {
    for (const std::string& n : names) send_path(w, dir.file(n));
    PostMessageA(w, WM_USER, 0, kIpcPlay);
  }
  bool ended() {
    return read_file(dir.file("log.txt")).find("end of playlist") != std::string::npos && ipc(w, 0, kIpcIsPlaying) == 0;
  }
  Recording finish() {
    EXPECT_EQ(player.close(), 0u);
    EXPECT_TRUE(recorder.stop());
    return Recording{recorder.samples()};
  }
};

TEST_F(SoundFixture, EveryFrameOfASongArrivesOnceInOrderScaledByTheVolume) {
  const int frames = 30 * kSinkRate;
  ASSERT_TRUE(write_pcm_wav_file(dir.file("song.wav"), index_clip(frames, kSinkRate, 2)));
  start_player();
  const int64_t play_mark = recorder.frames_so_far();
  play_files({"song.wav"});
  // The player reports the end only once the device has played the last frame.
  ASSERT_TRUE(eventually([&] { return ended(); })) << read_file(dir.file("log.txt"));
  const Recording r = finish();
  const Walk w = walk(r, 0, 0, frames, stereo_index(gain_of(200)));
  EXPECT_EQ(w.next, frames) << describe(r, w);
  EXPECT_TRUE(only_silence_after(r, w.pos)) << describe(r, w);
  std::printf("[ measured ] play message to the first frame at the sink: %.0f ms\n",
              ms_of_frames(static_cast<double>(w.first) - play_mark));
}

// Pause holds the song where the player says it is and resumes with the next frame; a jump goes
// on exactly at the frame of the position asked for; the end drains before "end of playlist".
TEST_F(SoundFixture, PauseAndJumpLandWhereTheMessagesSay) {
  const int frames = 10 * kSinkRate;
  ASSERT_TRUE(write_pcm_wav_file(dir.file("song.wav"), index_clip(frames, kSinkRate, 2)));
  start_player();
  play_files({"song.wav"});
  ASSERT_TRUE(eventually([&] { return ipc(w, 0, kIpcGetOutputTime) >= 2000; }));
  ask(w, WM_COMMAND, kCmdPauseToggle, 0);
  ASSERT_EQ(ipc(w, 0, kIpcIsPlaying), 3);
  const LRESULT paused_at = ipc(w, 0, kIpcGetOutputTime);
  const int64_t mark = recorder.frames_so_far();
  ASSERT_TRUE(eventually([&] { return recorder.frames_so_far() > mark + kSinkRate / 2; }));  // half a second of pause
  EXPECT_EQ(ipc(w, 0, kIpcGetOutputTime), paused_at);
  ask(w, WM_COMMAND, kCmdPauseToggle, 0);
  ASSERT_TRUE(eventually([&] { return ipc(w, 0, kIpcGetOutputTime) >= 4000; }));
  const int64_t jump_mark = recorder.frames_so_far();
  ASSERT_EQ(ipc(w, 7000, kIpcJumpToTime), 0);
  const LRESULT after_jump = ipc(w, 0, kIpcGetOutputTime);
  EXPECT_GE(after_jump, 7000);
  EXPECT_LT(after_jump, 7500);
  ASSERT_TRUE(eventually([&] { return ended(); })) << read_file(dir.file("log.txt"));
  const Recording r = finish();

  const Expected song = stereo_index(gain_of(200));
  const Walk before = walk(r, 0, 0, frames, song);
  // Where the pause fell silent: the longest run of silence inside the first part.
  size_t gap_at = 0, gap = 0;
  for (size_t i = before.first, run = 0; i < before.pos; ++i) {
    run = r.silent(i) ? run + 1 : 0;
    if (run > gap) gap = run, gap_at = i + 1 - run;
  }
  EXPECT_GT(ms_of_frames(static_cast<double>(gap)), 300) << "no pause heard";
  const int64_t last_before_pause = walk(r, 0, 0, frames, song, gap_at).next - 1;
  // The tolerance: the sound server's own buffer (the wave output counts a frame played once it
  // went to the server; measured here about 90 ms) and what the device plays between the pause
  // message and its own pause.
  constexpr double kPauseToleranceMs = 150;
  EXPECT_NEAR(ms_of_frames(static_cast<double>(last_before_pause)), static_cast<double>(paused_at), kPauseToleranceMs);

  const int64_t target = int64_t{7000} * kSinkRate / 1000;
  ASSERT_LT(before.next, target);
  EXPECT_GT(ms_of_frames(static_cast<double>(before.next)), 4000 - kPauseToleranceMs);
  const Walk after = walk(r, before.pos, target, frames, song);
  EXPECT_EQ(after.first, before.pos) << "the jump did not go on at " << target << ": " << describe(r, after);
  EXPECT_EQ(after.next, frames) << describe(r, after);
  EXPECT_TRUE(only_silence_after(r, after.pos)) << describe(r, after);
  std::printf("[ measured ] pause: last frame %.1f ms, position reported %ld ms\n",
              ms_of_frames(static_cast<double>(last_before_pause)), static_cast<long>(paused_at));
  std::printf("[ measured ] jump message to the new position at the sink: %.0f ms\n",
              ms_of_frames(static_cast<double>(after.first) - jump_mark));
}

// A change of song changes the device's format (stereo 44.1 kHz, mono 44.1 kHz, stereo 22.05 kHz),
// the volume goes to full before the first, and the playlist plays to its end. The 22.05 kHz song
// reaches the 44.1 kHz sink through the server's resampler, so only its length is counted.
TEST_F(SoundFixture, SongsOfOtherFormatsPlayOneAfterAnother) {
  const int n = 2 * kSinkRate;
  ASSERT_TRUE(write_pcm_wav_file(dir.file("a.wav"), index_clip(n, kSinkRate, 2)));
  ASSERT_TRUE(write_pcm_wav_file(dir.file("b.wav"), index_clip(n, kSinkRate, 1)));
  ASSERT_TRUE(write_pcm_wav_file(dir.file("c.wav"), index_clip(n / 2, kSinkRate / 2, 2)));
  start_player();
  for (int i = 0; i < 7; ++i) ask(w, WM_COMMAND, kCmdVolumeUp, 0);
  play_files({"a.wav", "b.wav", "c.wav"});
  ASSERT_TRUE(eventually([&] { return ended(); })) << read_file(dir.file("log.txt"));
  const Recording r = finish();
  const Walk a = walk(r, 0, 0, n, stereo_index(1.0f));
  EXPECT_EQ(a.next, n) << describe(r, a);
  const Walk b = walk(r, a.pos, 0, n, mono_index(1.0f));
  EXPECT_EQ(b.next, n) << describe(r, b);
  size_t sounding = 0;
  for (size_t i = b.pos; i < r.frames(); ++i) sounding += !r.silent(i);
  EXPECT_NEAR(static_cast<double>(sounding), n, kSinkRate / 20.0);
}

// A fade lowers the song to silence before the stop; the sender hears back once it is stopped.
TEST_F(SoundFixture, FadeReachesSilenceBeforeTheStop) {
  const int frames = 10 * kSinkRate;
  ASSERT_TRUE(write_pcm_wav_file(dir.file("song.wav"), index_clip(frames, kSinkRate, 2)));
  start_player();
  play_files({"song.wav"});
  ASSERT_TRUE(eventually([&] { return ipc(w, 0, kIpcGetOutputTime) >= 1000; }));
  ask(w, WM_COMMAND, kCmdFadeOutStop, 0);
  EXPECT_EQ(ipc(w, 0, kIpcIsPlaying), 0);
  const Recording r = finish();
  const Walk full = walk(r, 0, 0, frames, stereo_index(gain_of(200)));
  ASSERT_GT(full.next, kSinkRate / 2) << describe(r, full);
  // The sound after the full-volume part: it falls, and its last 10 ms are near silence.
  size_t last = 0;
  for (size_t i = full.pos; i < r.frames(); ++i)
    if (!r.silent(i)) last = i;
  ASSERT_GT(last, full.pos + kSinkRate / 2) << "the fade was cut short";
  int peak_end = 0;
  for (size_t i = last - kSinkRate / 100; i <= last; ++i)
    peak_end = std::max({peak_end, std::abs(static_cast<int>(r.at(i).first)), std::abs(static_cast<int>(r.at(i).second))});
  EXPECT_LT(peak_end, 16384 / 20) << "the sound was cut before it faded";
}

// Through dsp_brio the device plays what `standin render` makes of the same file, frame for
// frame, scaled by the volume.
TEST_F(SoundFixture, ThroughBrioTheSinkHearsWhatRenderMakes) {
  const int frames = 5 * kSinkRate;
  ASSERT_TRUE(write_pcm_wav_file(dir.file("song.wav"), index_clip(frames, kSinkRate, 2)));
  ASSERT_TRUE(copy_file(out_path("Plugins\\dsp_brio.dll"), dir.file("dsp_brio.dll")));
  const ProcessResult rendered = run_process(quote(dir.file("standin.exe")) + " render --dsp " +
                                             quote(dir.file("dsp_brio.dll")) + " " + quote(dir.file("song.wav")) + " " +
                                             quote(dir.file("rendered.wav")));
  ASSERT_EQ(rendered.exit_code, 0u) << rendered.output;
  PcmClip expected;
  std::string error;
  ASSERT_TRUE(read_pcm_wav_file(dir.file("rendered.wav"), expected, error)) << error;
  ASSERT_EQ(expected.frames(), static_cast<size_t>(frames));
  start_player("--dsp " + quote(dir.file("dsp_brio.dll")));
  play_files({"song.wav"});
  ASSERT_TRUE(eventually([&] { return ended(); })) << read_file(dir.file("log.txt"));
  const Recording r = finish();
  const float g = gain_of(200);
  // Brio's output may begin with silence (its effects start empty): the walk starts at the
  // first frame that sounds.
  int64_t first = 0;
  while (first < frames && scaled(expected.samples[2 * first], g) == 0 && scaled(expected.samples[2 * first + 1], g) == 0)
    ++first;
  const Walk w = walk(r, 0, first, frames, [&](int64_t k) {
    return Frame{scaled(expected.samples[2 * k], g), scaled(expected.samples[2 * k + 1], g)};
  });
  EXPECT_EQ(w.next, frames) << describe(r, w);
}

}  // namespace
