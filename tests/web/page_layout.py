#!/usr/bin/env python3
"""The index, and each program's page, as a pupil meets them on a phone (a screen 360 CSS
pixels wide, touch, the page's own scale) and with a screen reader: the
field is labelled and keeps the focus (at the start, after either button,
after a tap on the screen) while the program runs, and once it has ended
the field is off and "Recommencer" has the focus; nothing is wider than
the phone even with a report's long lines or a long line typed, and no
word of the screen (a number, an address) is broken across two lines: a
line longer than the screen scrolls within it; text is large enough to read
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
    // The words of the screen that its lines break.
    broken: (() => {
      const broken = [];
      const walker = document.createTreeWalker(screen, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        // A path may break after its slashes, as text does.
        for (const word of node.data.matchAll(/[^\\s\\/]+/g)) {
          const range = document.createRange();
          range.setStart(node, word.index);
          range.setEnd(node, word.index + word[0].length);
          const tops = new Set([...range.getClientRects()].map((r) => Math.round(r.top)));
          if (tops.size > 1) broken.push(word[0]);
        }
      }
      return broken;
    })(),
    focused_id: document.activeElement ? document.activeElement.id : '',
    entry_disabled: entry.disabled,
    end_disabled: document.getElementById('end').disabled,
  });
})()"""


def facts(client):
    return json.loads(client.evaluate(FACTS))


def check(program, client, origin):
    problems = []

    def expect(condition, what):
        if not condition:
            problems.append(what)

    def expect_ended(after):
        seen = facts(client)
        expect(seen["focused_id"] == "again",
               f"after {after}, {seen['focused_id']!r} has the focus, not Recommencer")
        expect(seen["entry_disabled"] and seen["end_disabled"],
               f"after {after}, the field or the end button still takes input")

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
    # The end of input at the first prompt: quadrel ends there, the others
    # wait for their next entry.
    client.click("end")
    if client.wait_for(f"{STATE} === 'waiting' || {STATE} === 'ended' ? {STATE} : ''") == "ended":
        expect_ended("the end of input ended it")
    else:
        expect_focus("the button Fin de la saisie")
    client.click("again")
    client.wait_for(f"{STATE} === 'waiting'")
    expect_focus("the button Recommencer")
    for line in REPORTING[program].splitlines():
        client.wait_for(f"{STATE} === 'waiting'")
        client.type_text(line)
        client.press_enter()
    client.wait_for(f"{STATE} === 'ended'")
    expect_ended("its report")
    client.evaluate("document.activeElement.blur()")
    client.click("screen")
    expect(facts(client)["focused_id"] == "again",
           "after the end, a tap on the screen does not give Recommencer the focus")
    seen = facts(client)
    expect(seen["wide"] <= seen["viewport"],
           f"the page is {seen['wide']} px wide on a phone {seen['viewport']} px wide")
    expect(not seen["broken"], f"the screen breaks the words {seen['broken']}")
    return problems


def main():
    _, server, client = page_client.serve_and_open(page_client.arguments_with_browser())
    client.emulate_phone(PHONE["width"], PHONE["height"], PHONE["deviceScaleFactor"])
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
