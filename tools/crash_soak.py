#!/usr/bin/env python3
"""Random-kill soak of the game's saves.

Runs each multi-file operation (coin upgrade, mini game purchase and upgrade, prestige,
full reset, old-save migration) in the headless game many times and kills it with
SIGKILL at a random moment: half of the kills after a random delay (anywhere in the
run, between sync points too), half on entry to a random sync call (fsync, fdatasync,
rename, unlink) through strace. After each kill the game is started again and what it
shows of the saved state must be exactly one of the states an uninterrupted run leaves
(before the operation or after it); the folder must hold no temporary or staged file.

    tools/crash_soak.py --binary build/tapvault --kills 600 [--seed 1] [--jobs 8] [--display :N]

With --display the operations run in the real window on that X display (what the
restarted game shows is still read headless).

Prints one line per bad state and a summary; exits 1 when any state was bad.
"""
import argparse
import concurrent.futures
import json
import os
import random
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

SYNC_CALLS = ["fsync", "fdatasync", "rename", "unlink"]
SHOWN = ["Coins", "CoinsPerClick", "UpgradeCPCPrice", "WingCoinChance", "UpgradeWingCoinChance", "CurrentLevel",
         "AllCoins", "MiniGame", "MaxMiniGames", "MiniGameOnePrice", "MiniGameTwoPrice", "TubeOnePrice",
         "CoinsMaxPerQ", "HoursForCollection", "MusicOn"]


class Game:
    def __init__(self, binary, display=None):
        self.binary = os.path.abspath(binary)
        self.env = dict(os.environ, SDL_AUDIODRIVER="dummy")
        self.display = display
        if display:
            self.env["DISPLAY"] = display

    def command(self, folder, script_path, window):
        return [self.binary] + ([] if window else ["--headless"]) + ["--seed", "5", "--data-dir", folder, "--frames",
                                                                     "0", "--script", script_path]

    def run(self, folder, script, prefix=(), kill_after=None, window=False):
        """Runs the script (in the window when asked and a display was given); returns (killed, stdout, stderr)."""
        script_path = folder + ".script"
        with open(script_path, "w") as f:
            f.write(script)
        command = self.command(folder, script_path, window and bool(self.display))
        proc = subprocess.Popen(list(prefix) + command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.env,
                                start_new_session=True)
        try:
            if kill_after is not None:
                try:
                    out, err = proc.communicate(timeout=kill_after)
                except subprocess.TimeoutExpired:
                    os.killpg(proc.pid, signal.SIGKILL)
                    out, err = proc.communicate()
            else:
                out, err = proc.communicate(timeout=120)
        finally:
            os.remove(script_path)
        killed = proc.returncode in (-signal.SIGKILL, 128 + signal.SIGKILL)
        if not killed and proc.returncode != 0:
            raise RuntimeError("the game failed (%d): %s" % (proc.returncode, err.decode(errors="replace")))
        return killed, out.decode(), err.decode()

    def shown(self, folder):
        """What a restarted game shows of the saved state (on a copy of the folder)."""
        copy = folder + ".restart"
        shutil.rmtree(copy, ignore_errors=True)
        shutil.copytree(folder, copy)
        try:
            _, out, _ = self.run(copy, "frames 1\ndump\n")
            leftovers = [n for n in os.listdir(copy) if re.search(r"\.(tmp-\d+-\d+|gen-\d+)$", n)]
        finally:
            shutil.rmtree(copy, ignore_errors=True)
        state = json.loads(out.splitlines()[0])
        return json.dumps({k: state.get(k) for k in SHOWN}, sort_keys=True), leftovers


def seed_settings(folder, keys):
    os.makedirs(folder, exist_ok=True)
    db = sqlite3.connect(os.path.join(folder, "settings.sqlite3"))
    db.execute("PRAGMA journal_mode=WAL")
    db.execute("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value)")
    db.executemany("INSERT OR REPLACE INTO prefs VALUES(?, 'string', ?)", keys.items())
    db.commit()
    db.close()


PLAYED = "frames 2\nclick GotoShop\nframes 2\n{setup}click LeaveShop\nframes 2\n"
BUY_ROSTER = "click GotoIdle\nframes 2\nclick OpenIdleShop\nframes 2\n{buys}click LeaveShopIdle\nframes 2\n" \
             "click LeaveIdle\nframes 2\n"

# name: (coins, shop setup, mini games to buy, extra old keys, pre, op, post)
OPERATIONS = {
    "coin upgrade": ("1000000", "", 0, {}, "frames 2\nclick GotoShop\nframes 2\n", "click CallUpgrade.1\n",
                     "frames 2\n"),
    "mini game purchase": ("1000000000000", "", 0, {}, "frames 2\nclick GotoIdle\nframes 2\nclick OpenIdleShop\n"
                           "frames 2\n", "click BuyMiniGameOne\n", "frames 2\n"),
    "mini game upgrade": ("1000000000000", "", 2, {}, "frames 2\nclick GotoIdle\nframes 2\nclick OpenMenu.1\n",
                          "click BuyUpgrade\n", "frames 3\n"),
    "prestige": ("1" + "0" * 33, "click CallUpgrade.22\nframes 1\n", 1, {}, "frames 2\nclick GotoShop\nframes 2\n",
                 "press CallPrestige.0\nwait 2.3\n", "frames 3\n"),
    "full reset": ("98765000", "click CallUpgrade.0\nclick CallUpgrade.1\nframes 1\n", 1, {},
                   "frames 2\nclick SetSettingsMenu.true\nclick AskReset\n", "click ResetAllGameData\n", "frames 3\n"),
    "migration": ("5000", "", 0, {"SilverWorth": "4242", "BronzeWorth": "17", "GoldChance": "36"}, "", "",
                  "frames 3\n"),
}


