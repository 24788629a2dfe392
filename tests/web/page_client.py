"""Drives the site's pages in Debian's headless chromium, as a user would:
the site served by a plain static server, the program's page opened, each
line typed key by key when the program waits for one.

The browser is spoken to over the DevTools protocol through a pipe
(--remote-debugging-pipe: commands on the browser's descriptor 3, answers
on its descriptor 4, each a JSON text ended by a 0 byte).
"""
import argparse
import base64
import functools
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time


class static_server:
    """The site from a plain static server: no headers of its own, so the
    page's service worker has to add the cross-origin isolation. Like some
    hosts, it may answer the files named in `refused` with 404, answer
    those in `late` after that many seconds (or, given an event, once the
    test sets it), label files by the types in
    `types` (by extension), and send the `headers` with every answer. It
    keeps the paths it was asked for, in order, in `asked`. With a `port`,
    it serves there (the same origin as a server closed before)."""

    def __init__(self, folder, refused=(), late=None, types=None, headers=None, port=0):
        self.asked = []
        handler = functools.partial(quiet_handler, directory=folder, refused=frozenset(refused),
                                    late=late or {}, types=types or {}, headers=headers or {},
                                    asked=self.asked)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        self.port = self.server.server_address[1]
        self.origin = f"http://127.0.0.1:{self.port}"

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class quiet_handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".json": "application/json", ".webmanifest": "application/manifest+json"}

    def __init__(self, *arguments, refused=frozenset(), late=None, types=None, headers=None,
                 asked=None, **options):
        self.refused, self.late, self.headers_sent = refused, late or {}, headers or {}
        self.extensions_map = {**quiet_handler.extensions_map, **(types or {})}
        self.asked = asked if asked is not None else []
        super().__init__(*arguments, **options)

    def do_GET(self):
        self.asked.append(self.path)
        name = self.path.split("?")[0].lstrip("/")
        if name in self.late:
            held = self.late[name]
            if isinstance(held, threading.Event):
                held.wait(120)
            else:
                time.sleep(held)
        if name in self.refused:
            self.send_error(404)
            return
        super().do_GET()

    def end_headers(self):
        for header, value in self.headers_sent.items():
            self.send_header(header, value)
        super().end_headers()

    def log_message(self, *arguments):
        pass


