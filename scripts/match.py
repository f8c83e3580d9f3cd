#!/usr/bin/env python3
"""Plays a match between two UCI engines under a clock and checks every move.

    scripts/match.py ENGINE1 ENGINE2 --games N --tc SECONDS+INCREMENT
                     [--openings FILE] [--pgn FILE] [--concurrency N]
                     [--margin MS] [--sprt ELO0 ELO1]
                     [--option1 NAME=VALUE ...] [--option2 NAME=VALUE ...]

An independent referee (Debian's stockfish, /usr/games/stockfish) lists the
legal moves of every position ("go perft 1") and gives its FEN and checkers
("d"); the engines' moves are never trusted. A game ends on mate, stalemate,
threefold repetition, the fifty-move rule, insufficient material, a loss on
time, an illegal move or a crash (the engine exits or its pipe breaks).

The time a move takes is measured here, from writing "go" to reading
"bestmove". A move that overruns the clock by more than the margin loses on
time (a draw if the opponent has a bare king); a smaller overrun is reported
and leaves the clock at zero.

Each opening of the file (FEN or EPD lines) is played twice, once with each
engine as white. Results are given from ENGINE1's point of view.
"""
import argparse
import datetime
import math
import multiprocessing
import os
import queue
import re
import select
import shlex
import shutil
import signal
import subprocess
import sys
import time

START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
REFEREE = "/usr/games/stockfish"

# Why a game ended, and the PGN's Termination tag where it is not "normal".
REASONS = ["mate", "stalemate", "repetition", "fifty moves", "insufficient material",
           "time", "illegal move", "crash"]
TERMINATION = {"time": "time forfeit", "illegal move": "rules infraction", "crash": "abandoned"}
# Seconds to wait for a move past the clock and margin, to report the overrun.
GRACE = 1.0


class EngineError(Exception):
    """The engine's process ended or its pipe broke."""


class Timeout(Exception):
    pass


class Engine:
    """A UCI engine in a child process, read without threads so that the time of
    each line is taken as soon as it arrives."""

    def __init__(self, cmd, options=(), start_timeout=10.0):
        self.cmd = cmd
        self.p = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, bufsize=0,
                                  start_new_session=True)
        self.fd = self.p.stdout.fileno()
        self.buf = b""
        self.lines = []
        self.name = os.path.basename(cmd[0])
        try:
            self.send("uci")
            for line in self.until("uciok", time.monotonic() + start_timeout):
                if line.startswith("id name "):
                    self.name = line[8:].strip()
            for name, value in options:
                self.send(f"setoption name {name} value {value}")
            self.sync(start_timeout)
        except (EngineError, Timeout):
            self.close()
            raise

    def send(self, text):
        try:
            os.write(self.p.stdin.fileno(), (text + "\n").encode())
        except OSError as e:
            raise EngineError(str(e))

    def readline(self, deadline):
        """The next line and the time it arrived; Timeout at the deadline."""
        while not self.lines:
            left = deadline - time.monotonic()
            if left <= 0:
                raise Timeout()
            ready, _, _ = select.select([self.fd], [], [], left)
            if not ready:
                raise Timeout()
            chunk = os.read(self.fd, 65536)
            now = time.monotonic()
            if not chunk:
                raise EngineError("end of output")
            parts = (self.buf + chunk).split(b"\n")
            self.buf = parts.pop()
            self.lines.extend((p.decode(errors="replace").rstrip("\r"), now) for p in parts)
        return self.lines.pop(0)

    def until(self, word, deadline):
        """Lines up to and including the first one whose first word is `word`."""
        out = []
        while True:
            line, _ = self.readline(deadline)
            out.append(line)
            if line.split()[:1] == [word]:
                return out

    def sync(self, timeout=10.0):
        self.send("isready")
        self.until("readyok", time.monotonic() + timeout)

    def close(self):
        if self.p.poll() is None:
            try:
                self.send("quit")
                self.p.wait(timeout=2)
            except (EngineError, subprocess.TimeoutExpired):
                self.p.kill()
                self.p.wait()
        for f in (self.p.stdin, self.p.stdout):
            try:
                f.close()
            except OSError:
                pass


