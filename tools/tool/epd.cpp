// Reading EPD lines into positions and the moves of their bm and am operations.
#include "tools/tool/epd.h"

#include <cctype>
#include <cstring>

#include "board/fen.h"
#include "gen/legal.h"
#include "tools/tool/san.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reason the placement field cannot be a board, empty when it can.
std::string placementFault(const std::string& field) {
    int rank = 0, squares = 0;
    for (char c : field) {
        if (c == '/') {
            if (squares != 8)
                return "rank " + std::to_string(8 - rank) + " of the placement does not hold 8 squares";
            ++rank;
            squares = 0;
        } else if (c >= '1' && c <= '8') {
            squares += c - '0';
        } else if (c && std::strchr("pnbrqkPNBRQK", c)) {
            if ((c == 'p' || c == 'P') && (rank == 0 || rank == 7)) return "a pawn on the first or last rank";
            ++squares;
        } else {
            return std::string("the placement holds '") + c + "'";
        }
        if (squares > 8)
            return "rank " + std::to_string(8 - rank) + " of the placement holds more than 8 squares";
    }
    if (rank != 7 || squares != 8) return "the placement does not describe 8 ranks of 8 squares";
    return "";
}

// Reason the castling field cannot be read, empty when it can.
std::string castlingFault(const std::string& field) {
    if (field == "-") return "";
    for (size_t i = 0; i < field.size(); ++i)
        if (!std::strchr("KQkq", field[i]) || field.find(field[i]) != i)
            return "castling field \"" + field + "\" is not - or a set of KQkq";
    return field.empty() ? "castling field missing" : "";
}

bool isDecimal(const std::string& w) {
    if (w.empty()) return false;
    for (char c : w)
        if (c < '0' || c > '9') return false;
    return true;
}

// The next word of line from i on (blanks skipped); empty at the end.
std::string nextWord(const std::string& line, size_t& i) {
    while (i < line.size() && isBlank(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    return line.substr(start, i - start);
}

// Operations from i on: "opcode operand...;" each, an operand a word or a quoted
// string; the last ';' may be missing. False with fault when one cannot be read.
bool readOperations(const std::string& line, size_t i, EpdRecord& rec, std::string& fault) {
    for (;;) {
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i >= line.size()) return true;
        if (line[i] == ';') {  // an empty operation
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < line.size() && !isBlank(line[i]) && line[i] != ';') ++i;
        const std::string opcode = line.substr(start, i - start);
        bool wellFormed = !opcode.empty() && std::isalpha((unsigned char)opcode[0]);
        for (char c : opcode) wellFormed &= std::isalnum((unsigned char)c) || c == '_';
        if (!wellFormed) {
            fault = "operation \"" + opcode + "\" has no valid opcode";
            return false;
        }
        std::vector<std::string> operands;
        for (;;) {
            while (i < line.size() && isBlank(line[i])) ++i;
            if (i >= line.size()) break;
            if (line[i] == ';') {
                ++i;
                break;
            }
            if (line[i] == '"') {
                const size_t close = line.find('"', i + 1);
                if (close == std::string::npos) {
                    fault = "operation " + opcode + ": a string without its closing quote";
                    return false;
                }
                operands.push_back(line.substr(i + 1, close - i - 1));
                i = close + 1;
            } else {
                const size_t s = i;
                while (i < line.size() && !isBlank(line[i]) && line[i] != ';') ++i;
                operands.push_back(line.substr(s, i - s));
            }
        }
        std::vector<std::string>* moves = opcode == "bm"   ? &rec.bmText
                                          : opcode == "am" ? &rec.amText
                                                           : nullptr;
        if (moves) {
            if (operands.empty()) {
                fault = "operation " + opcode + " names no move";
                return false;
            }
            moves->insert(moves->end(), operands.begin(), operands.end());
        } else if (opcode == "id" && !operands.empty()) {
            rec.id = operands[0];
        }
    }
}

// The moves of pos named by texts into out; false with fault at the first that is not legal.
bool movesOf(const Position& pos, const char* opcode, const std::vector<std::string>& texts,
             std::vector<Move>& out, std::string& fault) {
    for (const std::string& t : texts) {
        std::string why;
        const Move m = parseSan(pos, t, &why);
        if (!m) {
            fault = std::string(opcode) + " " + why;
            return false;
        }
        out.push_back(m);
    }
    return true;
}

}  // namespace

EpdLineKind readEpdLine(const std::string& line, EpdRecord& rec, std::string& fault) {
    rec = EpdRecord{};
    size_t i = 0;
    const std::string placement = nextWord(line, i);
    if (placement.empty() || placement[0] == '#') return EPD_SKIP;

    // 1. The four position fields, then move counters if the file has them.
    const std::string side = nextWord(line, i), castling = nextWord(line, i), ep = nextWord(line, i);
    if (ep.empty()) {
        fault = "fewer than four position fields";
        return EPD_REFUSED;
    }
    fault = placementFault(placement);
    if (fault.empty() && side != "w" && side != "b") fault = "side to move \"" + side + "\" is not w or b";
    if (fault.empty()) fault = castlingFault(castling);
    if (fault.empty() && ep != "-" &&
        (ep.size() != 2 || ep[0] < 'a' || ep[0] > 'h' || (ep[1] != '3' && ep[1] != '6')))
        fault = "en-passant field \"" + ep + "\" is not - or a square on the third or sixth rank";
    if (!fault.empty()) return EPD_REFUSED;
    rec.fen = placement + " " + side + " " + castling + " " + ep;
    size_t after = i;
    const std::string w1 = nextWord(line, after), w2 = nextWord(line, after);
    if (isDecimal(w1) && isDecimal(w2)) {
        rec.fen += " " + w1 + " " + w2;
        i = after;
    }

    // 2. The position as the engine sets it up, and only one it would search.
    readFen(rec.pos, rec.fen.c_str());
    const char* unsafe = unsafePositionReason(rec.pos);
    if (*unsafe) {
        fault = std::string("position refused: ") + unsafe;
        return EPD_REFUSED;
    }

    // 3. Operations; the moves named must be legal in the position.
    if (!readOperations(line, i, rec, fault)) return EPD_REFUSED;
    if (rec.bmText.empty() && rec.amText.empty()) {
        fault = "neither bm nor am";
        return EPD_REFUSED;
    }
    if (!movesOf(rec.pos, "bm", rec.bmText, rec.bm, fault)) return EPD_REFUSED;
    if (!movesOf(rec.pos, "am", rec.amText, rec.am, fault)) return EPD_REFUSED;
    return EPD_RECORD;
}

bool readTextLine(FILE* f, std::string& line) {
    line.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n') line += char(c);
    return c != EOF || !line.empty();
}

size_t trimDataLine(std::string& line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    return first == std::string::npos || line[first] == '#' ? std::string::npos : first;
}
