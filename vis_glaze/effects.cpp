// The eight drawing effects, each in a narrow form (bars one pixel wide) and a wide form.
// Every row written is checked against the drawing height once; columns are inside the
// drawing width by construction of the geometry.
#include <algorithm>

#include "analyzer.h"
#include "colour_channels.h"

namespace {

// Column offsets for the rows of a waved reflection, from -2 to 2 over a cycle of 16. They are
// divided by the amplitude, so 1 gives the full swing, 2 gives at most one column and 3 gives no
// shift at all.
constexpr int kWave[16] = {0, 0, 1, 2, 2, 2, 2, 1, 0, 0, -1, -2, -2, -2, -2, -1};
// Fall in the average needed to raise the amplitude, indexed by the current amplitude. At 3 the
// entry is 0, so the stored average follows each fall while the amplitude stays put.
constexpr int kWaveDecrease[4] = {0, 18, 32, 0};

// (a * bar + b * bg) / div per channel, integer arithmetic.
inline uint32_t mix_div(uint32_t bar, uint32_t bg, int a, int b, int div) {
  // Callers pass a + b equal to div, which keeps a mixed channel between its two inputs. With 2, 5
  // and 7, a bar channel of 200 over 60 gives (400 + 300) / 7 = 100.
  return rgb((a * channel(bar, 16) + b * channel(bg, 16)) / div, (a * channel(bar, 8) + b * channel(bg, 8)) / div,
             (a * channel(bar, 0) + b * channel(bg, 0)) / div);
}
// Same mix for divisors that are powers of two: callers pass a + b equal to 1 << shift. With 1, 7
// and 3, 200 over 40 gives (200 + 280) >> 3 = 60.
inline uint32_t mix_shift(uint32_t bar, uint32_t bg, int a, int b, int shift) {
  return rgb((a * channel(bar, 16) + b * channel(bg, 16)) >> shift,
             (a * channel(bar, 8) + b * channel(bg, 8)) >> shift, (a * channel(bar, 0) + b * channel(bg, 0)) >> shift);
}

// True on the frames a form makes its blend ramps again: the first, and every 11th after.
bool ramps_due(EffectFormState& fs) {
  // The test sees the value before the decrement. After a reset to 10, ten calls return false and
  // the next one finds 0. Between rebuilds the effects read the ramps left in blend_, so a colour
  // change can show some frames late.
  if (fs.countdown-- != 0) return false;
  fs.countdown = 10;
  return true;
}

}  // namespace

// Small helpers over the current frame's geometry.
#define ROW(r) (buffer_.data() + static_cast<size_t>(r) * row_length_)

namespace {
// Writes one bar's pixels in one row. Nothing is checked here: the caller must pass a row and
// columns inside the buffer. The narrow form ignores w and writes a single pixel.
template <bool Wide>
inline void put(uint32_t* row, int x, int w, uint32_t c) {
  if constexpr (Wide) {
    for (int k = 0; k < w; ++k) row[x + k] = c;
  } else {
    (void)w;
    row[x] = c;
  }
}
}  // namespace

// Draws bar i from row 0 up, then its peak over it. The shadow and smoke effects call this last,
// because their first row may coincide with the bar's last one.
template <bool Wide>
void Analyzer::draw_bar_and_peak(int i) {
  const Geometry& g = geo_;
  const int x = i * g.p;
  const int L = clamp_level(bar_[i]);
  const int n = bar_rows(L);
  const auto& col = column_[L];
  // column_[L][r] is the colour index of row r in a bar of level L. Rows between steps of ys are
  // left untouched.
  for (int r = 0; r < n; r += g.ys) put<Wide>(ROW(r), x, g.w, tables_.bar_ramp[col[r]]);
  // A peak of 0 is not drawn. Other peaks are rounded down to the row grid of the bars: with ys =
  // 2, row 7 becomes row 6.
  if (peak_[i] != 0) {
    const int r = (peak_row(peak_[i]) / g.ys) * g.ys;
    put<Wide>(ROW(r), x, g.w, tables_.peak_ramp[peak_colour_[origin_[i] & 0xFF][counter_[i] & 0xFF]]);
  }
}

