#!/usr/bin/env python3
"""The windowed game side by side with a minimal SDL program, in one run under Xvfb.

The minimal program (bench/desktop/minimal_sdl.cpp, built here with g++) opens the same
450x800 window with the same renderer choice and presents at the same frame rate,
doing nothing else. The script measures, for both:

  start-up   exec to the first frame drawn (median of several alternating starts; both
             programs log that moment in the game's log format)
  idle CPU   CPU time over a stretch of the idle main scene, both running at once
  memory     resident memory while the game's block is tapped ten times a second
             (xdotool), after the early mark and at the end, against the minimal
             program's at the end

and prints the ratios with their targets. Usage:

  bench/desktop_bench.py [--build build] [--tap-seconds 120] [--early-seconds 60]
                         [--idle-seconds 20] [--starts 5]

The long run of the memory target is --tap-seconds 900 (15 minutes). Needs xvfb,
xauth and xdotool (scripts/install-deps.sh --with-tests) and a built game.
"""

import argparse
import datetime
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TICKS = os.sysconf("SC_CLK_TCK")
PAGE = os.sysconf("SC_PAGE_SIZE")


def log_time(line):
    """Seconds since the epoch of a log line's time stamp (local time, milliseconds)."""
    stamp = line.split(" ", 1)[0]
    return datetime.datetime.strptime(stamp, "%Y-%m-%dT%H:%M:%S.%f").timestamp()


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def rss_mb(pid):
    with open(f"/proc/{pid}/statm") as f:
        return int(f.read().split()[1]) * PAGE / 2**20


class Xvfb:
    def __init__(self):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            self.display = ":" + f.readline().strip()

    def close(self):
        self.proc.terminate()
        self.proc.wait(10)


class Program:
    """One run of the game or the minimal program, its stderr in a file."""

    def __init__(self, name, argv, env, workdir):
        self.name = name
        self.err_path = os.path.join(workdir, f"{name}-{time.monotonic_ns()}.log")
        self.err = open(self.err_path, "w")
        self.started = time.time()
        self.proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=self.err,
                                     stdin=subprocess.DEVNULL)

    def first_frame(self, timeout=30):
        """Seconds from exec to the first frame drawn."""
        end = time.time() + timeout
        while time.time() < end:
            with open(self.err_path) as f:
                for line in f:
                    if "First frame drawn" in line:
                        return log_time(line) - self.started
            if self.proc.poll() is not None:
                break
            time.sleep(0.02)
        raise RuntimeError(f"{self.name}: no first frame; see {self.err_path}")

    def window(self, display, timeout=10):
        end = time.time() + timeout
        while time.time() < end:
            r = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(self.proc.pid)],
                               env=dict(os.environ, DISPLAY=display), capture_output=True, text=True, timeout=timeout)
            ids = r.stdout.split()
            if ids:
                return ids[0]
            time.sleep(0.1)
        raise RuntimeError(f"{self.name}: no window")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()  # SDL turns it into a quit: the game saves and exits
            try:
                self.proc.wait(15)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.err.close()


def build_minimal(workdir):
    exe = os.path.join(workdir, "minimal_sdl")
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "sdl2"], capture_output=True, text=True,
                           check=True).stdout.split()
    subprocess.run(["g++", "-O2", "-std=c++17", "-o", exe, os.path.join(HERE, "desktop", "minimal_sdl.cpp")] + flags,
                   check=True)
    return exe


