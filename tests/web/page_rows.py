#!/usr/bin/env python3
"""A program's page against the native program, row by row (rows.py): the
same typed lines, the page in headless chromium from a plain static
server, the native program with the lines as its standard input from a
file. Standard output must be the same bytes and the exit status the same
number; of a report on standard error, its lines with their addresses set
aside, up to the frame line of the program's main routine (what lies
outward from there is the C library's start, which differs), and its final
empty line.

    page_rows.py SITE NATIVE_PROGRAM PROGRAM
"""
import os
import re
import subprocess
import sys
import tempfile
import time

# The test writes nothing beside its sources.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_client  # noqa: E402
from rows import ROWS  # noqa: E402

ADDRESS = re.compile(rb"\$[0-9A-F]{16}")


def report_shape(err):
    """The lines of a report that the page must give as the native program
    gives them, addresses set aside."""
    if not err:
        return []
    lines = err.split(b"\r\n")
    kept = []
    for line in lines:
        kept.append(ADDRESS.sub(b"$address", line))
        if re.search(rb"\$[0-9A-F]{16}  main, ", line):
            break
    ended = err.endswith(b"\r\n\r\n")
    return kept + [b"(ends with an empty line)" if ended else b"(no empty line at its end)"]


def native_run(program, typed):
    with tempfile.TemporaryFile() as standard_input:
        standard_input.write(typed)
        standard_input.seek(0)
        run = subprocess.run([program], stdin=standard_input, capture_output=True, timeout=120)
    return run.stdout, run.stderr, run.returncode


def main():
    site, native, program = sys.argv[1:4]
    server = page_client.static_server(site)
    client = page_client.browser()
    failures = 0
    try:
        for typed in ROWS[program]:
            started = time.monotonic()
            out, err, status, _ = page_client.run_page(client, server.origin, program, typed)
            taken = time.monotonic() - started
            native_out, native_err, native_status = native_run(native, typed)
            problems = []
            if out != native_out:
                problems.append(f"standard output {out!r}, natively {native_out!r}")
            if status != native_status:
                problems.append(f"exit status {status}, natively {native_status}")
            if report_shape(err) != report_shape(native_err):
                problems.append(f"report {report_shape(err)}, natively {report_shape(native_err)}")
            print(f"{'FAIL' if problems else 'ok  '} {typed!r} ({taken:.2f} s)")
            for problem in problems:
                print(f"     {problem}")
            failures += bool(problems)
    finally:
        client.close()
        server.close()
    print(f"{program}: {len(ROWS[program]) - failures} of {len(ROWS[program])} rows as natively")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
