#!/usr/bin/env python3
"""Synthesises Tapvault's sound effects and background music.

Writes the effects as 16-bit mono WAV files into assets/sounds/ (or --out DIR) and
the music as Ogg Vorbis (music.ogg), encoded by oggenc from vorbis-tools
(`scripts/install-deps.sh --with-tools`). The synthesis uses only the Python standard
library and every random source has a fixed seed, and the encoder gets a fixed stream
serial, so running the script again gives byte-identical files: the sounds in the repo
can always be rebuilt from this file.

Effects are 44100 Hz and peak at -3 dBFS. The music is 22050 Hz (it is long, and
a calm pad-and-bell tune has nothing worth keeping above 11 kHz) and sits 9 dB
below the effects in RMS so taps and chimes read clearly over it.

Usage: python3 tools/sound/generate_sounds.py [--out DIR]
"""

import argparse
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

FX_RATE = 44100
MUSIC_RATE = 22050
FX_PEAK_DBFS = -3.0
# How far the music's RMS sits below the average RMS of the effects.
MUSIC_BELOW_FX_DB = 9.0
# Never let the music itself get close to full scale, whatever the RMS target says.
MUSIC_PEAK_CEILING_DBFS = -6.0
SEED = 20240611
# Effects played at the buy sound's loudness (RMS) rather than at the common peak.
LEVELLED_TO_BUY = ("cantbuy.wav", "rise.wav")
# Vorbis quality for the music (oggenc -q): about 45 kbit/s for this mono 22 kHz tune,
# a tenth of the WAV, with no audible loss on pads and bells.
MUSIC_OGG_QUALITY = 3

TWO_PI = 2.0 * math.pi


# ---------------------------------------------------------------- helpers

def db_to_gain(db):
    return 10.0 ** (db / 20.0)


def gain_to_db(gain):
    return 20.0 * math.log10(gain) if gain > 0 else -math.inf


def peak(samples):
    return max(abs(s) for s in samples)


def rms(samples):
    return math.sqrt(sum(s * s for s in samples) / len(samples))


def scaled(samples, gain):
    return [s * gain for s in samples]


def normalize_peak(samples, dbfs):
    return scaled(samples, db_to_gain(dbfs) / peak(samples))


def midi_to_hz(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def fade_out(samples, rate, ms):
    """Raised-cosine fade over the last `ms` so a sound always ends on exact silence."""
    n = min(len(samples), int(rate * ms / 1000.0))
    total = len(samples)
    for i in range(n):
        w = 0.5 * (1.0 + math.cos(math.pi * (i + 1) / n))
        samples[total - n + i] *= w
    return samples


def write_wav(path, samples, rate):
    ints = []
    for s in samples:
        v = int(round(s * 32767.0))
        ints.append(32767 if v > 32767 else (-32768 if v < -32768 else v))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(struct.pack("<%dh" % len(ints), *ints))


def write_ogg(path, samples, rate):
    """Encodes the samples to Ogg Vorbis with oggenc (fixed serial: same input, same file)."""
    oggenc = shutil.which("oggenc")
    if not oggenc:
        sys.exit("oggenc not found: install vorbis-tools (scripts/install-deps.sh --with-tools)")
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "music.wav")
        write_wav(wav, samples, rate)
        subprocess.run([oggenc, "--quiet", "-q", str(MUSIC_OGG_QUALITY), "-s", str(SEED),
                        "-t", "Tapvault theme", "-a", "The Tapvault developers",
                        "-c", "LICENSE=CC BY 4.0", "-o", path, wav], check=True)


class Biquad:
    """Band-pass biquad (constant 0 dB peak) whose centre can be moved every sample."""

    def __init__(self, rate):
        self.rate = rate
        self.x1 = self.x2 = self.y1 = self.y2 = 0.0
        self.b0 = self.b2 = self.a1 = self.a2 = 0.0

    def tune(self, centre_hz, q):
        w0 = TWO_PI * centre_hz / self.rate
        alpha = math.sin(w0) / (2.0 * q)
        a0 = 1.0 + alpha
        self.b0 = alpha / a0
        self.b2 = -alpha / a0
        self.a1 = -2.0 * math.cos(w0) / a0
        self.a2 = (1.0 - alpha) / a0

    def step(self, x):
        y = self.b0 * x + self.b2 * self.x2 - self.a1 * self.y1 - self.a2 * self.y2
        self.x2, self.x1 = self.x1, x
        self.y2, self.y1 = self.y1, y
        return y


