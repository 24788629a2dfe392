#!/usr/bin/env python3
"""A unit test module built for the page, run in the page's own host in
headless chromium: the runner page (unit_runner.html) starts a Web Worker
with web/host.js and the tests' additions to it (unit_host.js), from a
plain static server. The module's standard output and error are passed on
as they came, and its exit status is this script's.

    unit_tests.py HOST_JS MODULE [ARGUMENT...]

The arguments are the module's own (a GoogleTest filter, for instance).
"""
import base64
import os
import shutil
import sys
import tempfile
import time
import urllib.parse

# The test writes nothing beside its sources.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_client  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
# A channel's bytes in base64, a piece at a time: a test module writes more
# than one call takes as its arguments.
BYTES = ("(() => { let text = ''; const all = unit_channels[CHANNEL];"
         " for (let at = 0; at < all.length; at += 8192)"
         " text += String.fromCharCode(...all.slice(at, at + 8192)); return btoa(text); })()")


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    host_js, module, arguments = sys.argv[1], sys.argv[2], sys.argv[3:]
    folder = tempfile.TemporaryDirectory(prefix="unit-tests-")
    # The host loads the input buffer's layout, beside it.
    layout = os.path.join(os.path.dirname(host_js), "input_buffer.js")
    for source in (host_js, layout, module, *(os.path.join(HERE, name) for name in
                                      ("unit_host.js", "unit_worker.js", "unit_runner.html"))):
        shutil.copy(source, folder.name)
    server = page_client.static_server(folder.name)
    client = page_client.browser()
    try:
        query = "&".join([f"module={os.path.basename(module)}"] +
                         [f"arg={urllib.parse.quote(a)}" for a in arguments])
        client.open(f"{server.origin}/unit_runner.html?{query}")
        started = time.monotonic()
        client.wait_for("typeof unit_status !== 'undefined' && "
                        "(unit_status !== null || unit_failure !== null)", 600, every=0.05)
        failure = client.evaluate("unit_failure")
        out, err = (base64.b64decode(client.evaluate(BYTES.replace("CHANNEL", c))) for c in "12")
        status = client.evaluate("unit_status")
    finally:
        client.close()
        server.close()
        folder.cleanup()
    sys.stdout.buffer.write(out)
    sys.stdout.flush()
    sys.stderr.buffer.write(err)
    if failure is not None:
        print(f"the module could not run: {failure}", file=sys.stderr)
        return 1
    print(f"exit status {status} after {time.monotonic() - started:.1f} s in the page")
    return status


if __name__ == "__main__":
    sys.exit(main())
