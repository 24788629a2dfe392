#!/usr/bin/env python3
"""The site kept by the browser, as a class uses it: served from a folder
of its own on a host that serves other pages too.

- After one visit of one page, with the server gone, every page opens and
  runs a dialogue (isolated, from the service worker's files), the index
  and the licence open, and the folder's own address gives the index.
- The site can be installed: the manifest has no errors, and the browser
  finds nothing that prevents the install (Chromium).
- The service worker handles the files of its own release alone: not a
  page of the host outside the site's folder, not a page that is not the
  site's inside it (which it must not isolate), not a request to another
  origin.
- A new release replaces the one kept, whole: with the server gone after
  the new release's visit, the pages run the new release's scripts, and
  the browser keeps the files of one release only.
- With the site's files removed from the host, the next visit of a page
  in its folder unregisters the service worker and drops what it kept.

    page_offline.py SITE SOURCES

SOURCES is the project's tree, whose tools make the new release's pages
and service worker (tools/wasm-site-page, tools/wasm-site-offline).
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_client  # noqa: E402

STATE = page_client.STATE
FOLDER = "exercices"
# A dialogue of each program whose output does not depend on the secret's
# draw, and what its output starts with.
DIALOGUES = {
    "pairdown": (b"12\n18\n\n", b"a = b = PGCD = 6\r\n"),
    "quadrel": (b"1\n-3\n2\n\n", b"a = b = c = "),
    "divsweep": (b"7\n\n", b"saisir n = 7 est premier"),
    "guesswell": ("".join(f"{k}\n" for k in range(1, 101)).encode(), b"saisie = "),
}
KEPT = ("caches.keys().then((names) => names.filter("
        "(name) => name.startsWith('arithmetic-exercises ')))")
REGISTRATIONS = "navigator.serviceWorker.getRegistrations().then((all) => all.length)"
# A page of the host's that is not the site's: no script, no policy.
OTHER_PAGE = "<!DOCTYPE html><html><head><title>autre</title></head><body>autre</body></html>"


def a_host(folder):
    """The host's folder: the site in a folder of its own, a page of the
    host's beside it and one in it."""
    root = os.path.join(folder, "host")
    shutil.copytree(SITE, os.path.join(root, FOLDER))
    for name in ("autre.html", os.path.join(FOLDER, "autre.html")):
        with open(os.path.join(root, name), "w") as file:
            file.write(OTHER_PAGE)
    return root


def dialogue_problems(client, origin, program):
    typed, begins = DIALOGUES[program]
    out, _, status, _ = page_client.run_page(client, f"{origin}/{FOLDER}", program, typed,
                                             seconds=20)
    if status != 0 or not out.startswith(begins):
        return [f"{program} wrote {out[:80]!r} and ended with {status}"]
    return []


def opens(client, url, marker):
    """The page at `url` opens and shows `marker`."""
    client.open(url)
    try:
        client.wait_for(f"document.readyState === 'complete' && document.body && "
                        f"document.body.innerText.includes({json.dumps(marker)})", 10)
        return []
    except TimeoutError:
        return [f"{url} did not open (it shows {client.evaluate('document.body.innerText')[:80]!r})"]


def wait_until(client, expression, seconds=30):
    try:
        return client.wait_for(expression, seconds, every=0.1)
    except TimeoutError:
        return None


def offline_after_one_visit(client, folder):
    root = a_host(folder)
    server = page_client.static_server(root)
    port, origin = server.port, server.origin
    site = f"{origin}/{FOLDER}"
    problems = []
    try:
        problems += dialogue_problems(client, origin, "pairdown")
        # What the service worker answers: the headers it adds tell.
        isolating = "(address) => fetch(address).then((r) => r.headers.get('cross-origin-embedder-policy'))"
        if client.evaluate(f"({isolating})('LICENSE.txt')") != "require-corp":
            problems.append("the release's LICENSE.txt is not the service worker's")
        for address in ("/autre.html", "autre.html"):
            if client.evaluate(f"({isolating})('{address}')") is not None:
                problems.append(f"the service worker answered {address}, not the site's")
        other = page_client.static_server(root, headers={"Access-Control-Allow-Origin": "*"})
        try:
            client.open(f"{site}/autre.html")
            client.wait_for("document.readyState === 'complete'")
            if not client.evaluate("navigator.serviceWorker.controller !== null"):
                problems.append("a page in the site's folder is not under its service worker")
            if client.evaluate("self.crossOriginIsolated"):
                problems.append("the service worker isolates a page that is not the site's")
            # Another origin: the same server by another address.
            elsewhere = f"http://localhost:{other.port}/autre.html"
            if client.evaluate(f"({isolating})('{elsewhere}')") is not None:
                problems.append("the service worker answered a request to another origin")
        finally:
            other.close()
        if client.browser_name == "chromium":
            problems += installable(client, site)
        kept = client.evaluate(KEPT)
        if len(kept) != 1:
            problems.append(f"the browser keeps {kept}")
    finally:
        server.close()
    # The network gone: each page from what the service worker kept.
    for program in DIALOGUES:
        try:
            problems += dialogue_problems(client, origin, program)
        except Exception as failure:
            problems.append(f"{program} offline: {type(failure).__name__}: {failure}")
    problems += opens(client, f"{site}/index.html", "Exercices d'arithmétique")
    problems += opens(client, f"{site}/", "Exercices d'arithmétique")
    problems += opens(client, f"{site}/LICENSE.txt", "MIT")
    return problems, root, port