def find_program(word):
    """shlex-split command; a bare name is looked up in PATH, then in /usr/games."""
    cmd = shlex.split(word)
    if cmd and os.sep not in cmd[0] and not shutil.which(cmd[0]):
        alt = os.path.join("/usr/games", cmd[0])
        if os.access(alt, os.X_OK):
            cmd[0] = alt
    return cmd


# ---------------------------------------------------------------- positions

def board_of(fen):
    """Square name -> piece letter."""
    board = {}
    for r, row in enumerate(fen.split()[0].split("/")):
        f = 0
        for c in row:
            if c.isdigit():
                f += int(c)
            else:
                board["abcdefgh"[f] + str(8 - r)] = c
                f += 1
    return board


FEN_RANK = re.compile(r"^[pnbrqkPNBRQK1-8]+$")


def fen_fault(fen):
    """Why the FEN cannot be a position (None if its syntax and pieces are sound).
    Checked before the referee sees it: a broken FEN may crash the referee."""
    f = fen.split()
    if len(f) != 6:
        return "expected 6 FEN fields"
    rows = f[0].split("/")
    if len(rows) != 8:
        return "expected 8 ranks"
    for row in rows:
        if not FEN_RANK.match(row) or sum(int(c) if c.isdigit() else 1 for c in row) != 8:
            return f"bad rank '{row}'"
    if f[0].count("K") != 1 or f[0].count("k") != 1:
        return "each side needs one king"
    if re.search("[pP]", rows[0] + rows[7]):
        return "pawn on the first or last rank"
    if f[1] not in ("w", "b"):
        return "side to move must be w or b"
    if not re.match(r"^(-|K?Q?k?q?)$", f[2]) or f[2] == "":
        return f"bad castling field '{f[2]}'"
    if not re.match(r"^(-|[a-h][36])$", f[3]):
        return f"bad en-passant field '{f[3]}'"
    if not (f[4].isdigit() and f[5].isdigit() and int(f[5]) >= 1):
        return "bad move counters"
    board = board_of(fen)
    for side in (str.isupper, str.islower):
        mine = [p for p in board.values() if side(p)]
        if len(mine) > 16 or sum(p in "Pp" for p in mine) > 8:
            return "more than 16 pieces or 8 pawns on one side"
    for right, king, rook in (("K", "e1K", "h1R"), ("Q", "e1K", "a1R"),
                              ("k", "e8k", "h8r"), ("q", "e8k", "a8r")):
        if right in f[2] and not (board.get(king[:2]) == king[2] and
                                  board.get(rook[:2]) == rook[2]):
            return f"castling right {right} without king and rook at home"
    if f[3] != "-":
        file, white = f[3][0], f[1] == "w"
        pawn, behind, front = ((file + "5", "p", file + "7") if white
                               else (file + "4", "P", file + "2"))
        if f[3][1] != ("6" if white else "3") or board.get(pawn) != behind or \
                f[3] in board or front in board:
            return f"en-passant square {f[3]} without a pawn that just moved two squares"
    return None


def opening_fen(line):
    """A FEN from a line of FEN (6 fields) or EPD (4 fields and operations; the
    counters come from hmvc/fmvn when given). None for a blank or comment line."""
    line = line.strip()
    if not line or line.startswith("#"):
        return None
    f = line.split(None, 4)
    if len(f) < 4:
        return " ".join(f)  # refused by fen_fault
    rest = f[4] if len(f) > 4 else ""
    m = re.match(r"^(\d+)\s+(\d+)\s*$", rest)
    if m:
        return " ".join(f[:4] + [m.group(1), m.group(2)])
    hmvc = re.search(r"\bhmvc\s+(\d+)", rest)
    fmvn = re.search(r"\bfmvn\s+(\d+)", rest)
    return " ".join(f[:4] + [hmvc.group(1) if hmvc else "0", fmvn.group(1) if fmvn else "1"])


def insufficient(fen):
    """No sequence of legal moves can mate: bare kings, a single minor piece, or
    only bishops all on squares of one colour."""
    pieces = {sq: p for sq, p in board_of(fen).items() if p not in "Kk"}
    if any(p in "PpRrQq" for p in pieces.values()):
        return False
    if len(pieces) <= 1:
        return True
    if any(p in "Nn" for p in pieces.values()):
        return False
    colours = {("abcdefgh".index(sq[0]) + int(sq[1])) % 2 for sq in pieces}
    return len(colours) == 1