template <bool Wide>
void Analyzer::effect_none() {
  for (int i = 0; i < geo_.N; ++i) draw_bar_and_peak<Wide>(i);
}

// Draws each bar at half height both ways from a centre row. Reading the colour at row 2 * d
// squeezes the whole colour column into that half: a bar of 40 rows with ys = 2 takes d = 0 to 18
// and colours from rows 0 to 36.
template <bool Wide>
void Analyzer::effect_mirror() {
  const Geometry& g = geo_;
  const int C = ((g.H / 2) / g.ys) * g.ys;
  auto in_rows = [&](int r) { return r >= 0 && r < g.H; };
  for (int i = 0; i < g.N; ++i) {
    const int x = i * g.p;
    const int L = clamp_level(bar_[i]);
    const int half = bar_rows(L) / 2;
    for (int d = 0; d < half; d += g.ys) {
      const uint32_t c = tables_.bar_ramp[column_[L][2 * d]];
      if (in_rows(C + d)) put<Wide>(ROW(C + d), x, g.w, c);
      if (in_rows(C - d)) put<Wide>(ROW(C - d), x, g.w, c);
    }
    if (peak_[i] != 0) {
      const int e = ((peak_row(peak_[i]) / 2) / g.ys) * g.ys;
      const uint32_t c = tables_.peak_ramp[peak_colour_[origin_[i] & 0xFF][counter_[i] & 0xFF]];
      if (in_rows(C + e)) put<Wide>(ROW(C + e), x, g.w, c);
      if (in_rows(C - e)) put<Wide>(ROW(C - e), x, g.w, c);
    }
  }
}

// Draws the bar at two thirds of its height from row B up and a dimmed copy at one third below it.
// A bar of 90 rows has top = 60, so r / 2 reaches 29 rows down.
template <bool Wide>
void Analyzer::effect_reflection() {
  const Geometry& g = geo_;
  // blend_ is scratch space shared by the effects. Here the first 256 entries are the dimmed bar
  // colours and the next 256 the dimmed peak colours, rebuilt on each call.
  uint32_t* dim_bar = blend_.data();
  uint32_t* dim_peak = blend_.data() + 256;
  for (int e = 0; e < 256; ++e) {
    dim_bar[e] = scaled(tables_.bar_ramp[e], 0.5714285714285714);
    dim_peak[e] = scaled(tables_.peak_ramp[e], 0.5714285714285714);
  }
  const int B = ((g.H / 3) / g.ys) * g.ys;
  auto snap = [&](int r) { return (r / g.ys) * g.ys; };
  auto in_rows = [&](int r) { return r >= 0 && r < g.H; };
  for (int i = 0; i < g.N; ++i) {
    const int x = i * g.p;
    const int L = clamp_level(bar_[i]);
    const int top = (bar_rows(L) * 2) / 3;
    for (int r = 0; r < top; r += g.ys) {
      // Maps the shortened bar back to its full colour column. For 90 rows the last r is 59 and k
      // is 88, still inside the bar.
      const int k = (3 * r) / 2;
      const int below = snap(B - r / 2);
      if (in_rows(below)) put<Wide>(ROW(below), x, g.w, dim_bar[column_[L][k]]);
      if (in_rows(B + r)) put<Wide>(ROW(B + r), x, g.w, tables_.bar_ramp[column_[L][k]]);
    }
    if (peak_[i] != 0) {
      const int pk = peak_colour_[origin_[i] & 0xFF][counter_[i] & 0xFF];
      const int below = snap(B - (bar_rows(peak_[i]) * 2) / 6);
      if (in_rows(below)) put<Wide>(ROW(below), x, g.w, dim_peak[pk]);
      const int above = B + snap((peak_row(peak_[i]) * 2) / 3);
      if (in_rows(above)) put<Wide>(ROW(above), x, g.w, tables_.peak_ramp[pk]);
    }
  }
}

