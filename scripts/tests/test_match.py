"""Tests of scripts/match.py: short scripted games between fake engines, judged by
the real referee (/usr/games/stockfish).

    python3 -m unittest discover -s scripts/tests
"""
import contextlib
import io
import os
import re
import shlex
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import match  # noqa: E402

FAKE = os.path.join(HERE, "fake_engine.py")


def fake(*actions, name="Fake", log=None):
    cmd = [sys.executable, FAKE, "--name", name] + (["--log", log] if log else []) + list(actions)
    return shlex.join(cmd)


def tags(pgn):
    return dict(re.findall(r'^\[(\w+) "(.*)"\]$', pgn, re.M))


class Run:
    """One match.main() call in this process: its status, output and PGN games."""

    def __init__(self, white, black, *extra, openings=None, tc="1+0"):
        self.dir = tempfile.TemporaryDirectory()
        pgn = os.path.join(self.dir.name, "games.pgn")
        argv = [white, black, "--tc", tc, "--pgn", pgn] + list(extra)
        if openings is not None:
            path = os.path.join(self.dir.name, "openings.epd")
            with open(path, "w") as f:
                f.write("\n".join(openings) + "\n")
            argv += ["--openings", path]
        out, err = io.StringIO(), io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            try:
                self.status = match.main(argv)
            except SystemExit as e:
                self.status = e.code
        self.out, self.err = out.getvalue(), err.getvalue()
        self.games = []
        if os.path.exists(pgn):
            with open(pgn) as f:
                self.games = [g for g in re.split(r"\n\n(?=\[Event )", f.read()) if g.strip()]
        self.dir.cleanup()