def ratio_line(what, value, target):
    verdict = "ok" if value <= target else "OVER"
    return f"  {what:<52} {value:5.2f}x  (target <= {target:.2f}x)  {verdict}"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build"), help="build folder holding tapvault")
    ap.add_argument("--tap-seconds", type=float, default=120, help="tapping time of the memory run (900 = 15 min)")
    ap.add_argument("--early-seconds", type=float, default=60, help="the early memory mark")
    ap.add_argument("--idle-seconds", type=float, default=20, help="length of the idle CPU measurement")
    ap.add_argument("--starts", type=int, default=5, help="starts of each program for the start-up time")
    ap.add_argument("--fps", type=int, default=60, help="frame rate of the minimal program (the game's default)")
    args = ap.parse_args()
    game = os.path.join(args.build, "tapvault")
    for tool in ("Xvfb", "xdotool", "g++", "pkg-config"):
        if not shutil.which(tool):
            sys.exit(f"desktop_bench: {tool} is missing (bash scripts/install-deps.sh --with-tests)")
    if not os.access(game, os.X_OK):
        sys.exit(f"desktop_bench: no game at {game}; build it first")
    early = min(args.early_seconds, args.tap_seconds)

    workdir = tempfile.mkdtemp(prefix="tapvault-desktop-bench-")
    xvfb = Xvfb()
    try:
        minimal = build_minimal(workdir)
        home = os.path.join(workdir, "home")
        os.makedirs(home)
        env = dict(os.environ, DISPLAY=xvfb.display, HOME=home, SDL_AUDIODRIVER="dummy",
                   XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_STATE_HOME=os.path.join(home, ".state"),
                   XDG_DATA_HOME=os.path.join(home, ".data"))
        env.pop("SDL_VIDEODRIVER", None)
        env.pop("WAYLAND_DISPLAY", None)
        data = os.path.join(workdir, "data")
        game_argv = [game, "--data-dir", data, "--usage-server", "off"]
        minimal_argv = [minimal, str(args.fps)]

        # Start-up: a first start of each warms the caches (sprites, shaders), as on a
        # player's machine after the first run; then alternating starts, one at a time.
        times = {"game": [], "minimal": []}
        for i in range(args.starts + 1):
            for name, argv in (("game", game_argv), ("minimal", minimal_argv)):
                p = Program(name, argv, env, workdir)
                try:
                    t = p.first_frame()
                finally:
                    p.stop()
                if i > 0:
                    times[name].append(t)
        start_game = statistics.median(times["game"])
        start_minimal = statistics.median(times["minimal"])

        # Idle and tapping, both programs running at once, windows side by side.
        g = Program("game", game_argv, env, workdir)
        m = Program("minimal", minimal_argv, env, workdir)
        try:
            g.first_frame()
            m.first_frame()
            xenv = dict(os.environ, DISPLAY=xvfb.display)
            gw, mw = g.window(xvfb.display), m.window(xvfb.display)
            subprocess.run(["xdotool", "windowmove", mw, "0", "0"], env=xenv, check=True)
            subprocess.run(["xdotool", "windowmove", gw, "600", "0"], env=xenv, check=True)
            time.sleep(3)  # past the first frames' work
            cg, cm = cpu_seconds(g.proc.pid), cpu_seconds(m.proc.pid)
            t0 = time.monotonic()
            time.sleep(args.idle_seconds)
            wall = time.monotonic() - t0
            idle_game = (cpu_seconds(g.proc.pid) - cg) / wall
            idle_minimal = (cpu_seconds(m.proc.pid) - cm) / wall

            # Tapping the block (the middle of the play area) ten times a second.
            taps = int(args.tap_seconds * 10)
            subprocess.run(["xdotool", "mousemove", "--window", gw, "225", "400"], env=xenv, check=True)
            tapper = subprocess.Popen(["xdotool", "click", "--repeat", str(taps), "--delay", "100", "1"], env=xenv)
            t0 = time.monotonic()
            time.sleep(early)
            rss_early = rss_mb(g.proc.pid)
            tapper.wait(timeout=args.tap_seconds * 3 + 60)
            rss_end = rss_mb(g.proc.pid)
            rss_minimal = rss_mb(m.proc.pid)
            tapped = time.monotonic() - t0
            if g.proc.poll() is not None:
                raise RuntimeError("the game ended during the run")
        finally:
            g.stop()
            m.stop()

        with open(g.err_path) as f:
            renderer = next((line.split("renderer ", 1)[1].strip() for line in f if "renderer " in line), "?")
        print(f"desktop bench on {xvfb.display} (Xvfb), renderer {renderer}, {os.cpu_count()} cores, "
              f"load {os.getloadavg()[0]:.1f}")
        print(f"  start-up, exec to first frame (median of {args.starts}): game {start_game * 1000:.0f} ms, "
              f"minimal {start_minimal * 1000:.0f} ms")
        print(f"  idle main scene, CPU over {args.idle_seconds:.0f} s: game {idle_game * 100:.1f} %, "
              f"minimal {idle_minimal * 100:.1f} % of a core")
        print(f"  resident memory, tapping {tapped:.0f} s: game {rss_early:.1f} MB after {early:.0f} s, "
              f"{rss_end:.1f} MB at the end; minimal {rss_minimal:.1f} MB")
        print("ratios:")
        print(ratio_line("idle CPU, game / minimal", idle_game / max(idle_minimal, 1e-6), 1.3))
        print(ratio_line("exec to first frame, game / minimal", start_game / start_minimal, 1.3))
        print(ratio_line(f"memory at the end / after {early:.0f} s of tapping", rss_end / rss_early, 1.15))
        print(ratio_line("memory at the end, game / minimal", rss_end / rss_minimal, 1.3))
    finally:
        xvfb.close()
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