// Reflection whose lower part is shifted sideways row by row. The phase moves the wave from frame
// to frame, and changes in loudness set how far it swings.
template <bool Wide>
void Analyzer::effect_waves() {
  const Geometry& g = geo_;
  EffectFormState& fs = forms_[kEffectReflectionWaves][Wide ? 1 : 0];
  uint32_t* dim_bar = blend_.data();
  uint32_t* dim_peak = blend_.data() + 256;
  if (ramps_due(fs)) {
    for (int e = 0; e < 256; ++e) {
      dim_bar[e] = scaled(tables_.bar_ramp[e], 0.6060606148179462);
      dim_peak[e] = scaled(tables_.peak_ramp[e], 0.6060606148179462);
    }
  }
  // The phase steps down by 2 and goes from 2 back to 14. The two checks also pull in a start
  // value outside the range, so it is 1 to 14 afterwards and valid as an index into kWave.
  fs.phase -= 2;
  if (fs.phase == 0) fs.phase = 14;
  if (fs.phase < 0 || fs.phase > 14) fs.phase = 14;
  {
    int sum = 0;
    for (int i = 0; i < g.N; i += 2) sum += bar_[i];
    // With fewer than two bars the average is taken over the one bar there is (or none).
    const int average = sum / std::max(1, g.N / 2);
    // A rise lowers the divisor and so widens the wave; a fall does the reverse. At amplitude 1
    // with a stored average of 100, 106 counts as a rise and 81 as a fall. Values between leave
    // the stored average alone, so slow drifts add up until they cross a limit.
    if (average > fs.last_average + 5) {
      fs.last_average = average;
      if (fs.amplitude > 1) --fs.amplitude;
    } else if (average < fs.last_average - kWaveDecrease[fs.amplitude]) {
      fs.last_average = average;
      if (fs.amplitude < 3) ++fs.amplitude;
    }
  }
  // Used as a divisor below, so it must not be 0; the adjustment above never lowers it past 1.
  const int A = fs.amplitude;
  const int B = ((g.H / 3) / g.ys) * g.ys;
  auto snap = [&](int r) { return (r / g.ys) * g.ys; };
  auto in_rows = [&](int r) { return r >= 0 && r < g.H; };
  const int w = Wide ? g.w : 1;
  // Declared outside the bar loop, so its state carries over from bar to bar. The wave index moves
  // on every second row step, while k itself restarts from the phase for each bar.
  bool toggle = true;
  for (int i = 0; i < g.N; ++i) {
    const int x = i * g.p;
    const int L = clamp_level(bar_[i]);
    const int top = (bar_rows(L) * 2) / 3;
    int k = fs.phase;
    for (int r = 0; r < top; r += g.ys) {
      const int c = column_[L][(3 * r) / 2];
      if (in_rows(B + r)) put<Wide>(ROW(B + r), x, g.w, tables_.bar_ramp[c]);
      const int below = snap(B - r / 2);
      // Steps with r / 2 equal to 0 are left out, so the reflection does not cover the bright base
      // row B.
      if (r / 2 > 0 && in_rows(below)) {
        uint32_t* row = ROW(below);
        const int shift = kWave[k] / A;
        // The two-column margin at each side matches the largest shift: xc runs from 2 to D - 3,
        // so xc + shift stays within 0 to D - 1.
        for (int xc = x; xc < x + w; ++xc)
          if (xc > 1 && xc < g.D - 2) row[xc + shift] = dim_bar[c];
      }
      toggle = !toggle;
      if (toggle) k = (k + 1) % 16;
    }
    if (peak_[i] != 0) {
      const int pk = peak_colour_[origin_[i] & 0xFF][counter_[i] & 0xFF];
      const int below = snap(B - (bar_rows(peak_[i]) * 2) / 6);
      if (in_rows(below)) {
        uint32_t* row = ROW(below);
        // The peak's place in the wave follows its level. Peak 120 with phase 6 gives (20 + 6) %
        // 16 = 10, which is an offset of -1 before the division.
        const int shift = kWave[(peak_[i] / 6 + fs.phase) % 16] / A;
        for (int xc = x; xc < x + w; ++xc)
          if (xc > 1 && xc < g.D - 2) row[xc + shift] = dim_peak[pk];
      }
      const int above = B + snap((peak_row(peak_[i]) * 2) / 3);
      if (in_rows(above)) put<Wide>(ROW(above), x, g.w, tables_.peak_ramp[pk]);
    }
  }
}

