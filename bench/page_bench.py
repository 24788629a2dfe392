#!/usr/bin/env python3
"""divsweep in its page against the divisor scan written plainly, in the
same page host, and the time to each page's first prompt.

    page_bench.py SITE BENCH_SITE

SITE is the site as it is built; BENCH_SITE holds the reference's page
(divsweep_reference: one remainder for every candidate from 2 to n - 1,
built for the page as divsweep is). Both are served from one plain static
server and run in one headless chromium, driven as the site's tests drive
it (tests/web/page_client.py). A side's time runs from the Enter that sends
2147483647 to the moment the page has the answer: divsweep then waits for
the closing Enter, the reference ends. The two run in alternating pairs;
the verdict is the median of the pairs' ratios, so that a machine whose load
comes and goes slows both sides of a pair alike. The floor is 20 times;
below it the benchmark ends with status 1.

The first prompt's time is the page's own clock (performance.now(), from
the start of its navigation) when the program's first output arrives, the
median of 9 visits to each page after the first (the first installs the
service worker, whose headers the page needs, and reloads). Its floor is
100 ms.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import page_client  # noqa: E402

NUMBER = "2147483647"
ANSWER = b"2147483647 est premier"
PAIRS = 5
SCAN_FLOOR = 20.0
VISITS = 9
PROMPT_FLOOR_MS = 100.0
STATE = page_client.STATE


def open_page(client, origin, program):
    client.open(f"{origin}/{program}.html")
    client.wait_for(f"self.crossOriginIsolated && {STATE} === 'waiting'", 60)


def timed_answer(client, origin, program):
    """Seconds from the Enter that sends the number to the answer."""
    open_page(client, origin, program)
    client.evaluate("document.getElementById('entry').focus()")
    client.type_text(NUMBER)
    started = time.monotonic()
    client.press_enter()
    # The state turns 'running' as the line is delivered, then 'waiting'
    # (divsweep's closing pause) or 'ended' (the reference) once answered.
    client.wait_for(f"{STATE} === 'running' || document.getElementById('entry').value === ''",
                    10, every=0.001)
    client.wait_for(f"{STATE} === 'waiting' || {STATE} === 'ended'", 600, every=0.001)
    taken = time.monotonic() - started
    out = bytes(client.evaluate("page_channels[1]"))
    if ANSWER not in out:
        raise RuntimeError(f"{program} answered {out!r}")
    return taken


def first_prompt_ms(client, origin, program):
    open_page(client, origin, program)
    return client.evaluate("page_first_output_ms")


def main():
    site, bench_site = sys.argv[1:3]
    work = tempfile.TemporaryDirectory(prefix="page-bench-")
    served = os.path.join(work.name, "site")
    shutil.copytree(site, served)
    for name in os.listdir(bench_site):
        shutil.copy(os.path.join(bench_site, name), served)
    # The reference's page joins the site's release, so that the service
    # worker isolates it as it does the site's own pages.
    sources = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    subprocess.run([sys.executable, os.path.join(sources, "tools", "wasm-site-offline"),
                    os.path.join(sources, "web", "service-worker.js"),
                    os.path.join(served, "service-worker.js"),
                    *(os.path.join(served, name) for name in sorted(os.listdir(served))
                      if name != "service-worker.js")], check=True)
    server = page_client.static_server(served)
    client = page_client.browser()
    status = 0
    try:
        # The first visit installs the service worker and reloads.
        open_page(client, server.origin, "divsweep")
        ratios, scans, plains = [], [], []
        for pair in range(PAIRS):
            scan = timed_answer(client, server.origin, "divsweep")
            plain = timed_answer(client, server.origin, "divsweep_reference")
            scans.append(scan)
            plains.append(plain)
            ratios.append(plain / scan)
            print(f"pair {pair + 1}: divsweep {scan:.3f} s, plain loop {plain:.3f} s, "
                  f"{plain / scan:.1f} times")
        ratio = statistics.median(ratios)
        print(f"divsweep's scan of {NUMBER} in the page: {statistics.median(scans):.3f} s; "
              f"the plain remainder loop: {statistics.median(plains):.3f} s; "
              f"{ratio:.1f} times as fast (floor {SCAN_FLOOR:.0f})")
        if ratio < SCAN_FLOOR:
            print("FAIL: below the floor")
            status = 1
        for program in ("quadrel", "guesswell", "divsweep", "pairdown"):
            times = [first_prompt_ms(client, server.origin, program) for _ in range(VISITS)]
            median = statistics.median(times)
            print(f"{program}: first prompt {median:.0f} ms after the navigation starts "
                  f"(from {min(times):.0f} to {max(times):.0f} ms; floor {PROMPT_FLOOR_MS:.0f})")
            if median > PROMPT_FLOOR_MS:
                print("FAIL: above the floor")
                status = 1
    finally:
        client.close()
        server.close()
        work.cleanup()
    return status


if __name__ == "__main__":
    sys.exit(main())
