#!/usr/bin/env python3
"""A scripted UCI engine for the match runner's tests.

    fake_engine.py [--name NAME] [--log FILE] ACTION...

Each `go` takes the next action (the list starts again at `ucinewgame`):
MOVE answers at once, MOVE@MS after MS milliseconds, `crash` exits, `hang`
never answers. With --log every command received is appended to FILE.
"""
import sys
import time


def main():
    args = sys.argv[1:]
    name, log = "Fake", None
    while args and args[0] in ("--name", "--log"):
        if args[0] == "--name":
            name = args[1]
        else:
            log = open(args[1], "a")
        args = args[2:]
    actions, turn = args, 0
    for line in sys.stdin:
        line = line.strip()
        if log:
            log.write(line + "\n")
            log.flush()
        word = line.split()[:1]
        if word == ["uci"]:
            print(f"id name {name}\nuciok", flush=True)
        elif word == ["isready"]:
            print("readyok", flush=True)
        elif word == ["ucinewgame"]:
            turn = 0
        elif word == ["quit"]:
            return
        elif word == ["go"]:
            action = actions[turn] if turn < len(actions) else "crash"
            turn += 1
            if action == "crash":
                sys.exit(3)
            if action == "hang":
                continue
            move, _, delay = action.partition("@")
            if delay:
                time.sleep(int(delay) / 1000)
            print(f"info depth 1 score cp 12\nbestmove {move}", flush=True)


if __name__ == "__main__":
    main()