def arguments_with_browser():
    """A test's arguments, with --browser: the engine the test drives."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--browser", choices=("chromium", "firefox"), default="chromium")
    return parser


def browser(language=None, names_of_this_machine=(), site_data_blocked=False, engine="chromium"):
    """A headless browser with one page, of the engine named: chromium or
    firefox (Firefox ESR)."""
    kind = chromium if engine == "chromium" else firefox
    return kind(language, names_of_this_machine, site_data_blocked)


# The middle of an element, brought into view: where a hand clicks it.
CENTRE = """(() => {
    const element = document.getElementById('ID');
    element.scrollIntoView({block: 'center'});
    const box = element.getBoundingClientRect();
    return [box.left + box.width / 2, box.top + box.height / 2];
})()"""


def stop(process, ask_to_close):
    """A browser asked to close, and killed if it has not within 10 s."""
    try:
        ask_to_close()
    except Exception:
        pass
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def serve_and_open(parser):
    """A test's arguments (its parser given the site's folder), the site's
    plain static server and the browser named: (arguments, server, client)."""
    parser.add_argument("site")
    arguments = parser.parse_args()
    return (arguments, static_server(arguments.site),
            browser(engine=arguments.browser))


class chromium:
    """Headless chromium with one page. With a language, the page and its
    workers format numbers as in that language. With site_data_blocked,
    no site may keep data. The host names in
    `names_of_this_machine` reach this machine, as the name of a school's
    server would; unlike 127.0.0.1, an origin of such a name over plain
    HTTP is not secure."""

    browser_name = "chromium"

    def __init__(self, language=None, names_of_this_machine=(), site_data_blocked=False):
        self.profile = tempfile.mkdtemp(prefix="page-client-")
        if site_data_blocked:
            # As a school's policy may set it: no site keeps data, so no
            # storage and no service worker.
            os.makedirs(os.path.join(self.profile, "Default"))
            with open(os.path.join(self.profile, "Default", "Preferences"), "w") as file:
                json.dump({"profile": {"default_content_setting_values": {"cookies": 2}}}, file)
        commands_read, self.commands = os.pipe()
        self.answers, answers_write = os.pipe()
        # Kept clear of 3 and 4 until they are put there in the child.
        child_read, child_write = os.dup(commands_read), os.dup(answers_write)
        while child_read < 5 or child_write < 5:
            child_read, child_write = os.dup(child_read), os.dup(child_write)

        def put_pipes():
            os.dup2(child_read, 3)
            os.dup2(child_write, 4)

        chromium = shutil.which("chromium") or "/usr/bin/chromium"
        self.process = subprocess.Popen(
            [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--no-default-browser-check", "--disable-extensions", "--remote-debugging-pipe",
             f"--user-data-dir={self.profile}",
             *([f"--host-resolver-rules={', '.join(f'MAP {name} 127.0.0.1' for name in names_of_this_machine)}"]
               if names_of_this_machine else []),
             "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            pass_fds=(3, 4), preexec_fn=put_pipes,
            # The browser keeps everything it writes in the profile.
            env={**os.environ, "HOME": self.profile, "XDG_CONFIG_HOME": self.profile,
                 "XDG_CACHE_HOME": self.profile})
        for descriptor in (commands_read, answers_write, child_read, child_write):
            os.close(descriptor)
        self.next_id = 0
        self.received = b""
        self.events = []
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget",
                                 {"targetId": target, "flatten": True})["sessionId"]
        self.call("Page.enable", session=self.session)
        self.call("Runtime.enable", session=self.session)
        if language:
            self.call("Emulation.setLocaleOverride", {"locale": language}, session=self.session)

    def close(self):
        stop(self.process, lambda: self.call("Browser.close"))
        os.close(self.commands)
        os.close(self.answers)
        shutil.rmtree(self.profile, ignore_errors=True)

    def message(self):
        while b"\0" not in self.received:
            chunk = os.read(self.answers, 1 << 16)
            if not chunk:
                raise RuntimeError("the browser has gone")
            self.received += chunk
        text, self.received = self.received.split(b"\0", 1)
        return json.loads(text)

    def call(self, method, params=None, session=None):
        self.next_id += 1
        command = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            command["sessionId"] = session
        os.write(self.commands, json.dumps(command).encode() + b"\0")
        while True:
            answer = self.message()
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError(f"{method}: {answer['error']}")
                return answer.get("result", {})
            self.events.append(answer)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, session=self.session)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, seconds=30, every=0.005):
        """The value of `expression` once it is true, asked again and again;
        across the page's own navigations too (its reload that isolates it):
        an evaluation still in the old document when the new one takes its
        place is dropped, and a loaded machine that answers late makes that
        likely, so it is asked again of the new document."""
        deadline = time.monotonic() + seconds
        while True:
            try:
                value = self.evaluate(expression)
            except RuntimeError as failure:
                if not any(gone in str(failure) for gone in NAVIGATED_AWAY):
                    raise
                value = None
            if value:
                return value
            if time.monotonic() > deadline:
                raise TimeoutError(f"waited {seconds} s for {expression}")
            time.sleep(every)

    def open(self, url):
        self.call("Page.navigate", {"url": url}, session=self.session)

    def key(self, **event):
        self.call("Input.dispatchKeyEvent", event, session=self.session)

    def type_text(self, text):
        for character in text:
            self.key(type="char", text=character)

    def paste(self, text):
        self.call("Input.insertText", {"text": text}, session=self.session)

    def press_enter(self):
        self.key(type="keyDown", key="Enter", code="Enter", windowsVirtualKeyCode=13,
                 text="\r")
        self.key(type="keyUp", key="Enter", code="Enter", windowsVirtualKeyCode=13)

    def click(self, element_id):
        """A press and release of the mouse at the middle of the element, as
        a hand does it: the element takes the focus, as a tap gives it."""
        at = self.evaluate(CENTRE.replace("ID", element_id))
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", {"type": kind, "x": at[0], "y": at[1],
                                                   "button": "left", "clickCount": 1},
                      session=self.session)

    def press_control_d(self, key="d"):
        """Ctrl+D; with key "D", as the key reads with Caps Lock on."""
        self.key(type="keyDown", key=key, code="KeyD", windowsVirtualKeyCode=68, modifiers=2)
        self.key(type="keyUp", key=key, code="KeyD", windowsVirtualKeyCode=68, modifiers=2)

    def emulate_phone(self, width, height, scale):
        """A phone's screen, its scale, touch."""
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": True},
                  session=self.session)
        self.call("Emulation.setTouchEmulationEnabled", {"enabled": True}, session=self.session)

    def screenshot(self, path):
        shot = self.call("Page.captureScreenshot", {"format": "png"}, session=self.session)
        with open(path, "wb") as file:
            file.write(base64.b64decode(shot["data"]))

    def paste_lines(self, text):
        """Text pasted into the page's field as a clipboard gives it, line
        ends and all (Input.insertText would drop them first)."""
        self.evaluate(f"""(() => {{
            const data = new DataTransfer();
            data.setData('text/plain', {json.dumps(text)});
            document.getElementById('entry').dispatchEvent(new ClipboardEvent('paste',
                {{clipboardData: data, bubbles: true, cancelable: true}}));
        }})()""")