def bare_king(fen, white):
    """The side has nothing but its king."""
    own = str.isupper if white else str.islower
    return not any(own(p) and p not in "Kk" for p in board_of(fen).values())


def repetition_key(fen, legal):
    """Placement, side, castling and an en-passant square only when a capture
    there is legal."""
    f = fen.split()
    if f[3] != "-":
        board = board_of(fen)
        if not any(m[2:4] == f[3] and board.get(m[:2], "") in "Pp" for m in legal):
            f[3] = "-"
    return " ".join(f[:4])


def san(fen, move, legal):
    """Standard notation of a legal move, without the check mark."""
    board = board_of(fen)
    frm, to, promo = move[:2], move[2:4], move[4:]
    piece = board[frm].upper()
    if piece == "K" and abs(ord(frm[0]) - ord(to[0])) == 2:
        return "O-O" if to[0] == "g" else "O-O-O"
    capture = to in board or (piece == "P" and frm[0] != to[0])
    if piece == "P":
        s = (frm[0] + "x" if capture else "") + to
        return s + ("=" + promo.upper() if promo else "")
    rivals = [m[:2] for m in legal
              if m[2:4] == to and m[:2] != frm and board[m[:2]].upper() == piece]
    which = ""
    if rivals:
        if all(r[0] != frm[0] for r in rivals):
            which = frm[0]
        elif all(r[1] != frm[1] for r in rivals):
            which = frm[1]
        else:
            which = frm
    return piece + which + ("x" if capture else "") + to


class Referee:
    """Legal moves, FEN and check of positions, from a separate engine."""

    def __init__(self, path=REFEREE):
        self.e = Engine([path])

    def look(self, fen, move=None, moves=True):
        """(FEN, legal moves, in check) of the position, after `move` if given.
        With moves=False the legal moves are not asked for."""
        self.e.send(f"position fen {fen}" + (f" moves {move}" if move else ""))
        # "d" answers at once; perft runs in the referee's search thread after it.
        self.e.send("d")
        if moves:
            self.e.send("go perft 1")
        deadline = time.monotonic() + 10
        new, check, legal = None, False, []
        for line in self.e.until("Nodes" if moves else "Checkers:", deadline):
            if line.startswith("Fen: "):
                new = line[5:].strip()
            elif line.startswith("Checkers:"):
                check = bool(line.split(":", 1)[1].strip())
            elif re.match(r"^[a-h][1-8][a-h][1-8][nbrq]?: \d+$", line):
                legal.append(line.split(":")[0])
        if new is None:
            raise EngineError("referee gave no FEN")
        return new, legal, check

    def fault(self, fen):
        """Why the position cannot start a game, or None."""
        why = fen_fault(fen)
        if why:
            return why
        f = fen.split()
        f[1] = "b" if f[1] == "w" else "w"
        f[3] = "-"
        if self.look(" ".join(f), moves=False)[2]:
            return "the side not to move is in check"
        seen, legal, _ = self.look(fen)
        if seen.split()[:3] != fen.split()[:3]:
            return "the referee reads it as " + seen
        if not legal:
            return "no legal move (the game is already over)"
        return None

    def close(self):
        self.e.close()


def read_openings(path, referee):
    """FENs of the file; exits with status 2 naming every line it refuses."""
    fens, faults = [], []
    with open(path) as fh:
        for n, line in enumerate(fh, 1):
            fen = opening_fen(line)
            if fen is None:
                continue
            why = referee.fault(fen)
            if why:
                faults.append(f"{path}:{n}: {why}: {line.strip()}")
            else:
                fens.append(fen)
    if faults or not fens:
        for f in faults:
            print(f, file=sys.stderr)
        if not fens:
            print(f"{path}: no opening position", file=sys.stderr)
        sys.exit(2)
    return fens


# ---------------------------------------------------------------- one game

