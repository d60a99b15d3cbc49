#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "dsp_brio/speed_fifo.h"

namespace {

constexpr uint32_t kHalf = 8388608, kThreeQuarters = 12582912, kUnity = 16777216;

// Frame i of the test signal: left follows a sawtooth, right its negative plus one.
int16_t left_at(size_t i) { return static_cast<int16_t>(static_cast<int>(i % 20000) - 10000); }
int16_t right_at(size_t i) { return static_cast<int16_t>(-left_at(i) + 1); }

struct Resampled {
  std::vector<float> left, right;
};

// Feeds `frames` frames through the FIFO in slices of `slice`, as the chain does.
Resampled run(SpeedFifo& fifo, size_t frames, uint32_t speed, int slice = 64, size_t first = 0) {
  Resampled out;
  out.left.resize(frames);
  out.right.resize(frames);
  std::vector<int16_t> in(2 * static_cast<size_t>(slice));
  for (size_t done = 0; done < frames; done += slice) {
    const int n = static_cast<int>(std::min<size_t>(slice, frames - done));
    for (int i = 0; i < n; ++i) {
      in[2 * i] = left_at(first + done + i);
      in[2 * i + 1] = right_at(first + done + i);
    }
    fifo.append(in.data(), n);
    fifo.resample(out.left.data() + done, out.right.data() + done, n, speed);
  }
  return out;
}

TEST(SpeedFifo, AtFullSpeedTheOutputIsTheInputOneFrameLate) {
  SpeedFifo fifo;
  const Resampled r = run(fifo, 70000, kUnity, 37);
  EXPECT_EQ(r.left[0], 0.0f);
  EXPECT_EQ(r.right[0], 0.0f);
  for (size_t i = 1; i < r.left.size(); ++i) {
    ASSERT_EQ(r.left[i], left_at(i - 1)) << i;
    ASSERT_EQ(r.right[i], right_at(i - 1)) << i;
  }
  EXPECT_EQ(fifo.backlog(), 0u) << "the late frame waits in the interpolation state";
  EXPECT_EQ(fifo.phase(), 0u);
}

TEST(SpeedFifo, HalfSpeedInterpolatesHalfwayBetweenFrames) {
  SpeedFifo fifo;
  const int16_t in[4][2] = {{100, -8}, {200, 8}, {300, 0}, {301, 1}};
  float left[4], right[4];
  fifo.append(in[0], 4);
  fifo.resample(left, right, 4, kHalf);
  const float expected_left[4] = {0, 50, 100, 150};
  const float expected_right[4] = {0, -4, -8, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(left[i], expected_left[i]) << i;
    EXPECT_EQ(right[i], expected_right[i]) << i;
  }
  EXPECT_EQ(fifo.backlog(), 2u);
}

TEST(SpeedFifo, ThreeQuarterSpeedIsContinuousAcrossChunkBoundaries) {
  SpeedFifo fifo;
  const size_t frames = 3 * 65536 + 1000;
  const Resampled r = run(fifo, frames, kThreeQuarters);
  // Output frame j sits at input position 0.75 j - 1 (one frame late): between frames
  // floor(p) and floor(p) + 1 with weight frac(p).
  for (size_t j = 4; j < frames; ++j) {
    const double pos = 0.75 * j - 1;
    const size_t i = static_cast<size_t>(pos);
    const double t = pos - i;
    const double expected = left_at(i) + (left_at(i + 1) - left_at(i)) * t;
    ASSERT_EQ(r.left[j], static_cast<float>(expected)) << j;
  }
  EXPECT_EQ(fifo.backlog(), frames - 3 * frames / 4);
  // Four chunks were filled, but each one read to its end went to the spare list and was
  // taken again by the write side.
  EXPECT_EQ(fifo.chunks_owned(), 2);
  EXPECT_EQ(fifo.spare_chunks(), 0);
}

TEST(SpeedFifo, EmptiedChunksAreReusedAndResetKeepsThemAsSpares) {
  SpeedFifo fifo;
  run(fifo, 10 * 65536, kUnity);
  EXPECT_LE(fifo.chunks_owned(), 2) << "at full speed two chunks carry the stream for ever";
  run(fifo, 150000, kHalf);
  const int owned = fifo.chunks_owned();
  EXPECT_GE(owned, 2);
  fifo.reset();
  EXPECT_EQ(fifo.backlog(), 0u);
  EXPECT_EQ(fifo.phase(), 0u);
  EXPECT_EQ(fifo.spare_chunks(), owned);
  const Resampled r = run(fifo, 100, kUnity);
  EXPECT_EQ(r.left[0], 0.0f) << "interpolation starts from silence again";
  EXPECT_EQ(r.left[1], left_at(0));
  EXPECT_EQ(fifo.chunks_owned(), owned) << "no new allocation after a reset";
}

TEST(SpeedFifo, SpeedsOutsideHalfToFullAreHeldToTheNearestBound) {
  const struct {
    uint32_t speed, acts_as;
  } cases[] = {{0, kHalf}, {1, kHalf}, {kHalf - 1, kHalf}, {kUnity + 1, kUnity}, {2 * kUnity, kUnity},
               {0xFFFFFFFFu, kUnity}, {0x80000000u, kUnity}};
  for (const auto& c : cases) {
    SpeedFifo a, b;
    const Resampled ra = run(a, 5000, c.speed), rb = run(b, 5000, c.acts_as);
    EXPECT_EQ(ra.left, rb.left) << c.speed;
    EXPECT_LT(a.phase(), kUnity) << c.speed;
    EXPECT_EQ(a.backlog(), b.backlog()) << c.speed;
  }
}

TEST(SpeedFifo, WithoutMemoryForAChunkTheInputIsDroppedAndTheMusicKeepsFlowing) {
  SpeedFifo fifo;
  fifo.set_chunk_limit(1);
  // At half speed one chunk is full after 65536 frames and read out after 131072.
  const size_t frames = 300000;
  const Resampled r = run(fifo, frames, kHalf);
  EXPECT_EQ(fifo.chunks_owned(), 1);
  EXPECT_GT(fifo.dropped_frames(), 0u);
  EXPECT_LE(fifo.backlog(), 65536u);
  // Up to the end of the first chunk the output is the slowed-down input.
  for (size_t j = 2; j < 131000; ++j) {
    const double pos = 0.5 * j - 1;
    const size_t i = static_cast<size_t>(pos);
    ASSERT_EQ(r.left[j], static_cast<float>(left_at(i) + (left_at(i + 1) - left_at(i)) * (pos - i))) << j;
  }
  // Once the chunk is free again, later input is queued and heard.
  bool resumed = false;
  for (size_t j = 140000; j < frames && !resumed; ++j) resumed = r.left[j] != r.left[j - 1];
  EXPECT_TRUE(resumed);
}

TEST(SpeedFifo, ReadingNeverOvertakesWriting) {
  SpeedFifo fifo;
  float left[8], right[8];
  fifo.resample(left, right, 8, kUnity);  // nothing queued at all
  for (float v : left) EXPECT_EQ(v, 0.0f);
  const int16_t one[2] = {500, -500};
  fifo.append(one, 1);
  fifo.resample(left, right, 8, kUnity);
  EXPECT_EQ(left[0], 0.0f);
  for (int i = 1; i < 8; ++i) EXPECT_EQ(left[i], 500.0f) << "holds the last frame";
  EXPECT_EQ(fifo.backlog(), 0u);
}

}  // namespace