def prepare(game, work, name):
    coins, setup, minigames, old_keys, pre, op, post = OPERATIONS[name]
    seed = os.path.join(work, re.sub(r"\W", "_", name), "seed")
    seed_settings(seed, {"Coins": coins})
    game.run(seed, PLAYED.format(setup=setup))
    if minigames:
        game.run(seed, BUY_ROSTER.format(buys="click BuyMiniGameOne\n" * minigames))
        seed_settings(seed, {"Coins": coins})
    if old_keys:
        seed_settings(seed, old_keys)
    script = pre + op + post
    refs = set()
    starts = []
    for part in ["", pre + "crash\n" if pre else "", pre + op + "crash\n", script + "crash\n", script]:
        folder = seed + ".ref"
        shutil.rmtree(folder, ignore_errors=True)
        shutil.copytree(seed, folder)
        began = time.monotonic()
        if part:
            game.run(folder, part, window=True)
        starts.append(time.monotonic() - began)
        refs.add(game.shown(folder)[0])
        shutil.rmtree(folder, ignore_errors=True)
    # How many sync calls of each kind the whole run makes, for the strace kills.
    folder = seed + ".count"
    shutil.copytree(seed, folder)
    log = folder + ".strace"
    game.run(folder, script, prefix=["strace", "-qq", "-o", log, "-e", "trace=" + ",".join(SYNC_CALLS)], window=True)
    counts = {c: 0 for c in SYNC_CALLS}
    with open(log) as f:
        for line in f:
            call = line.split("(", 1)[0]
            if call in counts:
                counts[call] += 1
    os.remove(log)
    shutil.rmtree(folder, ignore_errors=True)
    return {"seed": seed, "script": script, "refs": refs, "duration": starts[-1], "counts": counts}


def one_kill(game, case, name, index, rng_seed):
    rng = random.Random(rng_seed)
    folder = "%s.kill-%d" % (case["seed"], index)
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(case["seed"], folder)
    try:
        if rng.random() < 0.5:
            how = "after %.1f ms" % 0
            delay = rng.uniform(0, case["duration"] * 1.1)
            how = "after %.1f ms" % (delay * 1000)
            killed, _, _ = game.run(folder, case["script"], kill_after=delay, window=True)
        else:
            calls = [c for c, n in case["counts"].items() if n > 0]
            call = rng.choice(calls)
            nth = rng.randint(1, case["counts"][call])
            how = "at %s #%d" % (call, nth)
            killed, _, _ = game.run(folder, case["script"], prefix=[
                "strace", "-qq", "-o", "/dev/null", "-e", "trace=" + call,
                "--inject=%s:signal=KILL:when=%d" % (call, nth)], window=True)
        shown, leftovers = game.shown(folder)
        bad = []
        if shown not in case["refs"]:
            bad.append("the restarted game shows a half-done state")
        if leftovers:
            bad.append("left behind: " + ", ".join(leftovers))
        return name, how, killed, bad
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary", default="build/tapvault")
    ap.add_argument("--kills", type=int, default=600, help="kills in all, spread over the operations")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    ap.add_argument("--only", help="one operation: " + ", ".join(OPERATIONS))
    ap.add_argument("--display", help="run the operations in the real window on this X display (\":N\")")
    args = ap.parse_args()
    if not shutil.which("strace"):
        sys.exit("strace is needed (bash scripts/install-deps.sh --with-tests)")
    game = Game(args.binary, args.display)
    names = [args.only] if args.only else list(OPERATIONS)
    work = tempfile.mkdtemp(prefix="tapvault-soak-")
    rng = random.Random(args.seed)
    totals = {n: [0, 0, 0] for n in names}  # kills, killed mid-run, bad states
    try:
        cases = {n: prepare(game, work, n) for n in names}
        jobs = [(names[i % len(names)], i, rng.randrange(1 << 30)) for i in range(args.kills)]
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            for name, how, killed, bad in pool.map(lambda j: one_kill(game, cases[j[0]], *j), jobs):
                t = totals[name]
                t[0] += 1
                t[1] += killed
                if bad:
                    t[2] += 1
                    print("BAD  %-18s killed %s: %s" % (name, how, "; ".join(bad)), flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%-18s %7s %9s %9s" % ("operation", "kills", "mid-run", "bad"))
    for n in names:
        print("%-18s %7d %9d %9d" % (n, *totals[n]))
    bad = sum(t[2] for t in totals.values())
    print("%d kills, %d bad states" % (sum(t[0] for t in totals.values()), bad))
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
