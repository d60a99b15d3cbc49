#!/usr/bin/env python3
"""Writes a demo impulse response: 16-bit stereo 44100 Hz, a direct sound followed by a few
tenths of a second of decaying noise, different in each ear.
usage: make_impulse_response.py OUT.wav [SECONDS]"""
import math, random, struct, sys

path = sys.argv[1]
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 0.45
rate = 44100
frames = int(seconds * rate)
decay = 0.09 * rate  # amplitude falls by e every 90 ms
rng = random.Random(1234)
samples = []
smooth = [0.0, 0.0]  # a one-pole low-pass darkens the tail like air and walls do
for i in range(frames):
    envelope = math.exp(-i / decay)
    for ear in range(2):
        smooth[ear] = 0.55 * smooth[ear] + 0.45 * rng.uniform(-1, 1)
        value = 1600 * envelope * smooth[ear]
        if i == 0:
            value += 12000  # the direct sound
        if i == 1100 + 170 * ear:  # an early reflection, later in the right ear
            value += 4000
        samples.append(max(-32768, min(32767, int(value))))
data = struct.pack('<%dh' % len(samples), *samples)
header = struct.pack('<4sI4s4sIHHIIHH4sI', b'RIFF', 36 + len(data), b'WAVE', b'fmt ', 16, 1, 2, rate,
                     rate * 4, 4, 16, b'data', len(data))
with open(path, 'wb') as f:
    f.write(header + data)