def pgn_text(tags, moves, result, final_comment):
    """moves: (move number, white to move, SAN, comment)."""
    out = [f'[{k} "{v}"]' for k, v in tags]
    words, after_comment = [], True
    for number, white, s, comment in moves:
        if white:
            words.append(f"{number}.")
        elif after_comment:
            words.append(f"{number}...")
        words.append(s)
        after_comment = bool(comment)
        if comment:
            words.append("{" + comment + "}")
    if final_comment:
        words.append("{" + final_comment + "}")
    words.append(result)
    lines, line = [], ""
    for w in words:
        if line and len(line) + 1 + len(w) > 79:
            lines.append(line)
            line = w
        else:
            line = f"{line} {w}" if line else w
    lines.append(line)
    return "\n".join(out) + "\n\n" + "\n".join(lines) + "\n\n"


def span(seconds):
    return f"{seconds * 1000:.1f} ms" if seconds < 10 else f"{seconds:.3f} s"


def search_note(info_lines, used):
    """Score/depth of the last info line with a score, and the time used."""
    score, depth = None, None
    for line in info_lines:
        w = line.split()
        if w[:1] != ["info"]:
            continue
        if "depth" in w:
            i = w.index("depth")
            if i + 1 < len(w):
                depth = w[i + 1]
        if "score" in w:
            i = w.index("score")
            if i + 2 < len(w) and w[i + 1] in ("cp", "mate"):
                try:
                    v = int(w[i + 2])
                except ValueError:
                    continue
                score = f"{v / 100:+.2f}" if w[i + 1] == "cp" else (
                    f"+M{v}" if v > 0 else f"-M{-v}")
    head = f"{score}/{depth} " if score and depth else ""
    return f"{head}{used:.3f}s"