def installable(client, site):
    client.open(f"{site}/index.html")
    client.wait_for("document.readyState === 'complete'")
    manifest = client.call("Page.getAppManifest", session=client.session)
    problems = [f"the manifest: {error}" for error in manifest.get("errors", [])]
    if not manifest.get("url", "").endswith("/manifest.webmanifest"):
        problems.append(f"the index links no manifest: {manifest}")
    for _ in range(50):
        errors = client.call("Page.getInstallabilityErrors",
                             session=client.session)["installabilityErrors"]
        if not errors:
            break
        time.sleep(0.2)
    problems += [f"not installable: {error}" for error in errors]
    return problems


def a_new_release(client, root, port):
    """The site's scripts changed, its pages and service worker made anew,
    and the visit of one page: the browser takes the new release, whole."""
    site_folder = os.path.join(root, FOLDER)
    for name in ("page.js", "worker.js", "host.js"):
        with open(os.path.join(site_folder, name), "a") as file:
            file.write("\nself.page_release_mark = 'new';\n")
    path = lambda name: os.path.join(site_folder, name)  # noqa: E731
    release_files = [path(name) for name in ("style.css", "input_buffer.js", "page.js",
                                             "worker.js", "host.js", "index.js")]
    release_files += [path(f"{p}.{kind}") for p in DIALOGUES for kind in ("wasm", "lines.json")]
    tools, web = os.path.join(SOURCES, "tools"), os.path.join(SOURCES, "web")
    for program in ("", *DIALOGUES):
        template = os.path.join(web, "program.html" if program else "index.html")
        subprocess.run([sys.executable, os.path.join(tools, "wasm-site-page"), template, program,
                        path(f"{program or 'index'}.html"), *release_files], check=True)
    others = [path(name) for name in sorted(os.listdir(site_folder))
              if name not in ("service-worker.js", "autre.html")]
    subprocess.run([sys.executable, os.path.join(tools, "wasm-site-offline"),
                    os.path.join(web, "service-worker.js"), path("service-worker.js"), *others],
                   check=True)
    with open(path("service-worker.js")) as file:
        release = file.read().split("const release = '")[1].split("'")[0]
    server = page_client.static_server(root, port=port)
    problems = []
    try:
        problems += dialogue_problems(client, server.origin, "pairdown")
        if client.evaluate("self.page_release_mark") != "new":
            problems.append("the visit after the new release ran the old page.js")
        kept = wait_until(client, f"{KEPT}.then((names) => names.length === 1 && "
                                  f"names[0].endsWith(' {release}') ? names : null)")
        if kept is None:
            problems.append(f"the browser keeps {client.evaluate(KEPT)}, not the new release "
                            f"{release} alone")
    finally:
        server.close()
    for program in ("pairdown", "quadrel"):
        problems += dialogue_problems(client, server.origin, program)
        if client.evaluate("self.page_release_mark") != "new":
            problems.append(f"offline, {program}'s page ran the old page.js")
    return problems


def removed(client, root, port):
    """The site's files deleted from the host, which still serves its own
    page in that folder."""
    site_folder = os.path.join(root, FOLDER)
    for name in os.listdir(site_folder):
        if name != "autre.html":
            os.remove(os.path.join(site_folder, name))
    server = page_client.static_server(root, port=port)
    problems = []
    try:
        gone = None
        for _ in range(5):
            client.open(f"{server.origin}/{FOLDER}/autre.html")
            client.wait_for("document.readyState === 'complete'")
            gone = wait_until(client, f"{REGISTRATIONS}.then((count) => count === 0)", 5)
            if gone:
                break
        if not gone:
            problems.append("the service worker is still registered after the site's removal")
        client.open(f"{server.origin}/{FOLDER}/autre.html")
        client.wait_for("document.readyState === 'complete'")
        if client.evaluate("navigator.serviceWorker.controller !== null"):
            problems.append("a page in the removed site's folder is still under its worker")
        if client.evaluate(KEPT):
            problems.append(f"the removed site's files are still kept: {client.evaluate(KEPT)}")
    finally:
        server.close()
    return problems


def main():
    global SITE, SOURCES
    parser = page_client.arguments_with_browser()
    parser.add_argument("site")
    parser.add_argument("sources")
    arguments = parser.parse_args()
    SITE, SOURCES = arguments.site, arguments.sources
    folder = tempfile.mkdtemp(prefix="page-offline-")
    client = page_client.browser(engine=arguments.browser)
    failures = 0
    try:
        try:
            problems, root, port = offline_after_one_visit(client, folder)
        except Exception as failure:
            problems, root = [f"{type(failure).__name__}: {failure}"], None
        failures += page_client.verdict("offline after one visit, installable, its own files "
                                        "alone", problems)
        if root:
            for name, case in (("a new release replaces the one kept", a_new_release),
                               ("the site removed, its service worker goes", removed)):
                try:
                    problems = case(client, root, port)
                except Exception as failure:
                    problems = [f"{type(failure).__name__}: {failure}"]
                failures += page_client.verdict(name, problems)
    finally:
        client.close()
        shutil.rmtree(folder, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
