#!/usr/bin/env python3
"""Runs the stored-data, import/export, recording-road and signal-window zoom
benchmarks a few times each and prints every figure as median (min-max) over
the runs.

Each benchmark measures its own baseline in the same run, so the ratios
stay comparable on a loaded machine.

    bench/figures.py BUILD_DIR [BUILD_DIR ...] [--runs 3] [--cpus 5,6] [--only NAME,...]

With several build trees (an older one beside the new), their runs take
turns, and each figure is printed for each tree.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys


def run(cmd, cpus):
    if cpus:
        cmd = ["taskset", "-c", cpus] + cmd
    out = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if out.returncode != 0:
        sys.stderr.write(out.stdout)
        raise SystemExit(f"{' '.join(cmd)} failed ({out.returncode})")
    return out.stdout


def rate(text, label, unit="rows/s"):
    m = re.search(re.escape(label) + r"\s*:?\s+([0-9.]+)\s+" + re.escape(unit), text)
    if not m:
        raise SystemExit(f"no '{label}' figure in:\n{text}")
    return float(m.group(1))


def number_after(text, label):
    m = re.search(re.escape(label) + r"\s*([0-9.]+)", text)
    if not m:
        raise SystemExit(f"no '{label}' figure in:\n{text}")
    return float(m.group(1))


def text_import(b, cpus):
    # Five rounds in which the plain loop and the road take turns; a build
    # whose benchmark has no rounds prints one round and no median line.
    t = run([f"{b}/bench/text_import_bench", "1000000", "1000000", "5"], cpus)
    median = lambda what: re.search(re.escape(what) + r"\s+median ratio to fgets \+ strtod ([0-9.]+)", t)
    road, layer = median("whole road"), median("text layer")
    if road and layer:
        figures = {"import whole road / fgets+strtod": float(road.group(1)),
                   "import text layer / fgets+strtod": float(layer.group(1)),
                   "import whole road, rows/s": rate(t, "whole road, median:")}
        rounds = re.findall(r"^round \d+: rows/s over those of fgets \+ strtod: whole road ([0-9.]+)", t, re.M)
        if rounds:
            figures["import whole road / fgets+strtod, lowest round"] = min(float(r) for r in rounds)
        checks = re.findall(r"^value check alone:\s+([0-9.]+) ns per row", t, re.M)
        if checks:
            figures["import value check alone, ns per row"] = statistics.median(float(c) for c in checks)
        return figures
    base = rate(t, "fgets + strtod:")
    return {"import whole road / fgets+strtod": rate(t, "whole road:") / base,
            "import text layer / fgets+strtod": rate(t, "text layer:") / base,
            "import whole road, rows/s": rate(t, "whole road:")}


def text_export(b, cpus):
    figures = {}
    for records, signals in ((1000000, 3), (10000000, 3), (1000000, 16), (10000000, 16)):
        t = run([f"{b}/bench/text_export_bench", str(records), str(signals)], cpus)
        name = f"export {signals} signals {records // 1000000} M"
        plain = rate(t, "plain fprintf")
        every = re.search(r"^(export[^\n]*?every[^\n]*?)\s+([0-9.]+) rows/s", t, re.M)
        if not every:
            raise SystemExit(f"no every-record export line in:\n{t}")
        figures[name + " / fprintf"] = float(every.group(2)) / plain
        figures[name + ", rows/s"] = float(every.group(2))
    return figures


def search(b, cpus):
    # An older build lacks the whole-file search and the buffered read: its
    # figures are left out rather than failing the run.
    t = run([f"{b}/bench/search_bench"], cpus)
    figures = {}
    for key, label in (("whole-file search, s", "forward analogue value, whole file, no hit"),
                       ("forward bit pattern, s", "forward bit pattern, hit at the end"),
                       ("backward analogue, s", "backward analogue value, hit near the end")):
        m = re.search(re.escape(label) + r".*?in ([0-9.]+) s", t)
        if m:
            figures[key] = float(m.group(1))
    figures["replay, records/s"] = rate(t, "sequential replay", "records/s")
    if "replay / buffered read:" in t:
        figures["replay / buffered read"] = number_after(t, "replay / buffered read:")
    if "replay under a walk's hold / buffered read:" in t:
        figures["replay held / buffered read"] = number_after(t, "replay under a walk's hold / buffered read:")
    m = re.search(r"^ns per record: replay ([0-9.]+), under a walk's hold ([0-9.]+), buffered read ([0-9.]+), "
                  r"the plain step's locks ([0-9.]+)", t, re.M)
    if m:
        for i, what in enumerate(("replay", "replay held", "buffered read", "plain step's locks"), 1):
            figures[f"{what}, ns per record"] = float(m.group(i))
    return figures


def signal_statistics(b, cpus):
    # The statistics of one bit over the whole 10-million-record file, as
    # search_bench walks it beside the searches; an older build lacks it.
    t = run([f"{b}/bench/search_bench"], cpus)
    m = re.search(r"statistics of one bit, whole file\s+([0-9.]+) records/s .*?in ([0-9.]+) s", t)
    return {"statistics of one bit, whole file, s": float(m.group(2)),
            "statistics of one bit, records/s": float(m.group(1))} if m else {}


def analysis_roads(b, cpus):
    # The statistics of one bit and a whole-file bit-pattern search without a
    # hit through the program's own roads (the statistics dialog, the
    # bit-pattern dialog's search) over a maximised window of the
    # 10-million-record file at 10 s per pixel: wall and processor seconds.
    t = run([f"{b}/bench/analysis_road_bench", "1"], cpus)
    figures = {}
    for key, label in (("statistics by the dialog", "statistics of one bit by the dialog, whole file"),
                       ("bit pattern by the dialog", "bit pattern by the dialog's search, whole file, no hit")):
        m = re.search(re.escape(label) + r": median ([0-9.]+) s .*?processor median ([0-9.]+) s", t)
        if not m:
            raise SystemExit(f"no '{label}' figure in:\n{t}")
        figures[f"{key}, s"] = float(m.group(1))
        figures[f"{key}, processor s"] = float(m.group(2))
    return figures


def writer(b, cpus):
    t = run([f"{b}/bench/signal_file_bench"], cpus)
    return {"writer speed / pwrite": 1.0 / number_after(t, "writer / pwrite time ratio:")}


def road(b, cpus):
    t = run([f"{b}/bench/road_bench"], cpus)
    part = t[t.index("1 ms interval"):]
    part = part[:part.index("2 ms interval")] if "2 ms interval" in part else part
    lost = re.search(r"produced - recorded = (-?\d+)", part)
    return {"road 16x1 ms, scans/s": float(re.search(r"([0-9.]+) scans/s", part).group(1)),
            "road 16x1 ms, % of a core": float(re.search(r"([0-9.]+)% of a core", part).group(1)),
            "road 16x1 ms, produced - recorded": float(lost.group(1)) if lost else float("nan")}


def queue(b, cpus):
    t = run([f"{b}/bench/runtime_queue_bench"], cpus)
    figures = {}
    for line in t.splitlines():
        m = re.match(r"(.*?)\s+[0-9.]+ ns .*ratio baseline/runtime ([0-9.]+)", line)
        if m:
            figures["queue " + m.group(1).strip()] = float(m.group(2))
    return figures


def zoom(b, cpus):
    # The zoom steps into the 10-million-record file from the scale it opens
    # at, in a maximised window (1,360 px, 43 rows), and the full redraw at
    # that scale: wall and GUI-thread processor ms, the most reads of a step.
    t = run([f"{b}/bench/signal_window_draw_bench", "zoom"], cpus)
    figures = {}
    for key, label in (("full redraw at the fit", "full redraw at the fitted scale"),
                       ("zoom step >= 2 s/px", "zoom step at 2 s per pixel and coarser"),
                       ("zoom step < 2 s/px", "zoom step finer than 2 s per pixel")):
        m = re.search(re.escape(label) + r": \d+ steps, median ([0-9.]+) ms, slowest ([0-9.]+) ms, "
                      r"processor median ([0-9.]+) ms, most ([0-9.]+) ms, most reads ([0-9]+) \(([0-9.]+) MB\)", t)
        if not m:
            raise SystemExit(f"no '{label}' figure in:\n{t}")
        figures[f"{key}, median ms"] = float(m.group(1))
        figures[f"{key}, slowest ms"] = float(m.group(2))
        figures[f"{key}, processor ms (most)"] = float(m.group(4))
        figures[f"{key}, reads (most)"] = float(m.group(5))
    return figures


BENCHES = {"import": text_import, "export": text_export, "search": search,
           "signal_statistics": signal_statistics, "analysis_roads": analysis_roads, "writer": writer, "road": road, "queue": queue,
           "zoom": zoom}


def main():
    p = argparse.ArgumentParser()
    p.add_argument("build", nargs="+")
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--cpus", default="")
    p.add_argument("--only", default=",".join(BENCHES))
    a = p.parse_args()
    for name in a.only.split(","):
        runs = {b: [] for b in a.build}
        loads = []
        for _ in range(a.runs):
            for b in a.build:
                runs[b].append(BENCHES[name](b, a.cpus))
                loads.append(os.getloadavg()[0])
        load = f"load {min(loads):.1f}-{max(loads):.1f}"
        for key in runs[a.build[0]][0]:
            cells = []
            for b in a.build:
                values = [r[key] for r in runs[b] if key in r]
                cells.append(f"{statistics.median(values):12.3f} ({min(values):.3f}-{max(values):.3f})"
                             if values else f"{'-':>12s}")
            print(f"{key:40s} " + "  ".join(cells) + f"  {load}", flush=True)


if __name__ == "__main__":
    main()
