#!/usr/bin/env python3
"""guesswell's secrets in its page: games played by bisection one after
another, as a class would play them, each from a fresh start of the
program (the page opened again, or its button "Recommencer"). Each game
must end as a game does (the congratulation with its count, then the
closing pause and the status 0), and the games must draw many secrets,
not a few: the secrets of the games are drawn from 100, and `GAMES` fair
draws give fewer than `FEWEST` distinct ones less than once in 10^9 tries.

    page_secrets.py [--browser chromium|firefox] SITE
"""
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_client  # noqa: E402

GAMES = 30
FEWEST = 15
STATE = page_client.STATE
ANSWER = re.compile(r"(-?\d+) est plus (grand|petit) que le mystere$")
BRAVO = re.compile(r"Bravo ! Nombre d'essais = (\d+)$")


def screen(client):
    return client.evaluate("document.getElementById('screen').textContent")


def next_state(client):
    return client.wait_for(f"{STATE} === 'waiting' || {STATE} === 'ended' ? {STATE} : ''")


def play(client):
    """One game by bisection from the first prompt; the secret it found."""
    low, high, guesses = 1, 100, 0
    while True:
        assert next_state(client) == "waiting", f"the game ended early: {screen(client)!r}"
        guess = (low + high) // 2
        client.type_text(str(guess))
        client.press_enter()
        guesses += 1
        client.wait_for(f"{STATE} !== 'waiting' || document.getElementById('entry').value === ''")
        next_state(client)
        shown = screen(client)
        # The answer's line, before the next prompt or the closing pause.
        last = shown.split("\n")[-2]
        won = BRAVO.match(last)
        if won:
            assert int(won.group(1)) == guesses, f"count {won.group(1)} after {guesses} guesses"
            break
        answer = ANSWER.match(last)
        assert answer and int(answer.group(1)) == guess, f"no answer to {guess}: {shown!r}"
        if answer.group(2) == "grand":
            high = guess - 1
        else:
            low = guess + 1
        assert low <= high and guesses < 7, f"the answers contradict each other: {shown!r}"
    # The closing pause.
    assert next_state(client) == "waiting"
    client.press_enter()
    assert next_state(client) == "ended"
    status = client.evaluate("document.getElementById('status').dataset.exitStatus")
    assert status == "0", f"exit status {status}"
    return guess


def main():
    _, server, client = page_client.serve_and_open(page_client.arguments_with_browser())
    secrets = []
    try:
        for game in range(GAMES):
            if game % 2 == 0:
                client.open(f"{server.origin}/guesswell.html")
                client.wait_for(f"{STATE} && self.crossOriginIsolated")
            else:
                client.evaluate("document.getElementById('again').click()")
                client.wait_for(f"document.getElementById('screen').textContent === '' || "
                                f"{STATE} === 'waiting'")
            secrets.append(play(client))
    finally:
        client.close()
        server.close()
    distinct = len(set(secrets))
    print(f"secrets of {GAMES} games: {sorted(secrets)}, {distinct} distinct")
    if distinct < FEWEST:
        print(f"FAIL: fewer than {FEWEST} distinct secrets")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
