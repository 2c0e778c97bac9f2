#!/usr/bin/python3
"""Plots a `tapvault sim --csv` run: balance and income on a log scale over game time,
with a mark for every purchase, a line at every prestige and time away shaded.

    tools/plot_sim.py RUN.csv [MORE.csv ...] -o plot.png [--title TEXT]

Several runs go into one figure, one panel each (a before and after, say).
Needs matplotlib (Debian: python3-matplotlib, `scripts/install-deps.sh --with-tools`), hence
the system Python.
"""
import argparse
import csv
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def read_run(path):
    rows = []
    with open(path, newline="") as f:
        for r in csv.DictReader(f):
            rows.append(r)
    if not rows:
        raise SystemExit(f"{path}: no rows")
    return rows


def positive(v):
    v = float(v)
    return v if v > 0 else float("nan")


def plot_run(ax, rows, label):
    hours = [float(r["seconds"]) / 3600 for r in rows]
    ax.plot(hours, [positive(r["balance"]) for r in rows], color="#c9a227", lw=1.2, label="balance")
    income = [positive(float(r["tapped_per_s"]) + float(r["idle_per_s"])) for r in rows]
    ax.plot(hours, income, color="#2b6cb0", lw=1.2, label="income (coins/s)")
    ax.plot(hours, [positive(r["idle_per_s"]) for r in rows], color="#2f855a", lw=1, ls="--",
            label="idle income (coins/s)")
    ax.set_yscale("log")
    buys = [(h, r) for h, r in zip(hours, rows) if r["event"] not in ("", "start", "end", "away", "return",
                                                                        "prestige")]
    # Purchases sit on the income line they raised.
    ax.plot([h for h, _ in buys], [positive(float(r["tapped_per_s"]) + float(r["idle_per_s"])) for _, r in buys],
            "|", color="#444", ms=7, label="purchase")
    start = None
    for h, r in zip(hours, rows):
        if r["event"] == "away":
            start = h
        elif r["event"] == "return" and start is not None:
            ax.axvspan(start, h, color="#999", alpha=0.2, lw=0)
            start = None
        elif r["event"] == "prestige":
            ax.axvline(h, color="#b83280", lw=1.5)
            ax.text(h, ax.get_ylim()[1], f" level {r['amount']}", color="#b83280", va="top", fontsize=8)
    ax.set_title(label, fontsize=10)
    ax.set_xlabel("game time (hours)")
    ax.grid(True, which="major", alpha=0.3)
    ax.legend(fontsize=7, loc="lower right")


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("runs", nargs="+")
    ap.add_argument("-o", "--output", required=True)
    ap.add_argument("--title", default="")
    a = ap.parse_args(argv)
    fig, axes = plt.subplots(len(a.runs), 1, figsize=(9, 3.2 * len(a.runs)), squeeze=False)
    for ax, path in zip(axes[:, 0], a.runs):
        plot_run(ax, read_run(path), path.rsplit("/", 1)[-1])
    if a.title:
        fig.suptitle(a.title)
    fig.tight_layout()
    fig.savefig(a.output, dpi=110)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
