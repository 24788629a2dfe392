#!/usr/bin/env python3
"""The site from hosts and browsers as schools have them, and what a user
does there before and around a program's questions:

- a returning visitor after a new release gets the new release whole,
  though the browser's cache still holds the old files for days;
- a host that labels modules application/octet-stream, one that lacks a
  module's line table, one that lacks the worker's script or the host's;
- a browser that keeps no site data, from a plain server and from one that
  sends the isolation headers itself;
- lines typed while the page is still being isolated (one of 250,000
  bytes, one with a letter that is not ASCII), lines pasted together,
  Ctrl+D with Caps Lock on;
- a server that sends the site's content security policy as a header; a
  page whose policy refuses the program's worker (Trusted Types).

    page_hosts.py [--browser chromium|firefox] SITE PAGE_TOOL TEMPLATE

PAGE_TOOL is tools/wasm-site-page, which makes the new release's pages
from the programs' TEMPLATE (web/program.html).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_client  # noqa: E402

STATE = page_client.STATE
# pairdown's dialogue for 12 and 18, and its closing pause, natively.
TWELVE_AND_EIGHTEEN = b"12\n18\n\n"
ITS_OUTPUT = b"a = b = PGCD = 6\r\n"
DAY = 86400


def output(client):
    return bytes(client.evaluate("[...page_channels[1]]"))


def ended_status(client):
    client.wait_for(f"{STATE} === 'ended'")
    return client.evaluate("document.getElementById('status').textContent")


def dated(folder, seconds_ago):
    when = time.time() - seconds_ago
    for name in os.listdir(folder):
        os.utime(os.path.join(folder, name), (when, when))


def pairdown_runs(client, origin, isolated=True):
    out, _, status, _ = page_client.run_page(client, origin, "pairdown", TWELVE_AND_EIGHTEEN,
                                             isolated=isolated)
    problems = []
    if out != ITS_OUTPUT or status != 0:
        problems.append(f"pairdown wrote {out!r} with the status {status}")
    return problems


ENGINE = "chromium"


def a_new_release(site, page_tool, template, folder):
    """The old release visited, then the new one put in its place by a
    host that dates the files with the release (as its zip does): the
    pages asked for again must run the new page, worker, host and module."""
    shutil.copytree(site, folder)
    dated(folder, 30 * DAY)
    server = page_client.static_server(folder)
    client = page_client.browser(engine=ENGINE)
    problems = []
    try:
        for program in ("quadrel", "pairdown"):
            page_client.run_page(client, server.origin, program, b"")
        # The new release: other scripts, other pages.
        for name in ("page.js", "worker.js", "host.js"):
            with open(os.path.join(folder, name), "a") as file:
                file.write("\nself.page_release_mark = 'new';\n")
        scripts = [os.path.join(folder, name)
                   for name in ("style.css", "input_buffer.js", "page.js", "worker.js", "host.js")]
        for program in ("quadrel", "pairdown"):
            subprocess.run([sys.executable, page_tool, template,
                            program, os.path.join(folder, f"{program}.html"), *scripts,
                            os.path.join(folder, f"{program}.wasm"),
                            os.path.join(folder, f"{program}.lines.json")], check=True)
        with open(os.path.join(folder, "pairdown.html")) as file:
            release = file.read().split('data-release="')[1].split('"')[0]
        dated(folder, DAY)
        del server.asked[:]
        problems += pairdown_runs(client, server.origin)
        if client.evaluate("self.page_release_mark") != "new":
            problems.append("the page ran the old page.js")
        for name in ("worker.js", "host.js", "pairdown.wasm", "pairdown.lines.json"):
            if f"/{name}?r={release}" not in server.asked:
                problems.append(f"{name} of the new release was not asked for: {server.asked}")
    finally:
        client.close()
        server.close()
    return problems


def on_a_host(site, problems_of, browser_options=None, **host):
    server = page_client.static_server(site, **host)
    client = page_client.browser(**(browser_options or {}), engine=ENGINE)
    try:
        return problems_of(client, server.origin)
    finally:
        client.close()
        server.close()


def cannot_run(missing):
    def problems_of(client, origin):
        client.open(f"{origin}/pairdown.html")
        said = ended_status(client)
        if not said.startswith("Le programme n'a pas pu tourner"):
            return [f"without {missing}, the page says {said!r}"]
        return []
    return problems_of


def reports_without_lines(client, origin):
    out, err, status, _ = page_client.run_page(client, origin, "quadrel", b"nan\n1\n1\n")
    if status != 217 or b"EInvalidOp: Invalid floating point operation" not in err:
        return [f"without its line table quadrel ended {status} with the report {err!r}"]
    return []


def typed_while_isolated(lines, closing, out, status):
    """`lines` typed as soon as the field is there, before the page has
    reloaded to be isolated (a long one pasted), then Enter at the closing
    pause if `closing`: pairdown must write `out` and end with `status`,
    the screen show the lines once, as typed, then the output. The server
    holds the service worker back (the event returned) until the page
    shows the lines typed, however long the typing takes on a loaded
    machine (keys sent while the page reloads would be lost)."""
    held = threading.Event()

    def problems_of(client, origin):
        shown = "".join(f"{line}\n" for line in lines)
        try:
            client.open(f"{origin}/pairdown.html")
            # The page's script has started (it tells so on the status): an
            # Enter before that would find no handler for the field.
            client.wait_for("document.getElementById('status') && "
                            "document.getElementById('status').dataset.told")
            if client.evaluate("self.crossOriginIsolated"):
                return ["the page was isolated at once: the service worker came early"]
            client.evaluate("document.getElementById('entry').focus()")
            for line in lines:
                if len(line) > page_client.LONGEST_TYPED:
                    client.paste(line)
                else:
                    client.type_text(line)
                client.press_enter()
            client.wait_for("document.getElementById('screen').textContent.length >= "
                            f"{len(shown)}")
        finally:
            held.set()
        if closing:
            client.wait_for(f"self.crossOriginIsolated && {STATE} === 'waiting'", 30)
            client.press_enter()
        ended_status(client)
        screen = client.evaluate("document.getElementById('screen').textContent")
        problems = []
        if output(client) != out:
            problems.append(f"pairdown wrote {output(client)!r}")
        got = int(client.evaluate("document.getElementById('status').dataset.exitStatus"))
        if got != status:
            problems.append(f"pairdown ended with {got}")
        # The lines typed, once; after them, a normal run's output and
        # its closing Enter.
        if not screen.startswith(shown):
            problems.append(f"the screen starts {screen[:60]!r}, not with the lines typed")
        elif status == 0 and screen[len(shown):] != \
                out.decode("latin-1").replace("\r\n", "\n") + "\n":
            problems.append(f"after the lines typed the screen shows {screen[len(shown):]!r}")
        return problems
    return problems_of, held


def with_the_policy(client, origin):
    """The site's policy sent as a header too: the pages, their style, the
    worker, the module, all as without it."""
    problems = pairdown_runs(client, origin)
    client.open(f"{origin}/index.html")
    client.wait_for("document.readyState === 'complete'")
    if client.evaluate("getComputedStyle(document.body).backgroundColor") != "rgb(250, 250, 250)":
        problems.append("under the policy, the index has no style")
    return problems


def worker_refused(client, origin):
    """A page under Trusted Types, which refuse a worker made from a plain
    address: the page says that the program could not run."""
    client.open(f"{origin}/pairdown.html")
    client.wait_for("document.readyState === 'complete'")
    if not client.evaluate("'trustedTypes' in self"):
        return None
    said = ended_status(client)
    if not said.startswith("Le programme n'a pas pu tourner"):
        return [f"with the worker refused, the page says {said!r}"]
    return []


def pasted_and_caps_lock(client, origin):
    problems = []
    # Two lines pasted at the first prompt: a is 12, b is 18, as at a
    # terminal; the second is sent by Enter.
    at_first_prompt = (f"{STATE} === 'waiting' && "
                       "document.getElementById('screen').textContent === 'a = '")
    client.open(f"{origin}/pairdown.html")
    client.wait_for(at_first_prompt)
    client.paste_lines("12\r\n18")
    client.wait_for(f"{STATE} === 'waiting'")
    if client.evaluate("document.getElementById('entry').value") != "18":
        problems.append("the pasted text's last line is not left in the field")
    client.press_enter()
    client.wait_for(f"{STATE} === 'waiting'")
    client.press_enter()
    ended_status(client)
    if output(client) != ITS_OUTPUT:
        problems.append(f"after pasting 12 and 18, pairdown wrote {output(client)!r}")
    # Ctrl+D read as "D": the end of input at each read, until the end.
    client.open(f"{origin}/pairdown.html")
    client.wait_for(at_first_prompt)
    for _ in range(16):
        waits = client.wait_for(f"{STATE} === 'waiting' ? 'yes' : {STATE} === 'ended' ? 'no' : ''")
        if waits == "no":
            break
        # Handled before the call returns; the program may be waiting
        # again at once (each entry reads twice at the end of input).
        client.press_control_d(key="D")
    ended_status(client)
    if output(client) != b"a = b = PGCD = 0\r\n":
        problems.append(f"Ctrl+D with Caps Lock on: pairdown wrote {output(client)!r}")
    return problems


def main():
    global ENGINE
    parser = page_client.arguments_with_browser()
    for name in ("site", "page_tool", "template"):
        parser.add_argument(name)
    arguments = parser.parse_args()
    site, page_tool, template = arguments.site, arguments.page_tool, arguments.template
    ENGINE = arguments.browser
    with open(os.path.join(os.path.dirname(template), "content-security-policy.txt")) as file:
        policy = file.read().strip()
    isolating = {"Cross-Origin-Opener-Policy": "same-origin",
                 "Cross-Origin-Embedder-Policy": "require-corp"}
    no_site_data = {"site_data_blocked": True}

    def typed(lines, closing, out, status):
        problems_of, held = typed_while_isolated(lines, closing, out, status)
        return on_a_host(site, problems_of, late={"service-worker.js": held})

    folder = tempfile.mkdtemp(prefix="page-hosts-")
    cases = [
        ("a new release for a returning visitor",
         lambda: a_new_release(site, page_tool, template, os.path.join(folder, "site"))),
        ("modules labelled application/octet-stream",
         lambda: on_a_host(site, pairdown_runs, types={".wasm": "application/octet-stream"})),
        ("no line table", lambda: on_a_host(site, reports_without_lines,
                                            refused=("quadrel.lines.json",))),
        ("no worker script", lambda: on_a_host(site, cannot_run("worker.js"),
                                               refused=("worker.js",))),
        ("no host script", lambda: on_a_host(site, cannot_run("host.js"), refused=("host.js",))),
        ("no site data, a plain server",
         lambda: on_a_host(site, lambda c, o: pairdown_runs(c, o, isolated=False), no_site_data)),
        ("no site data, a server that isolates",
         lambda: on_a_host(site, pairdown_runs, no_site_data, headers=isolating)),
        ("lines typed while the page is isolated",
         lambda: typed(["12", "18"], True, ITS_OUTPUT, 0)),
        ("a line of 250,000 bytes typed while the page is isolated",
         lambda: typed([" " * 249_998 + "12", "18"], True, ITS_OUTPUT, 0)),
        ("a line with an \u00e9 typed while the page is isolated",
         lambda: typed(["\u00e9"], False, b"a = ", 106)),
        ("the site's policy as a header",
         lambda: on_a_host(site, with_the_policy, headers={"Content-Security-Policy": policy})),
        ("the worker refused by the page's policy",
         lambda: on_a_host(site, worker_refused, headers={
             **isolating, "Content-Security-Policy": "require-trusted-types-for 'script'"})),
        ("lines pasted together, Ctrl+D with Caps Lock",
         lambda: on_a_host(site, pasted_and_caps_lock)),
    ]
    failures = 0
    try:
        for name, case in cases:
            try:
                problems = case()
            except Exception as failure:  # a page that hangs or a browser that goes
                problems = [f"{type(failure).__name__}: {failure}"]
            if problems is None:
                print(f"skipped {name}: the browser has no Trusted Types")
                continue
            failures += page_client.verdict(name, problems)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