def one_pole_coefficient(cutoff_hz, rate):
    return 1.0 - math.exp(-TWO_PI * cutoff_hz / rate)


def lowpass(samples, cutoff_hz, rate):
    a = one_pole_coefficient(cutoff_hz, rate)
    y = 0.0
    out = []
    for x in samples:
        y += a * (x - y)
        out.append(y)
    return out


# ---------------------------------------------------------------- effects

def make_tap(semitones=0.0):
    """Bright plink: a sine/triangle blend that drops into pitch, with a soft click on top."""
    rate = FX_RATE
    n = int(0.120 * rate)
    base = 1318.5 * 2.0 ** (semitones / 12.0)
    rng = random.Random(SEED + 1)  # same click for every pitch variant
    click = lowpass([rng.uniform(-1.0, 1.0) for _ in range(int(0.008 * rate))], 5000.0, rate)
    out = []
    phase = 0.0
    overtone_phase = 0.0
    for i in range(n):
        t = i / rate
        f = base * (1.0 + 0.45 * math.exp(-t / 0.007))
        phase += TWO_PI * f / rate
        overtone_phase += TWO_PI * f * 2.76 / rate
        s = math.sin(phase)
        triangle = (2.0 / math.pi) * math.asin(s)
        tone = 0.65 * s + 0.35 * triangle + 0.18 * math.sin(overtone_phase) * math.exp(-t / 0.010)
        env = min(1.0, t / 0.0015) * math.exp(-t / 0.030)
        v = tone * env
        if i < len(click):
            v += 0.35 * click[i] * min(1.0, t / 0.0003) * math.exp(-t / 0.0015)
        out.append(v)
    return normalize_peak(fade_out(out, rate, 15), FX_PEAK_DBFS)


def bell_partials(freq, t, partials):
    v = 0.0
    for ratio, amp, tau in partials:
        v += amp * math.exp(-t / tau) * math.sin(TWO_PI * freq * ratio * t)
    return v


def make_buy():
    """Cash register: a mechanical 'ka' (two filtered noise clicks and a thunk), then two bells."""
    rate = FX_RATE
    n = int(0.450 * rate)
    rng = random.Random(SEED + 2)
    band = Biquad(rate)
    band.tune(2600.0, 1.3)
    bell = [(1.0, 1.0, 0.17), (2.0, 0.25, 0.09), (2.76, 0.22, 0.06), (5.40, 0.10, 0.025)]
    first_bell, second_bell = 0.035, 0.090
    out = []
    for i in range(n):
        t = i / rate
        ka = 0.0
        for start, level in ((0.0, 1.0), (0.016, 0.7)):
            if t >= start:
                ka += level * min(1.0, (t - start) / 0.0004) * math.exp(-(t - start) / 0.006)
        noise = band.step(rng.uniform(-1.0, 1.0)) * ka * 2.2
        thunk = 0.35 * math.sin(TWO_PI * 210.0 * t) * math.exp(-t / 0.012) * min(1.0, t / 0.001)
        v = noise + thunk
        for start, freq, level in ((first_bell, 1318.5, 0.8), (second_bell, 1760.0, 0.9)):
            if t >= start:
                tb = t - start
                v += level * min(1.0, tb / 0.001) * bell_partials(freq, tb, bell)
        out.append(v)
    return normalize_peak(fade_out(out, rate, 60), FX_PEAK_DBFS)


def make_cant_buy():
    """Low double buzz: two soft-clipped square-ish tones, the second a touch lower, like 'uh-uh'."""
    rate = FX_RATE
    n = int(0.300 * rate)
    tone_len = 0.090
    tones = ((0.0, 150.0), (0.150, 141.0))
    drive = 2.5
    out = []
    for i in range(n):
        t = i / rate
        v = 0.0
        for start, freq in tones:
            tt = t - start
            if 0.0 <= tt < tone_len:
                attack = min(1.0, tt / 0.004)
                release = min(1.0, (tone_len - tt) / 0.015)
                env = attack * (0.5 - 0.5 * math.cos(math.pi * release))
                s = math.tanh(drive * math.sin(TWO_PI * freq * tt)) / math.tanh(drive)
                s += 0.25 * math.sin(TWO_PI * freq * 0.5 * tt)  # a little body an octave down
                v += env * s
        out.append(v)
    # Round off the square's edges so it grumbles rather than rasps.
    out = lowpass(lowpass(out, 1400.0, rate), 2200.0, rate)
    out = [math.tanh(1.5 * s) for s in out]
    # A buzz has little crest: at the common peak it would be much louder than the rest.
    return normalize_peak(fade_out(out, rate, 10), FX_PEAK_DBFS - 2.5)