def play_game(job, engines, referee, cfg, stop):
    """Plays one game; engines[0] is ENGINE1. Returns the game's record, or None
    when the match was stopped meanwhile. An engine left in an unknown state
    (crashed, or no reply) is closed and set to None for the caller to restart."""
    fen0 = job["fen"]
    e1_white = job["e1_white"]
    by_colour = {True: 0 if e1_white else 1, False: 1 if e1_white else 0}
    base, inc, margin = cfg["base"], cfg["inc"], cfg["margin"]
    clock = {True: base, False: base}
    overruns = [[], []]
    played, record, counts = [], [], {}
    fen, legal, check = referee.look(fen0)
    result = reason = note = None

    def lose(white, why, text):
        return ("0-1" if white else "1-0"), why, text

    def flag(white, how):
        side = "White" if white else "Black"
        if bare_king(fen, not white):
            return ("1/2-1/2", "time",
                    f"{side} ran out of time: {how}; drawn, the opponent has a bare king")
        return lose(white, "time", f"{side} loses on time: {how}")

    def drop(idx):
        engines[idx].close()
        engines[idx] = None

    for idx in (0, 1):
        if engines[idx] is None:
            continue
        try:
            engines[idx].send("ucinewgame")
            engines[idx].sync()
        except (EngineError, Timeout):
            drop(idx)
    for idx in (0, 1):
        if engines[idx] is None:
            white = by_colour[True] == idx
            result, reason, note = lose(white, "crash",
                                        f"{cfg['names'][idx]} did not start the game")
    while result is None:
        white = fen.split()[1] == "w"
        key = repetition_key(fen, legal)
        counts[key] = counts.get(key, 0) + 1
        side_name = "White" if white else "Black"
        if not legal:
            if check:
                result, reason, note = lose(white, "mate", f"{'Black' if white else 'White'} mates")
            else:
                result, reason, note = "1/2-1/2", "stalemate", "stalemate"
            break
        if counts[key] >= 3:
            result, reason, note = "1/2-1/2", "repetition", "threefold repetition"
            break
        if int(fen.split()[4]) >= 100:
            result, reason, note = "1/2-1/2", "fifty moves", "fifty-move rule"
            break
        if insufficient(fen):
            result, reason, note = "1/2-1/2", "insufficient material", "insufficient material"
            break
        if stop.is_set():
            return None
        idx = by_colour[white]
        e = engines[idx]
        name = cfg["names"][idx]
        start = "startpos" if fen0 == START_FEN else f"fen {fen0}"
        position = f"position {start}" + (" moves " + " ".join(played) if played else "")
        go = (f"go wtime {max(1, int(clock[True] * 1000))} btime {max(1, int(clock[False] * 1000))}"
              f" winc {int(inc * 1000)} binc {int(inc * 1000)}")
        limit = clock[white] + margin
        try:
            e.send(position)
            e.send(go)
            t0 = time.monotonic()
            info, line, arrived = [], None, t0
            while line is None:
                # Waits past the limit so that the overrun can be reported.
                text, arrived = e.readline(t0 + limit + GRACE)
                w = text.split()
                if w[:1] == ["bestmove"]:
                    line = w
                else:
                    info.append(text)
        except Timeout:
            used = time.monotonic() - t0
            drop(idx)
            result, reason, note = flag(white, f"no move after {span(used)} with"
                                        f" {span(clock[white])} left"
                                        f" (margin {margin * 1000:g} ms)")
            break
        except EngineError:
            drop(idx)
            result, reason, note = lose(white, "crash", f"{side_name} ({name}) crashed")
            break
        used = arrived - t0
        over = used - clock[white]
        if over > margin:
            result, reason, note = flag(white, f"used {span(used)} with {span(clock[white])}"
                                        f" left (over by {over * 1000:.1f} ms, margin"
                                        f" {margin * 1000:g} ms)")
            break
        if over > 0:
            overruns[idx].append(over)
            clock[white] = 0.0
        else:
            clock[white] -= used
        clock[white] += inc
        move = line[1] if len(line) > 1 else "(none)"
        if move not in legal:
            result, reason, note = lose(white, "illegal move",
                                        f"{side_name} played the illegal move {move}")
            break
        text = san(fen, move, legal)
        number = int(fen.split()[5])
        comment = search_note(info, used)
        if over > 0:
            comment += f" over by {over * 1000:.1f} ms"
        try:
            fen, legal, check = referee.look(fen, move)
        except (EngineError, Timeout):
            raise EngineError("the referee failed")
        if check:
            text += "#" if not legal else "+"
        played.append(move)
        record.append((number, white, text, comment))

    w_idx, b_idx = by_colour[True], by_colour[False]
    tags = [("Event", cfg["event"]), ("Site", cfg["site"]), ("Date", cfg["date"]),
            ("Round", str(job["game"])), ("White", cfg["names"][w_idx]),
            ("Black", cfg["names"][b_idx]), ("Result", result)]
    if fen0 != START_FEN:
        tags += [("SetUp", "1"), ("FEN", fen0)]
    tags += [("TimeControl", cfg["tc_tag"]), ("Termination", TERMINATION.get(reason, "normal")),
             ("PlyCount", str(len(record)))]
    points = {"1-0": 1.0, "0-1": 0.0, "1/2-1/2": 0.5}[result]
    return {
        "game": job["game"], "pair": job["pair"], "e1_white": e1_white,
        "result": result, "reason": reason, "note": note,
        "e1_points": points if e1_white else 1.0 - points,
        "loser": None if result == "1/2-1/2" else (w_idx if result == "0-1" else b_idx),
        "overruns": overruns, "plies": len(record),
        "pgn": pgn_text(tags, record, result, note),
    }


def worker(jobs, results, stop, cfg):
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    engines, referee = [None, None], None
    try:
        referee = Referee(cfg["referee"])
        while not stop.is_set():
            try:
                job = jobs.get(timeout=0.2)
            except queue.Empty:
                continue
            if job is None:
                break
            for idx in (0, 1):
                if engines[idx] is None:
                    try:
                        engines[idx] = Engine(cfg["cmds"][idx], cfg["options"][idx])
                    except (EngineError, Timeout, OSError):
                        engines[idx] = None
            game = play_game(job, engines, referee, cfg, stop)
            for idx in (0, 1):
                if engines[idx] is None:
                    continue
                if engines[idx].p.poll() is not None:
                    engines[idx].close()
                    engines[idx] = None
            if game is not None:
                results.put(("game", game))
    except Exception as e:  # the referee or this runner failed: the match cannot go on
        results.put(("fatal", f"{type(e).__name__}: {e}"))
    finally:
        for e in engines:
            if e is not None:
                e.close()
        if referee is not None:
            referee.close()
        results.put(("done", None))