class firefox:
    """Headless Firefox ESR with one page, spoken to over WebDriver BiDi
    (--remote-debugging-port: a WebSocket, through Debian's
    python3-websockets), with the same calls as `chromium`. With a
    language, the browser's own (its language pack: firefox-esr-l10n-fr
    for French), which the page and its workers format numbers in."""

    browser_name = "firefox"

    def __init__(self, language=None, names_of_this_machine=(), site_data_blocked=False):
        import asyncio
        import websockets
        self.asyncio = asyncio
        self.profile = tempfile.mkdtemp(prefix="page-client-")
        preferences = {
            "browser.shell.checkDefaultBrowser": False,
            "browser.startup.homepage_override.mstone": "ignore",
            "datareporting.policy.dataSubmissionEnabled": False,
            "toolkit.telemetry.reportingpolicy.firstRun": False,
            "app.update.disabledForTesting": True,
            # The language packs that Debian installs beside the browser.
            "extensions.autoDisableScopes": 0,
            "extensions.enabledScopes": 15,
        }
        if language:
            preferences["intl.locale.requested"] = language
            preferences["intl.accept_languages"] = language
        if names_of_this_machine:
            preferences["network.dns.localDomains"] = ",".join(names_of_this_machine)
        if site_data_blocked:
            # No site keeps data: no storage and no service worker.
            preferences["network.cookie.cookieBehavior"] = 2
        with open(os.path.join(self.profile, "user.js"), "w") as file:
            for name, value in preferences.items():
                file.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        program = shutil.which("firefox-esr") or shutil.which("firefox") or "/usr/bin/firefox-esr"
        self.process = subprocess.Popen(
            [program, "--headless", "--no-remote", "--profile", self.profile,
             "--remote-debugging-port=0", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            env={**os.environ, "HOME": self.profile, "XDG_CONFIG_HOME": self.profile,
                 "XDG_CACHE_HOME": self.profile, "MOZ_CRASHREPORTER_DISABLE": "1"})
        address = None
        for line in self.process.stderr:
            text = line.decode(errors="replace")
            if "WebDriver BiDi listening on " in text:
                address = text.split("listening on ", 1)[1].strip()
                break
        if address is None:
            raise RuntimeError("Firefox gave no WebDriver BiDi address")
        # The rest of what the browser writes, read and dropped.
        threading.Thread(target=lambda: [None for _ in self.process.stderr], daemon=True).start()
        self.loop = asyncio.new_event_loop()
        threading.Thread(target=self.loop.run_forever, daemon=True).start()

        async def connect():
            return await websockets.connect(f"{address}/session", max_size=None)
        try:
            self.socket = self.run(connect(), 30)
            self.next_id = 0
            self.call("session.new", {"capabilities": {}})
            self.context = self.call("browsingContext.getTree", {})["contexts"][0]["context"]
        except BaseException:
            self.process.kill()
            self.process.wait()
            raise

    def run(self, coroutine, seconds=None):
        return self.asyncio.run_coroutine_threadsafe(coroutine, self.loop).result(seconds)

    async def exchange(self, command):
        await self.socket.send(json.dumps(command))
        while True:
            answer = json.loads(await self.socket.recv())
            if answer.get("id") == command["id"]:
                return answer

    def call(self, method, params=None, session=None):
        self.next_id += 1
        answer = self.run(self.exchange({"id": self.next_id, "method": method,
                                         "params": params or {}}))
        if answer.get("type") == "error" or "error" in answer:
            raise RuntimeError(f"{method}: {answer.get('error')}: {answer.get('message')}")
        return answer.get("result", {})

    def close(self):
        stop(self.process, lambda: self.call("browser.close"))
        try:
            self.run(self.socket.close(), 5)
        except Exception:
            pass
        self.loop.call_soon_threadsafe(self.loop.stop)
        shutil.rmtree(self.profile, ignore_errors=True)

    @staticmethod
    def value(remote):
        """A value of the page, as the protocol serializes it."""
        kind, value = remote.get("type"), remote.get("value")
        if kind in ("undefined", "null"):
            return None
        if kind == "number":
            return {"NaN": float("nan"), "-0": -0.0, "Infinity": float("inf"),
                    "-Infinity": float("-inf")}.get(value, value) if isinstance(value, str) \
                else value
        if kind in ("string", "boolean"):
            return value
        if kind == "bigint":
            return int(value)
        if kind in ("array", "set"):
            return [firefox.value(item) for item in value or []]
        if kind in ("object", "map"):
            return {(key if isinstance(key, str) else firefox.value(key)): firefox.value(item)
                    for key, item in value or []}
        return None

    def evaluate(self, expression):
        # While a page is being replaced its realm may go: asked again.
        for attempt in range(100):
            try:
                result = self.call("script.evaluate", {
                    "expression": expression, "target": {"context": self.context},
                    "awaitPromise": True, "resultOwnership": "none",
                    "serializationOptions": {"maxObjectDepth": 8}})
                break
            except RuntimeError:
                if attempt == 99:
                    raise
                time.sleep(0.05)
        if result.get("type") == "exception":
            raise RuntimeError(f"{expression}: {result['exceptionDetails'].get('text')}")
        return self.value(result["result"])

    wait_for = chromium.wait_for

    def open(self, url):
        try:
            self.call("browsingContext.navigate",
                      {"context": self.context, "url": url, "wait": "interactive"})
        except RuntimeError:
            pass  # a page that cannot be reached: the browser shows why

    def keys(self, actions):
        self.call("input.performActions", {"context": self.context, "actions": [
            {"type": "key", "id": "keyboard", "actions": actions}]})

    def type_text(self, text):
        if text:
            self.keys([action for character in text for action in
                       ({"type": "keyDown", "value": character},
                        {"type": "keyUp", "value": character})])

    def paste(self, text):
        """Text put into the focused field as a paste or an input method
        puts it: one edit."""
        self.evaluate(f"document.execCommand('insertText', false, {json.dumps(text)})")

    def press_enter(self):
        self.keys([{"type": "keyDown", "value": "\ue006"}, {"type": "keyUp", "value": "\ue006"}])

    def press_control_d(self, key="d"):
        self.keys([{"type": "keyDown", "value": "\ue009"}, {"type": "keyDown", "value": key},
                   {"type": "keyUp", "value": key}, {"type": "keyUp", "value": "\ue009"}])

    def click(self, element_id):
        at = self.evaluate(CENTRE.replace("ID", element_id))
        self.call("input.performActions", {"context": self.context, "actions": [
            {"type": "pointer", "id": "pointer", "parameters": {"pointerType": self.pointer},
             "actions": [{"type": "pointerMove", "x": round(at[0]), "y": round(at[1])},
                         {"type": "pointerDown", "button": 0},
                         {"type": "pointerUp", "button": 0}]}]})
        self.call("input.releaseActions", {"context": self.context})

    pointer = "mouse"

    def paste_lines(self, text):
        """As chromium's; Firefox takes no clipboardData in the event's
        constructor, so the event is given it after."""
        self.evaluate(f"""(() => {{
            const data = new DataTransfer();
            data.setData('text/plain', {json.dumps(text)});
            const paste = new ClipboardEvent('paste', {{bubbles: true, cancelable: true}});
            Object.defineProperty(paste, 'clipboardData', {{value: data}});
            document.getElementById('entry').dispatchEvent(paste);
        }})()""")

    def emulate_phone(self, width, height, scale):
        """A phone's screen and its scale; a finger's taps."""
        self.call("browsingContext.setViewport", {"context": self.context,
                  "viewport": {"width": width, "height": height}, "devicePixelRatio": scale})
        self.pointer = "touch"

    def screenshot(self, path):
        shot = self.call("browsingContext.captureScreenshot", {"context": self.context})
        with open(path, "wb") as file:
            file.write(base64.b64decode(shot["data"]))


STATE = "document.getElementById('entry') && document.getElementById('entry').dataset.state"
# What the browser answers an evaluation whose document went away before it
# was answered.
NAVIGATED_AWAY = ("Inspected target navigated or closed", "Execution context was destroyed")
LONGEST_TYPED = 200


def verdict(name, problems):
    """Prints whether the case `name` went well, with its problems under it;
    1 if it did not, else 0."""
    print(f"{'FAIL' if problems else 'ok  '} {name}")
    for problem in problems:
        print(f"     {problem}")
    return 1 if problems else 0


def run_page(client, origin, program, typed, most_ends=64, seconds=120, isolated=True):
    """One run of a program's page with `typed` (bytes, lines ended by line
    feeds) typed line by line whenever the program waits; when they run out,
    Ctrl+D at the empty field, at every wait (as an exhausted file answers
    every read). Returns standard output, standard error (bytes), the exit
    status and the screen's text. The page must run as it is isolated or
    not: on a shared buffer, or in the fallback that suspends the module."""
    client.open(f"{origin}/{program}.html")
    # Asked while the page loads, too: its body and field may not be there.
    way = "self.crossOriginIsolated && WAY === 'shared'" if isolated else \
          "!self.crossOriginIsolated && WAY === 'suspending'"
    client.wait_for(f"{STATE} && " + way.replace("WAY", "document.body.dataset.wait"), seconds)
    client.evaluate("document.getElementById('entry').focus()")
    rest = typed.decode("latin-1")
    ends = 0
    deadline = time.monotonic() + seconds
    while True:
        state = client.wait_for(f"{STATE} === 'waiting' || {STATE} === 'ended' ? {STATE} : ''",
                                max(1, deadline - time.monotonic()))
        if state == "ended":
            break
        if rest:
            line, newline, rest = rest.partition("\n")
            # A long line is pasted, as a user would.
            if len(line) > LONGEST_TYPED:
                client.paste(line)
            else:
                client.type_text(line)
            if newline:
                client.press_enter()
            else:
                client.press_control_d()
        else:
            ends += 1
            if ends > most_ends:
                raise RuntimeError("the program went on asking after the end of its input")
            client.press_control_d()
        # The key events are handled before the next state is read.
        client.wait_for(f"{STATE} !== 'waiting' || document.getElementById('entry').value === ''",
                        10)
    out = client.evaluate("btoa(String.fromCharCode(...page_channels[1]))")
    err = client.evaluate("btoa(String.fromCharCode(...page_channels[2]))")
    status = int(client.evaluate("document.getElementById('status').dataset.exitStatus"))
    screen = client.evaluate("document.getElementById('screen').textContent")
    return base64.b64decode(out), base64.b64decode(err), status, screen
