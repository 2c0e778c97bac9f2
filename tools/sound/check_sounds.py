#!/usr/bin/env python3
"""Checks the generated sounds: format, lengths, levels, size, and the music loop seam.

Exits non-zero and names each problem if anything is off, so a change to the
generator that breaks the loop or the mix balance is caught before it is committed.

The music is Ogg Vorbis; it is decoded with oggdec (vorbis-tools) and checked as it
will sound, so the loop seam is judged after the encoder's losses.

Usage: python3 tools/sound/check_sounds.py [--dir DIR]
"""

import argparse
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

# name: (sample rate, shortest seconds, longest seconds)
EFFECTS = {
    "tap.wav": (44100, 0.09, 0.15),
    "tap2.wav": (44100, 0.09, 0.15),
    "tap3.wav": (44100, 0.09, 0.15),
    "buy.wav": (44100, 0.35, 0.55),
    "cantbuy.wav": (44100, 0.25, 0.35),
    "back.wav": (44100, 0.20, 0.30),
    "rise.wav": (44100, 2.0, 2.5),
}
MUSIC = "music.ogg"
MUSIC_BPM = 90
MAX_TOTAL_BYTES = 8 * 1024 * 1024
EFFECT_PEAK_RANGE_DB = (-6.5, -2.5)
# Effects set to the buy sound's loudness: their RMS within this many dB of it, their
# peak anywhere below the common range's top.
LEVELLED_TO_BUY = ("cantbuy.wav", "rise.wav")
LEVELLED_RMS_TOLERANCE_DB = 2.0
MUSIC_BELOW_FX_RANGE_DB = (6.0, 12.0)
# A sound must start and end this close to silence or it clicks when played.
EDGE_SILENCE = 0.01
# Window each side of the loop point used to judge what a normal sample step looks like there.
SEAM_WINDOW_MS = 20


def read_wav(path):
    with wave.open(path, "rb") as w:
        channels, width, rate, frames = w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()
        raw = w.readframes(frames)
    if width != 2:
        return None, "sample width %d bytes, want 16-bit" % width
    if channels != 1:
        return None, "%d channels, want mono" % channels
    ints = struct.unpack("<%dh" % frames, raw)
    return (rate, [v / 32768.0 for v in ints]), None


def read_ogg(path):
    oggdec = shutil.which("oggdec")
    if not oggdec:
        return None, "oggdec not found: install vorbis-tools (scripts/install-deps.sh --with-tools)"
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "decoded.wav")
        done = subprocess.run([oggdec, "--quiet", "-o", wav, path], capture_output=True, text=True)
        if done.returncode != 0:
            return None, "cannot decode: " + done.stderr.strip()
        return read_wav(wav)


def db(x):
    return 20.0 * math.log10(x) if x > 0 else -math.inf


def rms(samples):
    return math.sqrt(sum(s * s for s in samples) / len(samples))