def make_back():
    """Soft swoosh: noise through two band-passes whose centre glides down."""
    rate = FX_RATE
    length = 0.250
    n = int(length * rate)
    rng = random.Random(SEED + 3)
    first, second = Biquad(rate), Biquad(rate)
    start_hz, end_hz = 2800.0, 420.0
    attack = 0.045
    out = []
    for i in range(n):
        t = i / rate
        centre = start_hz * (end_hz / start_hz) ** (t / length)
        first.tune(centre, 1.4)
        second.tune(centre, 1.4)
        v = second.step(first.step(rng.uniform(-1.0, 1.0)))
        if t < attack:
            env = math.sin(0.5 * math.pi * t / attack) ** 2
        else:
            env = ((length - t) / (length - attack)) ** 1.6
        out.append(v * env)
    return normalize_peak(fade_out(out, rate, 20), FX_PEAK_DBFS)


def make_rise():
    """A tone that climbs two octaves over the hold, with vibrato and a shimmering octave voice."""
    rate = FX_RATE
    length = 2.2
    n = int(length * rate)
    start_hz, end_hz = 300.0, 1200.0
    out = []
    phase = 0.0
    shimmer_phase = 0.0
    vibrato_phase = 0.0
    for i in range(n):
        t = i / rate
        progress = t / length
        glide = start_hz * (end_hz / start_hz) ** progress
        # Vibrato grows and quickens as the press builds, which reads as excitement.
        vibrato_phase += TWO_PI * (5.0 + 2.5 * progress) / rate
        vibrato = 1.0 + 0.007 * min(1.0, t / 0.6) * math.sin(vibrato_phase)
        f = glide * vibrato
        phase += TWO_PI * f / rate
        shimmer_phase += TWO_PI * f * 2.0 * 2.0 ** (8.0 / 1200.0) / rate
        main = math.sin(phase) + 0.22 * math.sin(2.0 * phase) + 0.08 * math.sin(3.0 * phase)
        tremolo = 0.5 + 0.5 * math.sin(TWO_PI * 9.0 * t)
        shimmer = 0.30 * (0.4 + 0.6 * tremolo) * (0.3 + 0.7 * progress) * math.sin(shimmer_phase)
        env = math.sin(0.5 * math.pi * min(1.0, t / 0.05)) * (0.7 + 0.3 * progress)
        out.append(env * (main + shimmer))
    return normalize_peak(fade_out(out, rate, 30), FX_PEAK_DBFS)


# ---------------------------------------------------------------- music

BPM = 90
BEATS_PER_BAR = 4
BEAT = MUSIC_RATE * 60 // BPM  # 14700 samples: exact, so every bar is a whole number of samples
BAR = BEAT * BEATS_PER_BAR