# ---------------------------------------------------------------- statistics

def elo(score):
    if score <= 0:
        return -math.inf
    if score >= 1:
        return math.inf
    return -400 * math.log10(1 / score - 1)


def elo_interval(wins, draws, losses):
    """Elo difference and its 95% interval from the trinomial results."""
    n = wins + draws + losses
    if n == 0:
        return 0.0, -math.inf, math.inf
    s = (wins + 0.5 * draws) / n
    var = (wins * (1 - s) ** 2 + draws * (0.5 - s) ** 2 + losses * s ** 2) / n
    se = math.sqrt(var / n)
    return elo(s) + 0.0, elo(s - 1.96 * se), elo(s + 1.96 * se)


def constrained_fit(freq, scores, mean):
    """The distribution nearest to `freq` (maximum likelihood) whose expected score
    is `mean`: freq[i] / (1 + t * (scores[i] - mean)), with t found by bisection."""
    def excess(t):
        return sum(f * (x - mean) / (1 + t * (x - mean)) for f, x in zip(freq, scores))
    lo, hi = -1 / (max(scores) - mean), 1 / (mean - min(scores))
    lo, hi = lo * (1 - 1e-12), hi * (1 - 1e-12)
    for _ in range(100):
        mid = (lo + hi) / 2
        if excess(mid) > 0:
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2


def llr(elo0, elo1, counts, scores):
    """Generalised log-likelihood ratio of H1 (elo1) against H0 (elo0), both logistic
    Elo: counts[i] is how often the outcome scores[i] (per game) occurred, and each
    hypothesis takes the distribution of the outcomes that fits the counts best with
    its expected score. Outcomes not yet seen get a tiny count, so that a run of
    identical results gives a finite ratio."""
    counts = [max(c, 1e-3) for c in counts]
    n = sum(counts)
    freq = [c / n for c in counts]
    total = 0.0
    for e, sign in ((elo0, 1), (elo1, -1)):
        mean = 1 / (1 + 10 ** (-e / 400))
        t = constrained_fit(freq, scores, mean)
        total += sign * sum(f * math.log(1 + t * (x - mean)) for f, x in zip(freq, scores))
    return n * total


SPRT_ALPHA = SPRT_BETA = 0.05
SPRT_LOWER = math.log(SPRT_BETA / (1 - SPRT_ALPHA))
SPRT_UPPER = math.log((1 - SPRT_BETA) / SPRT_ALPHA)