def seam_report(samples, rate):
    """Compares the step across the loop point (last sample -> first sample) with the
    steps just before and after it. Both the plain step and the second difference are
    checked: a cut note shows up in the first, a kink in a low tone in the second."""
    w = int(rate * SEAM_WINDOW_MS / 1000)
    around = samples[-w:] + samples[:w]  # the loop point sits between index w-1 and w
    steps = [around[i + 1] - around[i] for i in range(len(around) - 1)]
    seam_step = abs(steps[w - 1])
    local_steps = [abs(s) for i, s in enumerate(steps) if i != w - 1]
    curv = [around[i + 1] - 2 * around[i] + around[i - 1] for i in range(1, len(around) - 1)]
    seam_curv = max(abs(curv[w - 2]), abs(curv[w - 1]))  # the two that straddle the seam
    local_curv = [abs(c) for i, c in enumerate(curv) if i not in (w - 2, w - 1)]
    return seam_step, max(local_steps), seam_curv, max(local_curv)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_dir = os.path.normpath(os.path.join(here, "..", "..", "assets", "sounds"))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dir", default=default_dir)
    args = parser.parse_args()

    problems = []
    effect_rms_db = []
    effect_levels = {}
    total_bytes = 0
    for name, (want_rate, shortest, longest) in EFFECTS.items():
        path = os.path.join(args.dir, name)
        if not os.path.exists(path):
            problems.append("%s: missing" % name)
            continue
        total_bytes += os.path.getsize(path)
        data, error = read_wav(path)
        if error:
            problems.append("%s: %s" % (name, error))
            continue
        rate, samples = data
        length = len(samples) / rate
        peak_db = db(max(abs(s) for s in samples))
        level_db = db(rms(samples))
        effect_rms_db.append(level_db)
        print("%-12s %5d Hz %7.3f s  peak %6.2f dBFS  rms %6.2f dBFS" % (name, rate, length, peak_db, level_db))
        if rate != want_rate:
            problems.append("%s: %d Hz, want %d" % (name, rate, want_rate))
        if not shortest <= length <= longest:
            problems.append("%s: %.3f s, want %.2f-%.2f s" % (name, length, shortest, longest))
        effect_levels[name] = level_db
        low_peak = -math.inf if name in LEVELLED_TO_BUY else EFFECT_PEAK_RANGE_DB[0]
        if not low_peak <= peak_db <= EFFECT_PEAK_RANGE_DB[1]:
            problems.append("%s: peak %.2f dBFS outside %s" % (name, peak_db, EFFECT_PEAK_RANGE_DB))
        if abs(samples[0]) > EDGE_SILENCE or abs(samples[-1]) > EDGE_SILENCE:
            problems.append("%s: does not start and end on silence (%.4f, %.4f)" % (name, samples[0], samples[-1]))

    for name in LEVELLED_TO_BUY:
        if name in effect_levels and "buy.wav" in effect_levels:
            off = effect_levels[name] - effect_levels["buy.wav"]
            print("%-12s rms %+.2f dB against buy.wav" % (name, off))
            if abs(off) > LEVELLED_RMS_TOLERANCE_DB:
                problems.append("%s: rms %+.2f dB from buy.wav, want within %.1f dB"
                                % (name, off, LEVELLED_RMS_TOLERANCE_DB))

    path = os.path.join(args.dir, MUSIC)
    if not os.path.exists(path):
        problems.append("%s: missing" % MUSIC)
    else:
        total_bytes += os.path.getsize(path)
        data, error = read_ogg(path)
        if error:
            problems.append("%s: %s" % (MUSIC, error))
        else:
            rate, samples = data
            bar = rate * 60 * 4 / MUSIC_BPM
            bars = len(samples) / bar
            level_db = db(rms(samples))
            mean = sum(samples) / len(samples)
            print("%-12s %5d Hz %7.3f s  peak %6.2f dBFS  rms %6.2f dBFS  %.3f bars  dc %.6f"
                  % (MUSIC, rate, len(samples) / rate, db(max(abs(s) for s in samples)), level_db, bars, mean))
            if bars not in (16.0, 32.0):
                problems.append("%s: %.3f bars at %d bpm, want exactly 16 or 32" % (MUSIC, bars, MUSIC_BPM))
            if abs(mean) > 1e-3:
                problems.append("%s: DC offset %.5f" % (MUSIC, mean))
            if effect_rms_db:
                below = sum(effect_rms_db) / len(effect_rms_db) - level_db
                print("music sits %.2f dB below the effects' average RMS" % below)
                if not MUSIC_BELOW_FX_RANGE_DB[0] <= below <= MUSIC_BELOW_FX_RANGE_DB[1]:
                    problems.append("%s: %.2f dB below effects, want %s" % (MUSIC, below, MUSIC_BELOW_FX_RANGE_DB))
            seam_step, local_step, seam_curv, local_curv = seam_report(samples, rate)
            print("loop seam: step %.5f (largest nearby %.5f), second difference %.5f (largest nearby %.5f)"
                  % (seam_step, local_step, seam_curv, local_curv))
            if seam_step > local_step or seam_curv > local_curv:
                problems.append("%s: the loop point jumps more than any nearby sample step" % MUSIC)

    print("total size %.2f MB" % (total_bytes / 1024.0 / 1024.0))
    if total_bytes > MAX_TOTAL_BYTES:
        problems.append("total size %d bytes over %d" % (total_bytes, MAX_TOTAL_BYTES))

    for p in problems:
        print("PROBLEM: " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
