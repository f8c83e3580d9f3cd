// Standard algebraic notation of legal moves.
#include "tools/tool/san.h"

#include <cstring>

#include "board/attacks.h"
#include "gen/make.h"

namespace {

// Translates between SAN text and engine moves in both directions, working from the legal moves of
// the position. parseSan strips the marks, splits the text into SanParts and filters the list from
// legalMoves down to a single move. sanOf uses the same list to decide how much of the origin
// square to write, and parseSan calls it to word its messages. legalMoves and sanOf put nodeCount
// back after making moves, so using them does not disturb a search's count.
const char PIECE_LETTERS[] = " PNBRQK";  // by piece type

// Piece type of a SAN piece letter (upper case only: 'b' is a file), 0 otherwise.
int pieceOfSanLetter(char c) {
    const char* p = c ? std::strchr("NBRQK", c) : nullptr;
    return p ? knight + int(p - "NBRQK") : 0;
}

// Promotion kind of a promotion letter (either case), -1 otherwise.
int promotionKindOf(char c) {
    switch (c) {
        case 'Q':
        case 'q':
            return promoteQueen;
        case 'R':
        case 'r':
            return promoteRook;
        case 'B':
        case 'b':
            return promoteBishop;
        case 'N':
        case 'n':
            return promoteKnight;
        default:
            return -1;
    }
}

char promotionLetter(int kind) {
    return kind == promoteQueen ? 'Q' : kind == promoteRook ? 'R' : kind == promoteBishop ? 'B' : 'N';
}

bool isFile(char c) { return c >= 'a' && c <= 'h'; }
bool isRank(char c) { return c >= '1' && c <= '8'; }

// En passant needs its own test because the captured pawn does not stand on the target square.
bool isCapture(const Position& pos, Move m) {
    return moveKind(m) == enPassant || (pos.pieces[sideToMove(pos) ^ 1][0] & bit(moveTo(m)));
}

std::string squareText(int s) { return {char('a' + fileOf(s)), char('1' + rankOf(s))}; }

// The written move taken apart: [piece][file][rank][x]square[[=]promotion].
struct SanParts {
    // Without a piece letter the move stays a pawn move; -1 in the other fields means the text
    // does not give that part.
    int piece = pawn;
    int fromFile = -1, fromRank = -1;
    bool capture = false;
    int to = -1;
    int promotion = -1;  // promotion kind, -1 for none
};

// Splits text (marks already removed) into parts; false when it has no such form.
bool splitSan(const std::string& text, SanParts& p) {
    size_t i = 0, end = text.size();
    if (end && pieceOfSanLetter(text[0])) p.piece = pieceOfSanLetter(text[i++]);
    // Promotion piece at the end, after '=' or straight after the square.
    if (end >= 3 && promotionKindOf(text[end - 1]) >= 0 && !isRank(text[end - 1])) {
        // "e8=Q" loses two characters and "e8Q" one, so both leave "e8" for the square test below.
        const bool withEquals = text[end - 2] == '=';
        if (withEquals || isRank(text[end - 2])) {
            p.promotion = promotionKindOf(text[end - 1]);
            end -= withEquals ? 2 : 1;
        }
    }
    if (end < i + 2 || !isFile(text[end - 2]) || !isRank(text[end - 1])) return false;
    // Squares count from a1 = 0 along the ranks: "e4" gives 4 + 8 * 3 = 28.
    p.to = (text[end - 2] - 'a') + 8 * (text[end - 1] - '1');
    end -= 2;
    if (end > i && text[end - 1] == 'x') {
        p.capture = true;
        --end;
    }
    // What remains between the piece letter and the target is the origin. In "Nbd2" the 'b' sets
    // fromFile to 1; in "R1a3" the '1' sets fromRank to 0. Characters left over after both steps
    // make the text invalid.
    if (i < end && isFile(text[i])) p.fromFile = text[i++] - 'a';
    if (i < end && isRank(text[i])) p.fromRank = text[i++] - '1';
    return i == end;
}

// text without trailing check, mate and annotation marks and an "e.p." suffix.
std::string withoutMarks(std::string text) {
    // Marks and suffix can be stacked, so cutting repeats until a pass removes nothing:
    // "exd6e.p.+" loses '+' in the first pass and "e.p." in the second.
    for (bool cut = true; cut;) {
        cut = false;
        if (text.size() >= 4 && text.compare(text.size() - 4, 4, "e.p.") == 0) {
            text.resize(text.size() - 4);
            cut = true;
        }
        while (!text.empty() && std::strchr("+#!?", text.back())) {
            text.pop_back();
            cut = true;
        }
    }
    return text;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

int legalMoves(const Position& pos, Move* out) {
    Move all[LEGAL_MOVES_ROOM];
    const int n = genAllMoves(pos, all);
    const int side = sideToMove(pos);
    const uint64_t nodes = nodeCount;  // looking at moves is not searching
    int count = 0;
    Position child;
    for (int i = 0; i < n; ++i) {
        // Generated moves may leave the own king attacked, so each is made on a scratch board and
        // kept only if it does not. Bits above the low 16 are dropped, in the move made and in the
        // list.
        make(pos, child, all[i] & 0xffff);
        if (!kingAttacked(child, side)) out[count++] = all[i] & 0xffff;
    }
    nodeCount = nodes;
    return count;
}

// fault must point to a string, as each refusal writes to it; on success it is left untouched.
Move parseSan(const Position& pos, const std::string& san, std::string* fault) {
    Move moves[LEGAL_MOVES_ROOM];
    const int n = legalMoves(pos, moves);
    const std::string text = withoutMarks(san);

    // Castling, with letter O or digit zero.
    const bool kingSide = text == "O-O" || text == "0-0";
    if (kingSide || text == "O-O-O" || text == "0-0-0") {
        // A king landing on file 6, the g-file, means king side; the two comparisons must agree
        // for the move to match.
        for (int i = 0; i < n; ++i)
            if (moveKind(moves[i]) == castle && (fileOf(moveTo(moves[i])) == 6) == kingSide) return moves[i];
        *fault = quoted(san) + ": castling is not legal here";
        return 0;
    }

    SanParts p;
    if (!splitSan(text, p)) {
        *fault = quoted(san) + ": not a move in algebraic notation";
        return 0;
    }
    const int side = sideToMove(pos);
    Move found = 0;
    int matches = 0;
    bool promotionMissing = false;
    std::string alternatives;
    for (int i = 0; i < n; ++i) {
        const Move m = moves[i];
        const int from = moveFrom(m);
        if (moveTo(m) != p.to || moveKind(m) == castle || typeAt(pos, side, from) != p.piece) continue;
        if (p.fromFile >= 0 && fileOf(from) != p.fromFile) continue;
        if (p.fromRank >= 0 && rankOf(from) != p.fromRank) continue;
        // A pawn written without its file moves straight ahead.
        if (p.piece == pawn && p.fromFile < 0 && fileOf(from) != fileOf(p.to)) continue;
        // For "e8" with a pawn on e7, the promotions are all skipped here, and the flag turns the
        // final message into one about the missing piece.
        if (isPromotion(m) != (p.promotion >= 0)) {
            promotionMissing |= isPromotion(m);
            continue;
        }
        if (isPromotion(m) && moveKind(m) != p.promotion) continue;
        found = m;
        alternatives += (matches++ ? ", " : "") + sanOf(pos, m);
    }
    if (matches > 1) {
        *fault = quoted(san) + ": ambiguous here (" + alternatives + ")";
        return 0;
    }
    if (matches == 0) {
        *fault =
            quoted(san) + (promotionMissing ? ": the promotion piece is missing" : ": not a legal move here");
        return 0;
    }
    // Only a written 'x' is checked. A capture written without it, such as "Nd5", is accepted.
    if (p.capture && !isCapture(pos, found)) {
        *fault = quoted(san) + ": marked as a capture, but " + sanOf(pos, found) + " takes nothing";
        return 0;
    }
    return found;
}

std::string sanOf(const Position& pos, Move m) {
    m &= 0xffff;
    const int side = sideToMove(pos);
    const int from = moveFrom(m), to = moveTo(m);
    std::string s;
    if (moveKind(m) == castle) {
        s = fileOf(to) == 6 ? "O-O" : "O-O-O";
    } else {
        const int piece = typeAt(pos, side, from);
        const bool capture = isCapture(pos, m);
        if (piece == pawn) {
            if (capture) s = {char('a' + fileOf(from)), 'x'};
        } else {
            s = PIECE_LETTERS[piece];
            // Other pieces of the same kind that can go to the same square.
            Move moves[LEGAL_MOVES_ROOM];
            const int n = legalMoves(pos, moves);
            bool rivals = false, sameFile = false, sameRank = false;
            for (int i = 0; i < n; ++i) {
                const int f = moveFrom(moves[i]);
                if (moveTo(moves[i]) != to || f == from || typeAt(pos, side, f) != piece) continue;
                rivals = true;
                sameFile |= fileOf(f) == fileOf(from);
                sameRank |= rankOf(f) == rankOf(from);
            }
            // The file is enough unless a rival shares it; then the rank is used, and both if
            // another rival shares the rank. Knights on b1 and f3 give "Nbd2", rooks on a1 and a5
            // give "R1a3". With queens on h4, h1 and e4, the one on h4 is written "Qh4e1".
            if (rivals && (!sameFile || sameRank)) s += char('a' + fileOf(from));
            if (rivals && sameFile) s += char('1' + rankOf(from));
            if (capture) s += 'x';
        }
        s += squareText(to);
        if (isPromotion(m)) s += {'=', promotionLetter(moveKind(m))};
    }
    // Check and mate marks.
    const uint64_t nodes = nodeCount;
    Position child;
    make(pos, child, m);
    nodeCount = nodes;
    // Replies are counted only when the opponent is in check, so stalemate gets no mark.
    if (sideInCheck(child, side ^ 1)) {
        Move replies[LEGAL_MOVES_ROOM];
        s += legalMoves(child, replies) ? '+' : '#';
    }
    return s;
}