// Leaves a half-blended trail above a falling bar. state1_ holds the trail's level for each bar,
// and the bar is drawn after its trail.
template <bool Wide>
void Analyzer::effect_shadow() {
  const Geometry& g = geo_;
  uint32_t* half = blend_.data();
  const uint32_t bg = tables_.flash_ramp[0];
  for (int e = 0; e < 256; ++e) half[e] = mix_shift(tables_.bar_ramp[e], bg, 1, 1, 1);
  for (int i = 0; i < g.N; ++i) {
    const int x = i * g.p;
    const int L = clamp_level(bar_[i]);
    int S = state1_[i];
    // The trail jumps up with the bar and falls by 1 a frame. At rest S swings between L and L -
    // 1, which shows no trail; with L at 0 it can be -1, so the table index goes through
    // clamp_level.
    S = S < L ? L : S - 1;
    state1_[i] = S;
    const int end = bar_rows(S);
    const int Sc = clamp_level(S);
    // The start is rounded down to the row grid, so it may fall on the bar's last row, which the
    // bar then covers. Colours come from the column of the trail's level, not the bar's.
    for (int r = (bar_rows(L) / g.ys) * g.ys; r < end; r += g.ys) put<Wide>(ROW(r), x, g.w, half[column_[Sc][r]]);
    draw_bar_and_peak<Wide>(i);
  }
}

// Two trails: the inner one falls by 2 a frame and the outer one by 1, so they spread apart behind
// a dropping bar.
template <bool Wide>
void Analyzer::effect_double_shadow() {
  const Geometry& g = geo_;
  uint32_t* outer = blend_.data();
  uint32_t* inner = blend_.data() + 256;
  const uint32_t bg = tables_.flash_ramp[0];
  for (int e = 0; e < 256; ++e) {
    outer[e] = mix_div(tables_.bar_ramp[e], bg, 2, 5, 7);
    inner[e] = mix_shift(tables_.bar_ramp[e], bg, 1, 1, 1);
  }
  for (int i = 0; i < g.N; ++i) {
    const int x = i * g.p;
    const int L = clamp_level(bar_[i]);
    int S2 = state2_[i];
    // This level must be updated before the outer one, which is compared with the new value. If
    // both stand at 100 and the bar drops to 0, ten frames later they are at 80 and 90.
    S2 = S2 < L ? L : std::max(0, S2 - 2);
    state2_[i] = S2;
    int S1 = state1_[i];
    S1 = S1 < S2 ? S2 : S1 - 1;
    state1_[i] = S1;
    const int S1c = clamp_level(S1), S2c = clamp_level(S2);
    // Painted from the outside in: outer trail, inner trail, bar. Each start is rounded down to
    // the row grid, and the next layer covers the overlap.
    for (int r = (bar_rows(S2) / g.ys) * g.ys, end = bar_rows(S1); r < end; r += g.ys)
      put<Wide>(ROW(r), x, g.w, outer[column_[S1c][r]]);
    for (int r = (bar_rows(L) / g.ys) * g.ys, end = bar_rows(S2); r < end; r += g.ys)
      put<Wide>(ROW(r), x, g.w, inner[column_[S2c][r]]);
    draw_bar_and_peak<Wide>(i);
  }
}

