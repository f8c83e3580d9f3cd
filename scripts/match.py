#!/usr/bin/env python3
"""Plays games between two UCI engines under a clock and checks every move.

Stockfish (from Debian's package) serves as the referee: it lists the legal
moves of each position ("go perft 1") and reports checks and the FEN ("d").
A game ends on mate, stalemate, threefold repetition, the fifty-move rule,
an illegal move, a crash or a loss on time.

    python3 scripts/match.py ./build/x64/vesk-x64 /usr/games/stockfish --games 4 --tc 10+0.1
"""
import argparse
import subprocess
import sys
import threading
import time
import queue


class Engine:
    def __init__(self, cmd, name):
        self.name = name
        self.p = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.q = queue.Queue()
        threading.Thread(target=self._reader, daemon=True).start()

    def _reader(self):
        for line in self.p.stdout:
            self.q.put(line.rstrip("\n"))
        self.q.put(None)

    def send(self, s):
        self.p.stdin.write(s + "\n")
        self.p.stdin.flush()

    def expect(self, prefix, timeout):
        end = time.time() + timeout
        lines = []
        while True:
            left = end - time.time()
            if left <= 0:
                return None, lines
            try:
                line = self.q.get(timeout=left)
            except queue.Empty:
                return None, lines
            if line is None:
                return None, lines
            lines.append(line)
            if line.startswith(prefix):
                return line, lines

    def quit(self):
        try:
            self.send("quit")
            self.p.wait(timeout=5)
        except Exception:
            self.p.kill()


class Referee:
    def __init__(self, path):
        self.e = Engine([path], "referee")
        self.e.send("uci")
        self.e.expect("uciok", 10)

    def legal(self, moves):
        self.e.send("position startpos moves " + " ".join(moves) if moves else "position startpos")
        self.e.send("go perft 1")
        _, lines = self.e.expect("Nodes searched", 10)
        return [l.split(":")[0] for l in lines if ":" in l and not l.startswith("Nodes")]

    def info(self, moves):
        self.e.send("position startpos moves " + " ".join(moves) if moves else "position startpos")
        self.e.send("d")
        _, lines = self.e.expect("Checkers", 10)
        fen = next(l[5:] for l in lines if l.startswith("Fen: "))
        checkers = next(l for l in lines if l.startswith("Checkers")).split(":")[1].strip()
        return fen, bool(checkers)


def play(white, black, ref, base, inc, log):
    moves, clock = [], [base, base]
    seen = {}
    engines = [white, black]
    for e in engines:
        e.send("ucinewgame")
        e.send("isready")
        if e.expect("readyok", 10)[0] is None:
            return "error", f"{e.name} not ready"
    while True:
        side = len(moves) % 2
        legal = ref.legal(moves)
        fen, check = ref.info(moves)
        key = " ".join(fen.split()[:4])
        seen[key] = seen.get(key, 0) + 1
        if not legal:
            return ("0-1" if side == 0 else "1-0") if check else "1/2-1/2", "mate" if check else "stalemate"
        if seen[key] >= 3:
            return "1/2-1/2", "repetition"
        if int(fen.split()[4]) >= 100:
            return "1/2-1/2", "fifty moves"
        e = engines[side]
        e.send("position startpos moves " + " ".join(moves) if moves else "position startpos")
        e.send(f"go wtime {int(clock[0]*1000)} btime {int(clock[1]*1000)} winc {int(inc*1000)} binc {int(inc*1000)}")
        t0 = time.time()
        line, lines = e.expect("bestmove", clock[side] + 5)
        used = time.time() - t0
        if line is None:
            return ("0-1" if side == 0 else "1-0"), f"{e.name} gave no bestmove (crash or hang)"
        clock[side] -= used
        if clock[side] < 0:
            return ("0-1" if side == 0 else "1-0"), f"{e.name} lost on time ({clock[side]:.3f})"
        clock[side] += inc
        mv = line.split()[1]
        if mv not in legal:
            return ("0-1" if side == 0 else "1-0"), f"{e.name} played illegal move {mv} after {' '.join(moves)}"
        moves.append(mv)
        log.write(mv + " ")
        log.flush()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("engine")
    ap.add_argument("opponent")
    ap.add_argument("--games", type=int, default=2)
    ap.add_argument("--tc", default="10+0.1")
    ap.add_argument("--referee", default="/usr/games/stockfish")
    ap.add_argument("--opponent-elo", type=int, default=1500)
    a = ap.parse_args()
    base, inc = (float(x) for x in a.tc.split("+"))
    ref = Referee(a.referee)
    score = 0.0
    for g in range(a.games):
        ours = Engine([a.engine], "vesk")
        opp = Engine([a.opponent], "opponent")
        for e in (ours, opp):
            e.send("uci")
            e.expect("uciok", 10)
        if "stockfish" in a.opponent:
            opp.send("setoption name UCI_LimitStrength value true")
            opp.send(f"setoption name UCI_Elo value {a.opponent_elo}")
        white, black = (ours, opp) if g % 2 == 0 else (opp, ours)
        sys.stdout.write(f"game {g + 1}: ")
        result, why = play(white, black, ref, base, inc, sys.stdout)
        ours_white = g % 2 == 0
        pts = {"1-0": 1.0, "0-1": 0.0, "1/2-1/2": 0.5}.get(result, 0.0)
        score += pts if ours_white else 1 - pts
        print(f"\n  {result} ({why}); vesk {'white' if ours_white else 'black'}")
        ours.quit()
        opp.quit()
        if "illegal" in why or "crash" in why or ("time" in why and "vesk" in why):
            print("FAILURE")
            sys.exit(1)
    print(f"vesk scored {score}/{a.games}")


if __name__ == "__main__":
    main()
