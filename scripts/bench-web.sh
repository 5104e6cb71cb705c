#!/usr/bin/env bash
# Figures of Tessaly's page against the native converter: each large file
# (default the 10 MB and the 100 MB files of tools/gen_large_ase.py) picked
# with the page's file button in headless Chromium (tests/web/page_driver.mjs)
# until its model is drawn, against `tessaly-convert` on the same file. Prints
# per size the best and median wall time of each, the page's phases (reading
# the file, converting in the WebAssembly, three.js loading and drawing), the
# first pick's time (the page is opened just before it, so its worker may
# still be warming up), the WebAssembly's memory, and the ratio page /
# native. No figure is asserted.
#
#   scripts/bench-web.sh [SIZE...]       sizes (default 10M 100M)
#   REPEAT=N scripts/bench-web.sh        rounds (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
cmake --preset release >/dev/null
cmake --build build --target tessaly-convert >/dev/null
scripts/build-web.sh >/dev/null

sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10M 100M)
work=out/bench-web
mkdir -p "$work"
files=()
for size in "${sizes[@]}"; do
  large=out/large-$size.ase
  [ -f "$large" ] || python3 tools/gen_large_ase.py "$size" "$large"
  files+=("$large")
done

python3 - "$work" "${REPEAT:-3}" "${files[@]}" <<'PY'
import json, os, statistics, subprocess, sys, time

work, rounds, files = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
page = os.path.abspath("out/tessaly-web/index.html")

def native(path):
    start = time.perf_counter()
    child = subprocess.Popen(["build/bin/tessaly-convert", "-o", f"{work}/native.glb", path],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    if status != 0:
        sys.exit(f"bench-web: tessaly-convert {path} failed ({status})")
    return time.perf_counter() - start, usage.ru_maxrss / 1024

def in_page(path):
    """One browser, the file picked `rounds` times: per pick the page's
    times (ms from the pick to the model drawn, and its phases)."""
    out = os.path.join(work, "page")
    os.makedirs(out, exist_ok=True)
    plan = {"hash": "#no-spin",
            "steps": [{"label": f"pick-{i}", "upload": [os.path.abspath(path)]} for i in range(rounds)]}
    with open(os.path.join(out, "plan.json"), "w") as fh:
        json.dump(plan, fh)
    subprocess.run(["node", "tests/web/page_driver.mjs", "--page", page, "--plan",
                    os.path.join(out, "plan.json"), "--out", out], check=True)
    with open(os.path.join(out, "report.json")) as fh:
        report = json.load(fh)
    if report["problems"]:
        sys.exit("bench-web: the page reported: " + "; ".join(report["problems"]))
    picks = []
    for step in report["steps"]:
        s = step["state"]
        t = s["times"]
        if s["error"] or not s["glbBytes"]:
            sys.exit(f"bench-web: {path}: {s['error'] or 'no model'}")
        picks.append({"total": t["shown"] - s["dropStarted"], "read": t["reading"],
                      "wasm": t["wasm"], "convert": t["convert"] - t["start"] - t["reading"],
                      "draw": t["shown"] - t["convert"], "memory": t["memoryBytes"] / 2**20})
    return picks

print(f"{rounds} rounds; wall time best / median")
for path in files:
    mib = os.path.getsize(path) / 2**20
    natives = [native(path) for _ in range(rounds)]
    picks = in_page(path)
    nt = [n[0] * 1000 for n in natives]
    pt = [p["total"] for p in picks]
    best = min(picks, key=lambda p: p["total"])
    print(f"{path}: {mib:.0f} MiB")
    print(f"  tessaly-convert        {min(nt):7.0f} / {statistics.median(nt):7.0f} ms   "
          f"peak {max(n[1] for n in natives):5.0f} MiB")
    print(f"  page, pick to drawn    {min(pt):7.0f} / {statistics.median(pt):7.0f} ms   "
          f"WebAssembly memory {max(p['memory'] for p in picks):5.0f} MiB = "
          f"{max(p['memory'] for p in picks) / mib:.2f} x file")
    print(f"    best pick: reading {best['read']:.0f} ms, converting {best['convert']:.0f} ms "
          f"(in the WebAssembly {best['wasm']:.0f} ms), three.js loading and drawing {best['draw']:.0f} ms")
    print(f"    first pick {pt[0]:.0f} ms")
    print(f"  page / native          {min(pt) / min(nt):5.2f} x best, "
          f"{statistics.median(pt) / statistics.median(nt):5.2f} x median")
PY