class Tally:
    def __init__(self, names):
        self.names = names
        self.games = []
        self.pairs = {}

    def add(self, g):
        self.games.append(g)
        self.pairs.setdefault(g["pair"], []).append(g["e1_points"])

    def wdl(self, games=None):
        games = self.games if games is None else games
        w = sum(1 for g in games if g["e1_points"] == 1)
        d = sum(1 for g in games if g["e1_points"] == 0.5)
        return w, d, len(games) - w - d

    def pentanomial(self):
        """Complete pairs by ENGINE1's points: 0, 1/2, 1, 3/2, 2."""
        out = [0] * 5
        for pts in self.pairs.values():
            if len(pts) == 2:
                out[int(round(2 * sum(pts)))] += 1
        return out

    def llr(self, elo0, elo1):
        penta = self.pentanomial()
        if sum(penta) == 0:
            return 0.0
        return llr(elo0, elo1, penta, [0, 0.25, 0.5, 0.75, 1])

    def progress(self, total, g, sprt):
        w, d, l = self.wdl()
        n = len(self.games)
        white = self.names[0] if g["e1_white"] else self.names[1]
        black = self.names[1] if g["e1_white"] else self.names[0]
        s = f"[{n}/{total}] game {g['game']}: {white} - {black} {g['result']} ({g['reason']})"
        s += f" | +{w} ={d} -{l} {100 * (w + 0.5 * d) / n:.1f}%"
        if sprt:
            s += f" | LLR {self.llr(*sprt):.2f} ({SPRT_LOWER:.2f}, {SPRT_UPPER:.2f})"
        return s

    def table(self, cfg, sprt):
        out = []
        n = len(self.games)
        out.append(f"{self.names[0]} against {self.names[1]}: {n} games at {cfg['tc_tag']},"
                   f" margin {cfg['margin'] * 1000:.0f} ms")
        out.append(f"{'':12}{'games':>7}{'wins':>7}{'draws':>7}{'losses':>7}{'score':>9}")
        rows = [("as white", [g for g in self.games if g["e1_white"]]),
                ("as black", [g for g in self.games if not g["e1_white"]]),
                ("total", self.games)]
        for label, games in rows:
            w, d, l = self.wdl(games)
            pct = f"{100 * (w + 0.5 * d) / len(games):.1f}%" if games else "-"
            out.append(f"{label:12}{len(games):>7}{w:>7}{d:>7}{l:>7}{pct:>9}")
        e, lo, hi = elo_interval(*self.wdl())
        if lo == hi:
            out.append(f"Elo difference: {fmt_elo(e)} (no interval: every game gave the same"
                       " score)")
        else:
            out.append(f"Elo difference: {fmt_elo(e)} (95% interval {fmt_elo(lo)} to"
                       f" {fmt_elo(hi)})")
        penta = self.pentanomial()
        if sum(penta):
            out.append("Pairs by points of " + self.names[0] + " (0, 1/2, 1, 3/2, 2): "
                       + " ".join(str(c) for c in penta))
        ends = {}
        for g in self.games:
            ends[g["reason"]] = ends.get(g["reason"], 0) + 1
        out.append("Endings: " + ", ".join(f"{r} {ends[r]}" for r in REASONS if r in ends))
        for idx in (0, 1):
            faults = {r: sum(1 for g in self.games if g["loser"] == idx and g["reason"] == r)
                      for r in ("time", "illegal move", "crash")}
            over = [o for g in self.games for o in g["overruns"][idx]]
            line = (f"{self.names[idx]}: losses on time {faults['time']}, illegal moves"
                    f" {faults['illegal move']}, crashes {faults['crash']}")
            if over:
                line += (f"; {len(over)} overruns within the margin"
                         f" (largest {max(over) * 1000:.1f} ms)")
            out.append(line)
        if sprt:
            v = self.llr(*sprt)
            verdict = ("H1 accepted" if v >= SPRT_UPPER else
                       "H0 accepted" if v <= SPRT_LOWER else "undecided")
            out.append(f"SPRT elo0={sprt[0]:g} elo1={sprt[1]:g} (alpha=beta=0.05, pentanomial):"
                       f" LLR {v:.2f} ({SPRT_LOWER:.2f}, {SPRT_UPPER:.2f}): {verdict}")
        return "\n".join(out)


def fmt_elo(v):
    if math.isinf(v):
        return "+inf" if v > 0 else "-inf"
    return f"{v:+.1f}"


# ---------------------------------------------------------------- command line

def parse_tc(text):
    m = re.match(r"^(\d+(?:\.\d*)?)(?:\+(\d+(?:\.\d*)?))?$", text)
    if not m:
        raise argparse.ArgumentTypeError("expected SECONDS+INCREMENT, for example 10+0.1")
    base, inc = float(m.group(1)), float(m.group(2) or 0)
    if base <= 0:
        raise argparse.ArgumentTypeError("the base time must be positive")
    return base, inc


def parse_option(text):
    name, eq, value = text.partition("=")
    if not eq or not name.strip():
        raise argparse.ArgumentTypeError("expected NAME=VALUE")
    return name.strip(), value


