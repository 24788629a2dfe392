#!/usr/bin/env python3
"""The index, and each program's page, as a pupil meets them on a phone (a screen 360 CSS
pixels wide, touch, the page's own scale) and with a screen reader: the
field is labelled and keeps the focus (at the start, after either button,
after a tap on the screen), nothing is wider than the phone even with a
report's long lines or a long line typed, text is large enough to read
without zooming (a phone zooms into a field under 16 px), the buttons can
be hit with a finger, the field's keyboard has the signs, letters and
marks that entries use, and the screen and the status are announced.

    page_layout.py SITE
"""
import json
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_client  # noqa: E402

PHONE = {"width": 360, "height": 640, "deviceScaleFactor": 2, "mobile": True}
# Rows that end with a report, whose lines are longer than a phone is wide.
REPORTING = {"quadrel": "nan\n1\n1\n", "guesswell": "x\n", "divsweep": "x\n", "pairdown": "x\n"}
STATE = page_client.STATE

FACTS = """(() => {
  const entry = document.getElementById('entry');
  const px = (element) => parseFloat(getComputedStyle(element).fontSize);
  const screen = document.getElementById('screen');
  const status = document.getElementById('status');
  return JSON.stringify({
    focused: document.activeElement === entry,
    label: entry.labels.length === 1 ? entry.labels[0].textContent.trim() : '',
    wide: Math.max(document.documentElement.scrollWidth, document.body.scrollWidth),
    viewport: innerWidth,
    entry_px: px(entry), screen_px: px(screen),
    buttons: [...document.querySelectorAll('button')].map(
      (b) => [b.textContent, b.getBoundingClientRect().height, b.getBoundingClientRect().width]),
    keyboard: entry.inputMode,
    screen_live: screen.getAttribute('aria-live'),
    status_role: status.getAttribute('role'),
    screen_wide: screen.scrollWidth - screen.clientWidth,
  });
})()"""


def facts(client):
    return json.loads(client.evaluate(FACTS))


def check(program, client, origin):
    problems = []

    def expect(condition, what):
        if not condition:
            problems.append(what)

    def expect_focus(after):
        expect(facts(client)["focused"], f"the field has not the focus after {after}")
        # Given back, so that the rest is typed where it belongs.
        client.evaluate("document.getElementById('entry').focus()")

    client.open(f"{origin}/{program}.html")
    client.wait_for(f"{STATE} === 'waiting' && self.crossOriginIsolated")
    seen = facts(client)
    expect_focus("the start")
    expect(seen["label"], "the field has no label")
    expect(seen["keyboard"] in ("", "text"),
           f"the field asks for the keyboard {seen['keyboard']!r}, which may lack - $ % & e")
    expect(seen["screen_live"] == "polite", "the screen is not announced as it grows")
    expect(seen["status_role"] == "status", "the exit status is not announced")
    expect(seen["entry_px"] >= 16, f"the field's text is {seen['entry_px']} px: the phone zooms")
    expect(seen["screen_px"] >= 14, f"the screen's text is {seen['screen_px']} px")
    for text, height, width in seen["buttons"]:
        expect(height >= 24 and width >= 24, f"the button {text!r} is {width} x {height} px")

    # A long line typed, then the row that ends with a report.
    client.type_text("9" * 120)
    client.press_enter()
    client.wait_for(f"{STATE} === 'waiting' || {STATE} === 'ended'")
    client.click("again")
    client.wait_for(f"{STATE} === 'waiting'")
    expect_focus("the button Recommencer")
    client.click("end")
    expect_focus("the button Ctrl+D")
    client.click("again")
    expect_focus("the button Recommencer")
    for line in REPORTING[program].splitlines():
        client.wait_for(f"{STATE} === 'waiting'")
        client.type_text(line)
        client.press_enter()
    client.wait_for(f"{STATE} === 'ended'")
    client.evaluate("document.activeElement.blur()")
    client.click("screen")
    expect_focus("a tap on the screen")
    seen = facts(client)
    expect(seen["wide"] <= seen["viewport"],
           f"the page is {seen['wide']} px wide on a phone {seen['viewport']} px wide")
    expect(seen["screen_wide"] <= 0, f"the screen's lines stand {seen['screen_wide']} px out")
    return problems


def main():
    server = page_client.static_server(sys.argv[1])
    client = page_client.browser()
    client.call("Emulation.setDeviceMetricsOverride", PHONE, session=client.session)
    client.call("Emulation.setTouchEmulationEnabled", {"enabled": True}, session=client.session)
    failures = 0
    try:
        client.open(f"{server.origin}/index.html")
        client.wait_for("document.readyState === 'complete'")
        wide = client.evaluate("Math.max(document.documentElement.scrollWidth, "
                               "document.body.scrollWidth) <= innerWidth")
        failures += page_client.verdict(
            "index.html", [] if wide else ["the index is wider than the phone"])
        for program in ("quadrel", "guesswell", "divsweep", "pairdown"):
            failures += page_client.verdict(program, check(program, client, server.origin))
    finally:
        client.close()
        server.close()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
