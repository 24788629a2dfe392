#!/usr/bin/env python3
"""What a program's page tells a student, at each moment of a run: the
status (a live region) says in French that the program waits for a line,
that it computes (pairdown's longest loop), that it waits for the closing
Enter, and how it ended: normally, or stopped by an error, with the
error's meaning in words beside its exit status, the report on the
screen as the program wrote it. Once it has ended the field and the end
button are off and "Recommencer" has the focus; what is typed then goes
nowhere. The end of input is a button in words, which names Ctrl+D where
there is a keyboard; quadrel's page says near its field that a real number
is typed with a point.

    page_states.py [--browser chromium|firefox] SITE
"""
import json
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_client  # noqa: E402

STATE = page_client.STATE
TOLD = "document.getElementById('status').dataset.told"
SAID = "document.getElementById('status').textContent"
# Rows that end with an error, and the words that must say its meaning.
STOPPED = [
    ("pairdown", "x\n", "106", "pas un nombre"),
    ("divsweep", "12abc\n", "106", "pas un nombre"),
    ("quadrel", "1\n2,5\n", "217", "pas un nombre"),
    ("quadrel", "nan\n1\n1\n", "217", "opération invalide"),
    ("quadrel", "4.5e307\n1\n1\n", "217", "dépassement de capacité"),
]


def told(client):
    return client.evaluate(f"[{TOLD}, {SAID}]")


def a_normal_run(client, origin):
    problems = []

    def expect(condition, what):
        if not condition:
            problems.append(what)

    client.open(f"{origin}/pairdown.html")
    client.wait_for(f"{STATE} === 'waiting'")
    kind, said = told(client)
    expect(kind == "waiting" and "attend" in said, f"at the first prompt the status says {said!r}")
    client.type_text("2147483647")
    client.press_enter()
    client.wait_for(f"{STATE} === 'waiting'")
    client.type_text("1")
    client.press_enter()
    # The loop takes seconds: the status says so while it runs.
    computing = client.wait_for(f"{STATE} === 'running' && {TOLD} === 'computing' ? {SAID} : "
                                f"{STATE} === 'waiting' ? 'waiting again' : ''", 30)
    expect("calcule" in computing, f"while pairdown computes, the status says {computing!r}")
    client.wait_for(f"{STATE} === 'waiting'", 120)
    kind, said = told(client)
    expect(kind == "closing" and said == "Appuyez sur Entrée pour terminer.",
           f"at the closing pause the status says {said!r}")
    client.press_enter()
    client.wait_for(f"{STATE} === 'ended'")
    kind, said = told(client)
    expect(kind == "ended" and "terminé normalement" in said and "0" in said,
           f"after a normal end the status says {said!r}")
    problems += after_the_end(client)
    return problems


def after_the_end(client):
    problems = []
    facts = client.evaluate("""[document.activeElement && document.activeElement.id,
        document.getElementById('entry').disabled, document.getElementById('end').disabled,
        document.getElementById('screen').textContent]""")
    if facts[0] != "again":
        problems.append(f"after the end {facts[0]!r} has the focus, not Recommencer")
    if not (facts[1] and facts[2]):
        problems.append("after the end the field or the end button is still on")
    # Typed after the end, as a student would: nowhere.
    client.type_text("42")
    after = client.evaluate("[document.getElementById('entry').value, "
                            "document.getElementById('screen').textContent]")
    if after != ["", facts[3]]:
        problems.append(f"typing 42 after the end left {after[0]!r} in the field")
    # Recommencer: the field is on again, focused.
    client.click("again")
    client.wait_for(f"{STATE} === 'waiting'")
    again = client.evaluate("[document.activeElement && document.activeElement.id, "
                            "document.getElementById('entry').disabled]")
    if again != ["entry", False]:
        problems.append(f"after Recommencer: focus on {again[0]!r}, field off: {again[1]}")
    return problems


def stopped_runs(client, origin):
    problems = []
    for program, typed, code, meaning in STOPPED:
        out, err, status, screen = page_client.run_page(client, origin, program, typed.encode())
        kind, said = told(client)
        if kind != "stopped" or "arrêté par une erreur" not in said or code not in said \
                or meaning not in said:
            problems.append(f"{program} after {typed!r}: the status says {said!r}")
        # The report stays on the screen as the program wrote it.
        if err.decode("latin-1").replace("\r\n", "\n") not in screen:
            problems.append(f"{program} after {typed!r}: the screen lacks the report {err!r}")
        problems += [f"{program} after {typed!r}: {p}" for p in after_the_end(client)]
    return problems


def words(client, origin):
    problems = []
    for program in ("quadrel", "guesswell", "divsweep", "pairdown"):
        client.open(f"{origin}/{program}.html")
        client.wait_for(f"{STATE} === 'waiting'")
        seen = json.loads(client.evaluate("""JSON.stringify((() => {
            const hint = document.getElementById('hint');
            const entry = document.getElementById('entry');
            const end = document.getElementById('end');
            const label = entry.labels[0];
            return {
              end: end.innerText.trim(),
              shortcut: end.getAttribute('aria-keyshortcuts'),
              hint: getComputedStyle(hint).display !== 'none' ? hint.innerText : null,
              described: entry.getAttribute('aria-describedby'),
              // The hint stands between the field's label and the field.
              near: label.getBoundingClientRect().bottom <= hint.getBoundingClientRect().top &&
                    hint.getBoundingClientRect().bottom <= entry.getBoundingClientRect().top,
              label: label.innerText,
            };
        })())"""))
        if "Ctrl" in seen["label"]:
            problems.append(f"{program}: the field's label speaks of Ctrl: {seen['label']!r}")
        if seen["end"] != "Fin de la saisie (Ctrl+D)" or seen["shortcut"] != "Control+D":
            problems.append(f"{program}: the end button reads {seen['end']!r} "
                            f"(shortcut {seen['shortcut']!r}) with a keyboard")
        if program == "quadrel":
            if not seen["hint"] or "point" not in seen["hint"] or "2.5" not in seen["hint"] \
                    or not seen["near"] or seen["described"] != "hint":
                problems.append(f"quadrel's page does not say by its field that a real number "
                                f"takes a point: {seen}")
        elif seen["hint"] is not None or seen["described"]:
            problems.append(f"{program}'s page speaks of real numbers: {seen}")
    if client.browser_name == "chromium":
        # A phone: touch, no keyboard; the button says no Ctrl. (Last: the
        # phone stays.)
        client.emulate_phone(390, 844, 3)
        client.open(f"{origin}/pairdown.html")
        client.wait_for(f"{STATE} === 'waiting'")
        end = client.evaluate("document.getElementById('end').innerText.trim()")
        if end != "Fin de la saisie":
            problems.append(f"on a touch screen the end button reads {end!r}")
    return problems


def main():
    _, server, client = page_client.serve_and_open(page_client.arguments_with_browser())
    failures = 0
    try:
        for name, case in (("a run told from its first prompt to its normal end", a_normal_run),
                           ("runs stopped by an error, told with its meaning", stopped_runs),
                           ("the end button's words, quadrel's hint", words)):
            try:
                problems = case(client, server.origin)
            except Exception as failure:
                problems = [f"{type(failure).__name__}: {failure}"]
            failures += page_client.verdict(name, problems)
    finally:
        client.close()
        server.close()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