def main(argv=None):
    ap = argparse.ArgumentParser(
        description="Plays a match between two UCI engines; results are ENGINE1's.")
    ap.add_argument("engine1", help="first engine (a path or a command line)")
    ap.add_argument("engine2", help="second engine")
    ap.add_argument("--games", type=int, default=2, help="number of games (default 2)")
    ap.add_argument("--tc", type=parse_tc, default=(10.0, 0.1),
                    help="SECONDS+INCREMENT per game (default 10+0.1)")
    ap.add_argument("--openings", help="FEN or EPD file; each position is played twice,"
                    " colours swapped (default: the start position)")
    ap.add_argument("--pgn", help="append the games to this PGN file")
    ap.add_argument("--concurrency", type=int, default=1, help="games at once (default 1)")
    ap.add_argument("--margin", type=float, default=100.0,
                    help="milliseconds an engine may overrun its clock before it loses"
                    " on time (default 100)")
    ap.add_argument("--sprt", nargs=2, type=float, metavar=("ELO0", "ELO1"),
                    help="stop when the SPRT decides between ELO0 and ELO1")
    ap.add_argument("--option1", type=parse_option, action="append", default=[],
                    metavar="NAME=VALUE", help="UCI option for ENGINE1 (repeatable)")
    ap.add_argument("--option2", type=parse_option, action="append", default=[],
                    metavar="NAME=VALUE", help="UCI option for ENGINE2 (repeatable)")
    ap.add_argument("--event", default="Engine match", help="PGN Event tag")
    ap.add_argument("--referee", default=REFEREE, help=f"referee engine (default {REFEREE})")
    a = ap.parse_args(argv)
    if a.games < 1 or a.concurrency < 1 or a.margin < 0:
        ap.error("--games and --concurrency must be positive, --margin not negative")
    if a.sprt and a.sprt[0] >= a.sprt[1]:
        ap.error("--sprt needs ELO0 < ELO1")
    if not os.access(a.referee, os.X_OK):
        ap.error(f"no referee at {a.referee} (apt-get install stockfish)")

    cmds = [find_program(a.engine1), find_program(a.engine2)]
    names = []
    for cmd, opts in zip(cmds, (a.option1, a.option2)):
        try:
            e = Engine(cmd, opts)
        except (EngineError, Timeout, OSError) as err:
            why = str(err) or "no uciok and readyok within 10 s"
            print(f"{' '.join(cmd)}: does not start as a UCI engine ({why})", file=sys.stderr)
            return 1
        names.append(e.name)
        e.close()
    if names[0] == names[1]:
        names = [names[0] + " (1)", names[1] + " (2)"]

    if a.openings:
        ref = Referee(a.referee)
        try:
            fens = read_openings(a.openings, ref)
        finally:
            ref.close()
    else:
        fens = [START_FEN]

    base, inc = a.tc
    cfg = {
        "cmds": cmds, "options": [a.option1, a.option2], "names": names,
        "base": base, "inc": inc, "margin": a.margin / 1000, "referee": a.referee,
        "tc_tag": f"{base:g}+{inc:g}", "event": a.event, "site": "?",
        "date": datetime.date.today().strftime("%Y.%m.%d"),
    }
    ctx = multiprocessing.get_context("fork")
    jobs, results, stop = ctx.Queue(), ctx.Queue(), ctx.Event()
    nworkers = min(a.concurrency, a.games)
    procs = [ctx.Process(target=worker, args=(jobs, results, stop, cfg)) for _ in range(nworkers)]
    for p in procs:
        p.start()
    for g in range(a.games):
        pair = g // 2
        jobs.put({"game": g + 1, "pair": pair, "fen": fens[pair % len(fens)],
                  "e1_white": g % 2 == 0})
    for _ in procs:
        jobs.put(None)

    tally = Tally(names)
    pgn = open(a.pgn, "a") if a.pgn else None
    done, fatal, stopped = 0, None, None
    try:
        while done < len(procs):
            kind, value = results.get()
            if kind == "done":
                done += 1
            elif kind == "fatal":
                fatal = fatal or value
                stop.set()
            elif not stop.is_set():
                tally.add(value)
                if pgn:
                    pgn.write(value["pgn"])
                    pgn.flush()
                print(tally.progress(a.games, value, a.sprt), flush=True)
                if a.sprt:
                    v = tally.llr(*a.sprt)
                    if v >= SPRT_UPPER or v <= SPRT_LOWER:
                        stopped = "the SPRT decided"
                        stop.set()
    except KeyboardInterrupt:
        stopped = "interrupted"
        stop.set()
        while done < len(procs):
            try:
                kind, _ = results.get(timeout=30)
            except queue.Empty:
                break
            done += kind == "done"
    for p in procs:
        p.join(timeout=10)
    if pgn:
        pgn.close()
    if stopped:
        print(f"Stopped after {len(tally.games)} games: {stopped}")
    if tally.games:
        print(tally.table(cfg, a.sprt))
    if fatal:
        print(f"Match aborted: {fatal}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