// Holds a trail at the level the bar fell from and fades it, instead of lowering it. state1_ is
// the held level and state2_ the frames left.
template <bool Wide>
void Analyzer::effect_fade_shadow() {
  const Geometry& g = geo_;
  EffectFormState& fs = forms_[kEffectFadeShadow][Wide ? 1 : 0];
  uint32_t* F = blend_.data();  // six ramps of 128 entries
  if (ramps_due(fs)) {
    const uint32_t bg = tables_.flash_ramp[0];
    for (int e = 0; e < 128; ++e) {
      const uint32_t bar = tables_.bar_ramp[2 * e];
      // The bar's share grows from 1/8 in ramp 0 to 6/8 in ramp 5. Each ramp keeps every second
      // bar colour, hence the >> 1 when it is read: index 201 uses entry 100, made from colour
      // 200.
      F[0 * 128 + e] = mix_shift(bar, bg, 1, 7, 3);
      F[1 * 128 + e] = mix_shift(bar, bg, 1, 3, 2);
      F[2 * 128 + e] = mix_shift(bar, bg, 3, 5, 3);
      F[3 * 128 + e] = mix_shift(bar, bg, 1, 1, 1);
      F[4 * 128 + e] = mix_shift(bar, bg, 5, 3, 3);
      F[5 * 128 + e] = mix_shift(bar, bg, 3, 1, 2);
    }
  }
  for (int i = 0; i < g.N; ++i) {
    const int x = i * g.p;
    const int L = clamp_level(bar_[i]);
    int S = state1_[i];
    int T = state2_[i];
    if (S < L) {
      S = L;
      T = 23;
    } else {
      // The old count is tested, so the count 0 is still shown for one frame. After that the trail
      // drops to the bar's level and the count starts again at 23.
      const int was = T;
      T = T - 1;
      if (was == 0) {
        S = L;
        T = 23;
      }
    }
    state1_[i] = S;
    state2_[i] = T;
    // Counts 23 to 20 use the strongest ramp and 3 to 0 the faintest. The clamp is needed because
    // the double shadow keeps levels, not counts, in state2_.
    const uint32_t* ramp = F + 128 * std::clamp(T / 4, 0, 5);
    const int Sc = clamp_level(S);
    for (int r = (bar_rows(L) / g.ys) * g.ys, end = bar_rows(S); r < end; r += g.ys)
      put<Wide>(ROW(r), x, g.w, ramp[column_[Sc][r] >> 1]);
    draw_bar_and_peak<Wide>(i);
  }
}

namespace {
// Four ramps of 128 entries in which the bar's share rises: 2/7, 3/8, 4/9 and 1/2. Higher smoke
// uses a later, stronger ramp.
void build_smoke_ramps(uint32_t* M, const ColourRamp& bar_ramp, uint32_t bg) {
  for (int e = 0; e < 128; ++e) {
    const uint32_t bar = bar_ramp[2 * e];
    M[0 * 128 + e] = mix_div(bar, bg, 2, 5, 7);
    M[1 * 128 + e] = mix_shift(bar, bg, 3, 5, 3);
    M[2 * 128 + e] = mix_div(bar, bg, 4, 5, 9);
    M[3 * 128 + e] = mix_shift(bar, bg, 1, 1, 1);
  }
}
}  // namespace

