#!/usr/bin/env python3
"""A program's page against the native program, row by row (rows.py): the
same typed lines, the page in headless chromium from a plain static
server, the native program with the lines as its standard input from a
file, and again at a pseudo-terminal, typed line by line when it waits
(terminal.py). Standard output must be the same bytes and the exit status
the same number; of a report on standard error, its lines with their
addresses set aside, up to the frame line of the program's main routine
(what lies outward from there is the C library's start, which differs),
and its final empty line. The page's screen must show the lines that the
terminal shows, what was typed among them, up to that same frame line
(for the rows whose lines a terminal takes: a line of the page may be
longer).

guesswell draws its secret at each start: a native run is taken as the
page's equal once it has drawn the same secret, which shows in what it
writes; until then it runs again.

    page_rows.py [--browser chromium|firefox] [--language fr-FR] [--rows NAME]
                 [--without-isolation | --insecure-origin] SITE NATIVE_PROGRAM PROGRAM

The rows are the program's own, or those of rows.py's table NAME.

With --language, the browser's language is that one (its decimal separator
is quadrel's) and the native program runs in the matching locale, made for
the run with localedef in a temporary folder.

With --without-isolation, the server does not serve the page's service
worker, so the page cannot be isolated and must run in its fallback, the
module suspended while it waits for a line. With --insecure-origin, the
site is reached over plain HTTP by a name of this machine that is not
its own address, as a school's server is: the origin is not secure, the
browser gives it neither a service worker nor shared memory, and the page
runs in its fallback too.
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
import terminal  # noqa: E402
from rows import ROWS  # noqa: E402

ADDRESS = re.compile(r"\$[0-9A-F]{16}")
MAIN_FRAME = re.compile(r"\$[0-9A-F]{16}  main, ")
# Far more runs than it takes, at one secret in 100, to draw a given one.
MOST_DRAWS = 3000


def lines_shape(lines):
    """Lines that the page must give as the native program gives them:
    addresses set aside, up to the frame line of main."""
    kept = []
    for line in lines:
        kept.append(ADDRESS.sub("$address", line))
        if MAIN_FRAME.search(line):
            break
    return kept


def report_shape(err):
    """The lines of a report, and whether it ends with an empty line."""
    if not err:
        return []
    ended = err.endswith(b"\r\n\r\n")
    return lines_shape(err.decode("latin-1").split("\r\n")) + \
        ["(ends with an empty line)" if ended else "(no empty line at its end)"]


def page_screen(text):
    """The page's screen as lines: each of its line ends starts a line."""
    return lines_shape(terminal.screen_lines(text.replace("\n", "\r\n")))


def terminal_screen(shown):
    return lines_shape(terminal.screen_lines(shown.decode("latin-1")))


def is_begun(partial, whole):
    """Whether the complete lines of a screen being shown (all but its
    last) begin the screen `whole`."""
    return partial[:-1] == whole[:len(partial) - 1]


def first_alike(run, alike, draws):
    """The first of at most `draws` runs that is `alike`, else the last."""
    for _ in range(draws):
        result = run()
        if alike(result):
            break
    return result


def native_run(program, typed, environment):
    with tempfile.TemporaryFile() as standard_input:
        standard_input.write(typed)
        standard_input.seek(0)
        run = subprocess.run([program], stdin=standard_input, capture_output=True, timeout=120,
                             env=environment)
    return run.stdout, run.stderr, run.returncode


def native_environment(language, folder):
    """The environment of the native runs: the C locale, or the locale of
    the browser's language, made in `folder`."""
    environment = {key: value for key, value in os.environ.items()
                   if not key.startswith("LC_") and key not in ("LANG", "LANGUAGE")}
    if language is None:
        environment["LC_ALL"] = "C"
        return environment
    name = language.replace("-", "_")
    made = subprocess.run(["localedef", "-i", name, "-f", "UTF-8",
                           os.path.join(folder, name + ".UTF-8")], capture_output=True)
    if not os.path.isdir(os.path.join(folder, name + ".UTF-8")):
        sys.exit(f"localedef could not make {name}.UTF-8: {made.stderr.decode()}")
    environment["LOCPATH"] = folder
    environment["LC_ALL"] = name + ".UTF-8"
    return environment


def main():
    parser = page_client.arguments_with_browser()
    parser.add_argument("--language")
    parser.add_argument("--rows")
    parser.add_argument("--without-isolation", action="store_true")
    parser.add_argument("--insecure-origin", action="store_true")
    parser.add_argument("site")
    parser.add_argument("native")
    parser.add_argument("program")
    arguments = parser.parse_args()
    site, native, program = arguments.site, arguments.native, arguments.program
    rows = ROWS[arguments.rows or program]
    locales = tempfile.TemporaryDirectory(prefix="page-rows-")
    environment = native_environment(arguments.language, locales.name)
    isolated = not (arguments.without_isolation or arguments.insecure_origin)
    draws = MOST_DRAWS if program == "guesswell" else 1
    server = page_client.static_server(
        site, refused=("service-worker.js",) if arguments.without_isolation else ())
    school = ("ecole.test",) if arguments.insecure_origin else ()
    origin = f"http://{school[0]}:{server.port}" if school else server.origin
    client = page_client.browser(arguments.language, names_of_this_machine=school,
                                 engine=arguments.browser)
    failures = 0
    try:
        for typed in rows:
            started = time.monotonic()
            out, err, status, screen = page_client.run_page(client, origin, program,
                                                         typed, isolated=isolated)
            taken = time.monotonic() - started
            screen = page_screen(screen)
            native_out, native_err, native_status = first_alike(
                lambda: native_run(native, typed, environment),
                lambda run: run[0] == out, draws)
            # At a terminal, a run that has shown a line the page did not
            # (another secret) is cut short.
            astray = None if draws == 1 else lambda shown: not is_begun(terminal_screen(shown), screen)
            problems = []
            if max(map(len, typed.split(b"\n"))) < terminal.LONGEST_LINE:
                shown, terminal_status = first_alike(
                    lambda: terminal.terminal_run(native, typed, environment, astray) or (b"", None),
                    lambda run: terminal_screen(run[0]) == screen, draws)
                native_screen = terminal_screen(shown)
                if screen != native_screen:
                    problems.append(f"screen {screen}, at a terminal {native_screen}")
                if terminal_status != native_status:
                    problems.append(f"exit status {terminal_status} at a terminal, "
                                    f"{native_status} from a file")
            if school and client.evaluate("isSecureContext"):
                problems.append(f"{origin} is a secure origin: not the case these rows are for")
            if out != native_out:
                problems.append(f"standard output {out!r}, natively {native_out!r}")
            if status != native_status:
                problems.append(f"exit status {status}, natively {native_status}")
            if report_shape(err) != report_shape(native_err):
                problems.append(f"report {report_shape(err)}, natively {report_shape(native_err)}")
            shown = repr(typed) if len(typed) <= 60 else f"{typed[:48]!r}... ({len(typed)} bytes)"
            failures += page_client.verdict(f"{shown} ({taken:.2f} s)", problems)
    finally:
        client.close()
        server.close()
        locales.cleanup()
    print(f"{program}: {len(rows) - failures} of {len(rows)} rows as natively")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