class ScriptedGames(unittest.TestCase):
    def game(self, white, black, *extra, openings=None, tc="1+0"):
        run = Run(fake(*white, name="W"), fake(*black, name="B"), "--games", "1", *extra,
                  openings=openings, tc=tc)
        self.assertEqual(run.status, 0, run.err)
        self.assertEqual(len(run.games), 1, run.out)
        return run, run.games[0], tags(run.games[0])

    def test_endings(self):
        # (white's moves, black's moves, opening, result, reason, Termination, text in PGN)
        cases = [
            (["f2f3", "g2g4"], ["e7e5", "d8h4"], None, "0-1", "mate", "normal",
             "1. f3 {+0.12/1 0.0"),
            (["f5f7"], [], "7k/8/6K1/5Q2/8/8/8/8 w - -", "1/2-1/2", "stalemate", "normal",
             "1. Qf7 "),
            (["g1f3", "f3g1", "g1f3", "f3g1"], ["g8f6", "f6g8", "g8f6", "f6g8"], None,
             "1/2-1/2", "repetition", "normal", "{threefold repetition}"),
            (["a1a2"], [], "7k/8/8/8/8/8/8/R6K w - - 99 80", "1/2-1/2", "fifty moves", "normal",
             "80. Ra2"),
            (["e1d2"], [], "8/8/8/4k3/8/8/3r4/4K3 w - -", "1/2-1/2", "insufficient material",
             "normal", "1. Kxd2"),
            (["e2e5"], [], None, "0-1", "illegal move", "rules infraction",
             "{White played the illegal move e2e5}"),
            (["e2e4", "crash"], ["e7e5"], None, "0-1", "crash", "abandoned", "{White (W) crashed}"),
            (["e2e4"], ["crash"], None, "1-0", "crash", "abandoned", "{Black (B) crashed}"),
        ]
        for white, black, opening, result, reason, term, text in cases:
            with self.subTest(reason=reason, white=white):
                run, pgn, t = self.game(white, black,
                                        openings=[opening] if opening else None)
                self.assertEqual(t["Result"], result)
                self.assertEqual(t["Termination"], term)
                self.assertIn(f"({reason})", run.out)
                self.assertIn(text, pgn)
                self.assertTrue(pgn.rstrip().endswith(result))
                for tag in ("Event", "Site", "Date", "Round", "White", "Black"):
                    self.assertIn(tag, t)
                if opening:
                    self.assertEqual(t["SetUp"], "1")
                    self.assertTrue(t["FEN"].startswith(opening))

    def test_mate_movetext(self):
        _, pgn, t = self.game(["f2f3", "g2g4"], ["e7e5", "d8h4"])
        moves = re.sub(r"\{[^}]*\}", "", pgn.split("\n\n", 1)[1])
        self.assertEqual(moves.split(), ["1.", "f3", "1...", "e5", "2.", "g4", "2...", "Qh4#",
                                         "0-1"])
        self.assertEqual(t["PlyCount"], "4")
        self.assertNotIn("FEN", t)

    def test_clock(self):
        # White's first move takes 300 ms of a 200 ms clock: an overrun of about 100 ms.
        slow = ["f2f3@300", "g2g4"]
        mated = ["e7e5", "d8h4"]
        for margin, result, reason in [("0", "0-1", "time"), ("50", "0-1", "time"),
                                       ("250", "0-1", "mate")]:
            with self.subTest(margin=margin):
                run, pgn, t = self.game(slow, mated, "--margin", margin, tc="0.2+0")
                self.assertEqual(t["Result"], result)
                self.assertIn(f"({reason})", run.out)
                over = re.search(r"over by (\d+)\.\d ms", pgn)
                self.assertTrue(over, pgn)
                self.assertTrue(80 <= int(over.group(1)) <= 250, over.group(0))
                if reason == "time":
                    self.assertEqual(t["Termination"], "time forfeit")
                    self.assertIn("W: losses on time 1", run.out)
                else:
                    self.assertIn("W: losses on time 0", run.out)
                    # The clock stays at zero, so the next move overruns too.
                    largest = re.search(r"overruns within the margin \(largest (\d+)\.\d ms\)",
                                        run.out)
                    self.assertTrue(largest, run.out)
                    self.assertEqual(largest.group(1), over.group(1))

    def test_flag_without_reply_and_against_bare_king(self):
        run, pgn, t = self.game(["hang"], [], "--margin", "0", tc="0.2+0")
        self.assertEqual((t["Result"], t["Termination"]), ("0-1", "time forfeit"))
        self.assertIn("White loses on time: no move after", pgn)
        # The side that flags keeps a draw when the opponent has nothing to mate with.
        run, pgn, t = self.game(["a1a2@300"], [], "--margin", "0", tc="0.2+0",
                                openings=["7k/8/8/8/8/8/8/R6K w - -"])
        self.assertEqual((t["Result"], t["Termination"]), ("1/2-1/2", "time forfeit"))
        self.assertIn("bare king", pgn)

    def test_openings_swap_colours_concurrently(self):
        e1, e2 = fake("e2e4", "e7e5", name="One"), fake("e2e4", "e7e5", name="Two")
        openings = ["rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
                    "4k3/8/8/8/8/8/3PP3/4K3 w - - 0 30"]
        run = Run(e1, e2, "--games", "4", "--concurrency", "3", openings=openings)
        self.assertEqual(run.status, 0, run.err)
        games = sorted((tags(g) for g in run.games), key=lambda t: int(t["Round"]))
        self.assertEqual([(t["White"], t["Black"]) for t in games],
                         [("One", "Two"), ("Two", "One")] * 2)
        self.assertNotIn("FEN", games[0])
        self.assertEqual([t.get("FEN") for t in games[2:]], [openings[1]] * 2)
        # Both play e2e4 from the start position: black's e2e4 is illegal, so white wins.
        self.assertEqual([t["Result"] for t in games[:2]], ["1-0", "1-0"])
        self.assertIn("total             4      2      0      2    50.0%", run.out)

    def test_sprt_stops_when_decided(self):
        # Engine 2 always answers with an illegal move, so engine 1 wins every game.
        run = Run(fake("e2e4", name="Strong"), fake("a1a1", name="Weak"), "--games", "200",
                  "--sprt", "0", "200", "--concurrency", "2")
        self.assertEqual(run.status, 0, run.err)
        self.assertIn("Stopped after", run.out)
        self.assertIn("H1 accepted", run.out)
        self.assertLess(len(run.games), 200)
        self.assertIn("Elo difference: +inf (no interval", run.out)

    def test_engine_options(self):
        with tempfile.TemporaryDirectory() as d:
            log1, log2 = os.path.join(d, "1.log"), os.path.join(d, "2.log")
            run = Run(fake("f2f3", "g2g4", log=log1), fake("e7e5", "d8h4", log=log2),
                      "--games", "1", "--option1", "personalityFile=/tmp/some file.txt",
                      "--option1", "Hash=16", "--option2", "Skill Level=3")
            self.assertEqual(run.status, 0, run.err)
            with open(log1) as f1, open(log2) as f2:
                first, second = f1.read(), f2.read()
        self.assertIn("setoption name personalityFile value /tmp/some file.txt\n", first)
        self.assertIn("setoption name Hash value 16\n", first)
        self.assertNotIn("setoption", second.replace("setoption name Skill Level value 3\n", ""))
        self.assertIn("go wtime 1000 btime 1000 winc 0 binc 0\n", first)

    def test_refused_openings(self):
        bad = ["rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
               "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq -",
               "8/8/8/8/8/8/8/K7 w - -",
               "4k3/4R3/8/8/8/8/8/4K3 w - -",
               "7k/5Q2/6K1/8/8/8/8/8 b - -",
               "4k3/8/8/8/8/8/8/4K3 w KQ -",
               "4k3/8/8/8/8/8/8/4K3 w - e6",
               "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0"]
        run = Run(fake(), fake(), "--games", "2", openings=bad)
        self.assertEqual(run.status, 2)
        self.assertEqual([int(n) for n in re.findall(r"openings.epd:(\d+):", run.err)],
                         [2, 3, 4, 5, 6, 7, 8])
        for why in ("bad rank", "one king", "not to move is in check", "no legal move",
                    "castling right K", "en-passant square e6", "move counters"):
            self.assertIn(why, run.err)