// Keeps one smoke level per bar in state1_. The levels drift to the next bar at intervals of p
// frames and sink by random amounts.
void Analyzer::effect_smoke_narrow() {
  const Geometry& g = geo_;
  EffectFormState& fs = forms_[kEffectSmoke][0];
  uint32_t* M = blend_.data();
  if (ramps_due(fs)) build_smoke_ramps(M, tables_.bar_ramp, tables_.flash_ramp[0]);
  if (--fs.drift == 0) {
    // Runs from the last bar down so that each takes its neighbour's old level; going upwards
    // would copy the first level into all of them.
    for (int i = g.N - 1; i >= 1; --i) state1_[i] = state1_[i - 1];
    state1_[0] = 0;
    fs.drift = g.p;
  } else if (fs.drift < 0) {
    fs.drift = g.p;
  }
  for (int i = 0; i < g.N; ++i) {
    const int x = i * g.p;
    const int L = clamp_level(bar_[i]);
    int S = state1_[i];
    // Sinks by 0 to 3, as next() is never negative. The result may drop below 0, so only positive
    // levels are drawn.
    S = S < L ? L : S - random_.next() % 4;
    state1_[i] = S;
    if (S > 0) {
      const int Sc = clamp_level(S);
      // One ramp for each 72 levels: level 150 uses ramp 2.
      const uint32_t* ramp = M + 128 * std::min(3, Sc / 72);
      for (int r = (bar_rows(L) / g.ys) * g.ys, end = bar_rows(S); r < end; r += g.ys)
        ROW(r)[x] = ramp[column_[Sc][r] >> 1];
    }
    draw_bar_and_peak<false>(i);
  }
}

// Here state1_ holds a level per pixel column of the bars, packed without the gaps between them,
// so smoke has a ragged top inside a bar.
void Analyzer::effect_smoke_wide() {
  const Geometry& g = geo_;
  EffectFormState& fs = forms_[kEffectSmoke][1];
  uint32_t* M = blend_.data();
  if (ramps_due(fs)) build_smoke_ramps(M, tables_.bar_ramp, tables_.flash_ramp[0]);
  const int columns = std::min(g.N * g.w, kMaxRowLength);
  fs.drift = fs.drift - 1;
  // Shifts by one column on w of every p frames, so smoke takes p frames to cross the w columns of
  // a bar. With p = 4 and w = 3, drift 3 does not shift and 2, 1 and 0 do.
  if (fs.drift < g.w) {
    for (int k = columns - 1; k >= 1; --k) state1_[k] = state1_[k - 1];
    state1_[0] = 0;
    if (fs.drift <= 0) fs.drift = g.p;
  }
  for (int i = 0; i < g.N; ++i) {
    const int L = clamp_level(bar_[i]);
    const int start = (bar_rows(L) / g.ys) * g.ys;
    for (int c = 0; c < g.w; ++c) {
      const int k = i * g.w + c;
      // Columns past the limit of state1_ get no smoke; their bars are still drawn by the loop at
      // the end.
      if (k >= columns) break;
      int S = state1_[k];
      S = S < L ? L : S - random_.next() % 4;
      state1_[k] = S;
      if (S <= 0) continue;
      const int Sc = clamp_level(S);
      const uint32_t* ramp = M + 128 * std::min(3, Sc / 72);
      const int x = i * g.p + c;
      for (int r = start, end = bar_rows(S); r < end; r += g.ys) ROW(r)[x] = ramp[column_[Sc][r] >> 1];
    }
  }
  for (int i = 0; i < g.N; ++i) draw_bar_and_peak<true>(i);
}

// Returns early when there is nothing to draw on. The effect number may be any integer from a
// settings file, so unknown values fall to the plain bars.
void Analyzer::draw_effect() {
  if (buffer_.empty() || geo_.N <= 0 || geo_.H <= 0) return;
  const bool wide = geo_.w != 1;
  switch (effect_) {
    case kEffectMirror: wide ? effect_mirror<true>() : effect_mirror<false>(); break;
    case kEffectReflection: wide ? effect_reflection<true>() : effect_reflection<false>(); break;
    case kEffectShadow: wide ? effect_shadow<true>() : effect_shadow<false>(); break;
    case kEffectDoubleShadow: wide ? effect_double_shadow<true>() : effect_double_shadow<false>(); break;
    case kEffectSmoke: wide ? effect_smoke_wide() : effect_smoke_narrow(); break;
    case kEffectReflectionWaves: wide ? effect_waves<true>() : effect_waves<false>(); break;
    case kEffectFadeShadow: wide ? effect_fade_shadow<true>() : effect_fade_shadow<false>(); break;
    default: wide ? effect_none<true>() : effect_none<false>(); break;
  }
}
#undef ROW