NOTE_NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def note(name):
    """'C5' -> MIDI 72, 'F#4' -> 66."""
    pitch = NOTE_NAMES[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        pitch += 1
        rest = rest[1:]
    elif rest.startswith("b"):
        pitch -= 1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + pitch


# Pad voicings kept close together so chord changes glide rather than jump.
CHORDS = {
    "C": (["G3", "C4", "E4"], "C2"),
    "Am": (["A3", "C4", "E4"], "A1"),
    "F": (["A3", "C4", "F4"], "F2"),
    "G": (["G3", "B3", "D4"], "G2"),
    "Dm": (["A3", "D4", "F4"], "D2"),
    "Em": (["G3", "B3", "E4"], "E2"),
}

# A (bars 1-8), A' (9-16), B (17-24), A'' (25-32). Each bar: chord, melody notes as
# (beat, note, beats). The melody is the same tune each time an A comes round, told
# with different ornaments and endings, so the hour-long loop keeps moving.
SECTIONS = [
    ("A", [
        ("C", [(0, "E5", 1), (1, "G5", 1), (2, "C6", 1.5), (3.5, "B5", 0.5)]),
        ("Am", [(0, "A5", 1.5), (1.5, "G5", 0.5), (2, "E5", 2)]),
        ("F", [(0, "F5", 1), (1, "A5", 1), (2, "C6", 1), (3, "A5", 1)]),
        ("G", [(0, "G5", 3), (3, "D5", 1)]),
        ("C", [(0, "E5", 1), (1, "G5", 1), (2, "C6", 1), (3, "D6", 1)]),
        ("Am", [(0, "E6", 1.5), (1.5, "D6", 0.5), (2, "C6", 1), (3, "A5", 1)]),
        ("F", [(0, "A5", 1), (1, "G5", 1), (2, "F5", 1), (3, "E5", 1)]),
        ("G", [(0, "D5", 1), (1, "E5", 1), (2, "D5", 2)]),
    ]),
    ("A2", [
        ("C", [(0, "E5", 0.5), (0.5, "F5", 0.5), (1, "G5", 1), (2, "C6", 1.5), (3.5, "D6", 0.5)]),
        ("Am", [(0, "E6", 1), (1, "C6", 1), (2, "A5", 1), (3, "G5", 0.5), (3.5, "A5", 0.5)]),
        ("F", [(0, "C6", 1.5), (1.5, "A5", 0.5), (2, "F5", 1), (3, "G5", 0.5), (3.5, "A5", 0.5)]),
        ("G", [(0, "B5", 2), (2, "D6", 1), (3, "B5", 1)]),
        ("C", [(0, "C6", 1), (1, "G5", 0.5), (1.5, "E5", 0.5), (2, "G5", 1), (3, "C6", 1)]),
        ("Am", [(0, "E6", 1), (1, "D6", 0.5), (1.5, "C6", 0.5), (2, "A5", 2)]),
        ("Dm", [(0, "F5", 1), (1, "A5", 1), (2, "D6", 1), (3, "C6", 1)]),
        ("G", [(0, "B5", 1), (1, "A5", 0.5), (1.5, "G5", 0.5), (2, "D5", 2)]),
    ]),
    ("B", [
        ("Am", [(0, "C6", 2), (2.5, "B5", 0.5), (3, "A5", 1)]),
        ("F", [(0, "A5", 2), (2.5, "G5", 0.5), (3, "F5", 1)]),
        ("C", [(0, "G5", 1.5), (1.5, "E5", 0.5), (2, "G5", 1), (3, "C6", 1)]),
        ("G", [(0, "B5", 3), (3, "G5", 1)]),
        ("Am", [(0, "E6", 2), (2, "D6", 1), (3, "C6", 1)]),
        ("F", [(0, "C6", 1.5), (1.5, "A5", 0.5), (2, "F5", 2)]),
        ("Dm", [(0, "F5", 1), (1, "E5", 1), (2, "D5", 1), (3, "F5", 1)]),
        ("G", [(0, "G5", 2), (2, "B5", 1), (3, "D6", 1)]),
    ]),
    ("A3", [
        ("C", [(0, "G5", 0.5), (0.5, "E5", 0.5), (1, "G5", 1), (2, "C6", 1.5), (3.5, "B5", 0.5)]),
        ("Am", [(0, "A5", 1), (1, "C6", 1), (2, "E6", 1), (3, "D6", 0.5), (3.5, "C6", 0.5)]),
        ("F", [(0, "A5", 1), (1, "F5", 1), (2, "A5", 1), (3, "C6", 1)]),
        ("G", [(0, "B5", 2), (2, "A5", 1), (3, "G5", 1)]),
        ("C", [(0, "E5", 1), (1, "G5", 1), (2, "E6", 1), (3, "D6", 1)]),
        ("Am", [(0, "C6", 1.5), (1.5, "B5", 0.5), (2, "A5", 1), (3, "E5", 1)]),
        ("F", [(0, "F5", 1), (1, "A5", 1), (2, "G5", 1), (3, "F5", 1)]),
        ("G", [(0, "E5", 1), (1, "D5", 2), (3, "B4", 1)]),
    ]),
]


class LoopBuffer:
    """A mix bus whose end joins its start: anything written past the end wraps round,
    so note tails ringing over the loop point are heard at the top of the next pass."""

    def __init__(self, length):
        self.data = [0.0] * length

    def add(self, start, samples, gain=1.0):
        n = len(self.data)
        data = self.data
        pos = start % n
        for s in samples:
            data[pos] += s * gain
            pos += 1
            if pos == n:
                pos = 0


def circular_process(samples, process, preroll):
    """Runs a stateful filter over a loop as if it had been playing forever: the last
    `preroll` samples warm the state up first, so the filter's output at sample 0
    carries on from the loop's end without a jump."""
    warm = samples[-preroll:] + samples
    out = process(warm)
    return out[preroll:]


def bell_note(freq, held_beats, velocity, bright):
    """Soft plucked bell: mostly harmonic partials with one slightly stretched, each
    fading faster than the one below. Damped a little after the written length so
    chords do not smear into each other."""
    rate = MUSIC_RATE
    pitch_scale = (523.25 / freq) ** 0.3
    partials = [
        (1.0, 1.0, 1.1 * pitch_scale),
        (2.0, 0.28 * bright, 0.45 * pitch_scale),
        (3.0, 0.09 * bright, 0.22 * pitch_scale),
        (4.17, 0.05 * bright, 0.10 * pitch_scale),
    ]
    damp_at = held_beats * 60.0 / BPM + 0.15
    length = damp_at + 1.6
    n = int(length * rate)
    out = [0.0] * n
    for ratio, amp, tau in partials:
        w = TWO_PI * freq * ratio / rate
        if w >= math.pi:  # would fold back above Nyquist
            continue
        decay = math.exp(-1.0 / (tau * rate))
        env = amp * velocity
        stop = min(n, int(tau * rate * 9.0))  # beyond ~-80 dB it is inaudible
        for i in range(stop):
            out[i] += env * math.sin(w * i)
            env *= decay
    attack = int(0.004 * rate)
    damp_start = int(damp_at * rate)
    damp_decay = math.exp(-1.0 / (0.35 * rate))
    damp = 1.0
    for i in range(n):
        if i < attack:
            out[i] *= i / attack
        if i >= damp_start:
            damp *= damp_decay
            out[i] *= damp
    return fade_out(out, rate, 200)


def wavetable(harmonics, size=4096):
    table = [0.0] * size
    for k, amp in harmonics:
        for i in range(size):
            table[i] += amp * math.sin(TWO_PI * k * i / size)
    return table


PAD_TABLE = wavetable([(1, 1.0), (2, 0.32), (3, 0.14), (4, 0.06), (5, 0.03)])
BASS_TABLE = wavetable([(1, 1.0), (2, 0.22), (3, 0.06)])


def table_note(table, freq, length, attack, release, detune_cents=(0.0,), phase_offsets=(0.0,)):
    """A sustained tone read from a one-cycle table, with a slow swell and a soft release."""
    rate = MUSIC_RATE
    size = len(table)
    mask = size - 1
    sustain = int(length * rate)
    n = sustain + int(release * rate)
    a = max(1, int(attack * rate))
    r = max(1, int(release * rate))
    out = [0.0] * n
    for cents, offset in zip(detune_cents, phase_offsets):
        step = freq * 2.0 ** (cents / 1200.0) * size / rate
        phase = offset * size
        for i in range(n):
            out[i] += table[int(phase) & mask]
            phase += step
    voices = len(detune_cents)
    for i in range(n):
        if i < a:
            env = math.sin(0.5 * math.pi * i / a) ** 2
        elif i < sustain:
            env = 1.0
        else:
            env = math.cos(0.5 * math.pi * (i - sustain) / r) ** 2
        out[i] *= env / voices
    return out


def kick(velocity):
    """Soft, round kick: a sine that falls from ~115 Hz to 45 Hz, no click."""
    rate = MUSIC_RATE
    n = int(0.45 * rate)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / rate
        f = 45.0 + 70.0 * math.exp(-t / 0.028)
        phase += TWO_PI * f / rate
        env = min(1.0, t / 0.003) * math.exp(-t / 0.13)
        out.append(velocity * env * math.sin(phase))
    return fade_out(out, rate, 60)


def shaker(rng, velocity):
    """High, airy noise tick: noise minus its own low band, with a fast swell and fall."""
    rate = MUSIC_RATE
    n = int(0.09 * rate)
    a = one_pole_coefficient(4500.0, rate)
    low = 0.0
    out = []
    for i in range(n):
        t = i / rate
        x = rng.uniform(-1.0, 1.0)
        low += a * (x - low)
        env = min(1.0, t / 0.006) * math.exp(-t / 0.022)
        out.append(velocity * env * (x - low))
    return fade_out(out, rate, 15)


def feedback_echo(samples, delay, feedback, cutoff_hz):
    """Tempo-locked echo whose repeats get darker, to give the bells some room."""
    a = one_pole_coefficient(cutoff_hz, MUSIC_RATE)
    line = [0.0] * delay
    pos = 0
    tone = 0.0
    out = []
    for x in samples:
        delayed = line[pos]
        tone += a * (delayed - tone)
        line[pos] = x + feedback * tone
        pos += 1
        if pos == delay:
            pos = 0
        out.append(tone)
    return out


def small_room(samples):
    """A small Schroeder reverb: parallel damped combs, then two all-passes."""
    combs = [(1201, 0.80), (1361, 0.79), (1493, 0.78), (1627, 0.77)]
    damping = 0.35
    wet = [0.0] * len(samples)
    for delay, fb in combs:
        line = [0.0] * delay
        pos = 0
        filt = 0.0
        for i, x in enumerate(samples):
            y = line[pos]
            filt = y * (1.0 - damping) + filt * damping
            line[pos] = x + fb * filt
            pos += 1
            if pos == delay:
                pos = 0
            wet[i] += y * 0.25
    for delay, g in ((347, 0.6), (113, 0.6)):
        line = [0.0] * delay
        pos = 0
        for i, x in enumerate(wet):
            buffered = line[pos]
            y = buffered - g * x
            line[pos] = x + g * buffered
            pos += 1
            if pos == delay:
                pos = 0
            wet[i] = y
    return wet


def dc_block(samples, cutoff_hz=20.0):
    r = math.exp(-TWO_PI * cutoff_hz / MUSIC_RATE)
    x1 = y1 = 0.0
    out = []
    for x in samples:
        y = x - x1 + r * y1
        x1, y1 = x, y
        out.append(y)
    return out


def arpeggio_events(section, chord_name, bar_start):
    """The soft lower bell that joins in after the first section, a different figure per section."""
    voicing = [note(n) for n in CHORDS[chord_name][0]]
    if section == "A":
        return []
    if section == "A2":
        order = [0, 1, 2, 1, 0, 1, 2, 1]
        return [(bar_start + k * BEAT // 2, voicing[i], 0.5, 0.30 if k % 2 else 0.38)
                for k, i in enumerate(order)]
    if section == "B":
        # Off-beat upper chord tones: lighter, lets the long B melody breathe.
        return [(bar_start + BEAT // 2 + k * BEAT, voicing[i] + 12, 0.5, 0.22)
                for k, i in enumerate([0, 1, 2, 1])]
    order = [0, 2, 1, 2, 0, 2, 1, 2]
    return [(bar_start + k * BEAT // 2, voicing[i], 0.5, 0.30 if k % 2 else 0.36)
            for k, i in enumerate(order)]


def make_music():
    rng = random.Random(SEED + 10)
    bars = [(name, chord, melody) for name, section in SECTIONS for chord, melody in section]
    total = BAR * len(bars)
    bells = LoopBuffer(total)
    pad = LoopBuffer(total)
    bass = LoopBuffer(total)
    drums = LoopBuffer(total)

    for index, (section, chord_name, melody) in enumerate(bars):
        bar_start = index * BAR
        voicing, root = CHORDS[chord_name]

        for beat, name, beats in melody:
            velocity = (0.95 if beat == 0 else 0.8) * rng.uniform(0.92, 1.05)
            # A few milliseconds of looseness keeps the bell from sounding sequenced.
            jitter = rng.randint(-60, 60)
            start = bar_start + int(beat * BEAT) + jitter
            bells.add(start, bell_note(midi_to_hz(note(name)), beats, velocity, 1.0))

        for start, midi, beats, velocity in arpeggio_events(section, chord_name, bar_start):
            bells.add(start + rng.randint(-40, 40),
                      bell_note(midi_to_hz(midi), beats, velocity * rng.uniform(0.9, 1.05), 0.6))

        # Pad chords swell in slightly ahead of the bar and overlap the next chord.
        for k, name in enumerate(voicing):
            freq = midi_to_hz(note(name))
            tone = table_note(PAD_TABLE, freq, 60.0 / BPM * 4 - 0.1, 0.45, 1.1,
                              detune_cents=(-6.0, 5.0), phase_offsets=(0.0, 0.37 + 0.11 * k))
            pad.add(bar_start - int(0.08 * MUSIC_RATE), tone, 0.55)

        root_hz = midi_to_hz(note(root))
        if section == "A":
            bass.add(bar_start, table_note(BASS_TABLE, root_hz, 60.0 / BPM * 3.7, 0.02, 0.35))
        else:
            half = 60.0 / BPM * 1.8
            bass.add(bar_start, table_note(BASS_TABLE, root_hz, half, 0.02, 0.3))
            second = root_hz * (1.5 if index % 2 else 2.0)
            bass.add(bar_start + 2 * BEAT, table_note(BASS_TABLE, second, half, 0.02, 0.3), 0.8)

        for beat in (0, 2):
            drums.add(bar_start + beat * BEAT, kick(0.9 if beat == 0 else 0.75))
        busy = section in ("A2", "A3")
        steps = 16 if busy else 8
        for k in range(steps):
            position = k * (BAR // steps)
            offbeat_eighth = (k * 8 // steps) % 2 == 1
            on_grid = (k * 16 // steps) % 2 == 0
            level = 0.55 if offbeat_eighth and on_grid else (0.35 if on_grid else 0.22)
            drums.add(bar_start + position, shaker(rng, level * rng.uniform(0.85, 1.1)))

    preroll = 6 * MUSIC_RATE
    bell_dry = bells.data
    echo = circular_process(bell_dry, lambda s: feedback_echo(s, BEAT * 3 // 4, 0.32, 2600.0), preroll)
    room_send = [b * 0.5 + p * 0.25 for b, p in zip(bell_dry, pad.data)]
    room = circular_process(room_send, small_room, preroll)
    pad_warm = circular_process(pad.data, lambda s: lowpass(s, 1800.0, MUSIC_RATE), preroll)

    mix = [0.0] * total
    for i in range(total):
        mix[i] = (0.55 * bell_dry[i] + 0.16 * echo[i] + 0.28 * room[i]
                  + 0.42 * pad_warm[i] + 0.40 * bass.data[i] + 0.38 * drums.data[i])
    return circular_process(mix, dc_block, preroll)


# ---------------------------------------------------------------- main

def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_out = os.path.normpath(os.path.join(here, "..", "..", "assets", "sounds"))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=default_out, help="directory for the sound files")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)

    effects = {
        "tap.wav": make_tap(0.0),
        "tap2.wav": make_tap(2.0),
        "tap3.wav": make_tap(-2.0),
        "buy.wav": make_buy(),
        "cantbuy.wav": make_cant_buy(),
        "back.wav": make_back(),
        "rise.wav": make_rise(),
    }
    # The refusal buzz and the prestige rise answer a purchase press like the buy sound
    # does; at the common peak their dense tones would be about 7 dB louder than it, so
    # they are set to the buy sound's RMS instead.
    buy_rms = rms(effects["buy.wav"])
    for name in LEVELLED_TO_BUY:
        effects[name] = scaled(effects[name], buy_rms / rms(effects[name]))
    for name, samples in effects.items():
        write_wav(os.path.join(args.out, name), samples, FX_RATE)
        print("%-12s %6.3f s  peak %6.2f dBFS  rms %6.2f dBFS"
              % (name, len(samples) / FX_RATE, gain_to_db(peak(samples)), gain_to_db(rms(samples))))

    fx_rms_db = sum(gain_to_db(rms(s)) for s in effects.values()) / len(effects)
    music = make_music()
    gain = db_to_gain(fx_rms_db - MUSIC_BELOW_FX_DB) / rms(music)
    gain = min(gain, db_to_gain(MUSIC_PEAK_CEILING_DBFS) / peak(music))
    music = scaled(music, gain)
    write_ogg(os.path.join(args.out, "music.ogg"), music, MUSIC_RATE)
    print("%-12s %6.3f s  peak %6.2f dBFS  rms %6.2f dBFS  (%d bars at %d bpm)"
          % ("music.ogg", len(music) / MUSIC_RATE, gain_to_db(peak(music)),
             gain_to_db(rms(music)), len(music) // BAR, BPM))


if __name__ == "__main__":
    main()