class Notation(unittest.TestCase):
    def test_san(self):
        cases = [
            ("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"),
            ("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "O-O-O"),
            ("3q3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", "exd8=Q"),
            ("7k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", "e8=N"),
            ("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", "e5d6", "exd6"),
            ("4k3/8/8/8/8/5N2/8/RN2K3 w - - 0 1", "b1d2", "Nbd2"),
            ("4k3/8/8/8/R7/8/8/R3K3 w - - 0 1", "a1a3", "R1a3"),
            ("8/K7/8/2k5/4Q2Q/8/8/7Q w - - 0 1", "h4e1", "Qh4e1"),
            ("4k3/8/8/8/8/8/4n3/4K3 w - - 0 1", "e1e2", "Kxe2"),
        ]
        ref = match.Referee()
        try:
            for fen, move, want in cases:
                with self.subTest(move=move):
                    _, legal, _ = ref.look(fen)
                    self.assertIn(move, legal)
                    self.assertEqual(match.san(fen, move, legal), want)
        finally:
            ref.close()


class Rules(unittest.TestCase):
    def test_insufficient_material(self):
        cases = [("4k3/8/8/8/8/8/8/4K3", True), ("4k3/8/8/8/8/8/8/3BK3", True),
                 ("4k3/8/8/8/8/8/8/3NK3", True), ("2b1k3/8/8/8/8/8/8/3BK3", True),
                 ("3bk3/8/8/8/8/8/8/3BK3", False), ("4k3/8/8/8/8/8/8/2NNK3", False),
                 ("4kn2/8/8/8/8/8/8/3BK3", False), ("4k3/8/8/8/8/8/P7/4K3", False),
                 ("4k3/8/8/8/8/8/8/3RK3", False)]
        for placement, want in cases:
            with self.subTest(placement=placement):
                self.assertEqual(match.insufficient(placement + " w - - 0 1"), want)

    def test_opening_lines(self):
        cases = [("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", " w KQkq - 0 1"),
                 ("8/8/8/8/8/8/8/K6k b - - 12 40", " b - - 12 40"),
                 ('8/8/8/8/8/8/8/K6k w - - bm Ka2; hmvc 7; fmvn 33; id "x";', " w - - 7 33"),
                 ('8/8/8/8/8/8/8/K6k w - - id "x";', " w - - 0 1")]
        for line, tail in cases:
            with self.subTest(line=line):
                self.assertTrue(match.opening_fen(line).endswith(tail))
        self.assertIsNone(match.opening_fen("   "))
        self.assertIsNone(match.opening_fen("# a comment"))

    def test_elo_and_sprt(self):
        self.assertAlmostEqual(match.elo(0.75), 190.85, places=2)
        e, lo, hi = match.elo_interval(30, 40, 30)
        self.assertEqual(e, 0)
        self.assertAlmostEqual(lo, -hi)
        self.assertTrue(-60 < lo < -40, lo)
        # Pentanomial pairs: even results sit between the hypotheses, strong ones pass H1.
        scores = [0, 0.25, 0.5, 0.75, 1]
        self.assertLess(match.llr(0, 10, [10, 20, 40, 20, 10], scores), 0)
        self.assertGreater(match.llr(-10, 0, [10, 20, 40, 20, 10], scores), 0)
        self.assertGreater(match.llr(0, 10, [10, 20, 80, 60, 30], scores), match.SPRT_UPPER)
        # A single pair is no evidence either way, whatever its result.
        for pair in range(5):
            counts = [int(i == pair) for i in range(5)]
            self.assertLess(abs(match.llr(0, 10, counts, scores)), 0.1)
        self.assertAlmostEqual(match.SPRT_UPPER, 2.944, places=3)


if __name__ == "__main__":
    unittest.main()
