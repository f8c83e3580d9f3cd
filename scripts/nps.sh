#!/usr/bin/env bash
# Search speed on long searches: each engine searches a few middle-game positions,
# one fresh process per position with the default 32 MB table, and the script
# prints the nodes, time and nodes per second of each search and their totals.
#
#   scripts/nps.sh [-d DEPTH | -t MILLISECONDS] ENGINE...
#
# By default every search goes to depth 13 (the same nodes for every build of
# this engine, so the times compare directly); -t gives each search a fixed time
# instead (for engines that search other trees). Any UCI engine can be named.
set -euo pipefail

positions=(
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"
    "r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2NBPN2/PP3PPP/R1BQ1RK1 w - - 0 8"
    "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/5N1P/PPBN1PP1/R1BQR1K1 w - - 0 13"
    "2rq1rk1/pp1bppbp/3p1np1/8/2BNP3/2N1BP2/PPPQ2PP/2KR3R b - - 0 12"
    "r3k2r/pbpnqpp1/1p2p2p/3p4/2PP4/2NBPN2/PP1Q1PPP/R3K2R w KQkq - 0 11"
)

limit="depth 13"
while getopts "d:t:" opt; do
    case $opt in
        d) limit="depth $OPTARG" ;;
        t) limit="movetime $OPTARG" ;;
        *) echo "usage: $0 [-d DEPTH | -t MILLISECONDS] ENGINE..." >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || { echo "usage: $0 [-d DEPTH | -t MILLISECONDS] ENGINE..." >&2; exit 2; }

# Reads engine lines until one starts with $1; the last line holding "nodes" is kept in $info.
wait_for() {
    local line
    while IFS= read -r line <&"${ENGINE[0]}"; do
        line=${line%$'\r'}
        case $line in *" nodes "*) info=$line ;; esac
        case $line in "$1"*) return 0 ;; esac
    done
    echo "engine ended before \"$1\"" >&2
    exit 1
}

# Value following the word $1 in $info.
field() {
    local -a w
    read -ra w <<<"$info"
    for ((i = 0; i < ${#w[@]} - 1; i++)); do
        if [ "${w[i]}" = "$1" ]; then
            echo "${w[i + 1]}"
            return
        fi
    done
    echo 0
}

for engine in "$@"; do
    total_nodes=0
    total_ms=0
    echo "$engine ($limit)"
    for fen in "${positions[@]}"; do
        info=""
        coproc ENGINE { exec "$engine" 2>/dev/null; }
        printf 'uci\n' >&"${ENGINE[1]}"
        wait_for uciok
        printf 'setoption name Hash value 32\nisready\n' >&"${ENGINE[1]}"
        wait_for readyok
        printf 'position fen %s\ngo %s\n' "$fen" "$limit" >&"${ENGINE[1]}"
        wait_for bestmove
        printf 'quit\n' >&"${ENGINE[1]}"
        wait "$ENGINE_PID" || true
        nodes=$(field nodes)
        ms=$(field time)
        total_nodes=$((total_nodes + nodes))
        total_ms=$((total_ms + ms))
        printf '  %10d nodes %7d ms %9d nps  %s\n' "$nodes" "$ms" $((ms > 0 ? nodes * 1000 / ms : 0)) "$fen"
    done
    printf '  %10d nodes %7d ms %9d nps  total\n' "$total_nodes" "$total_ms" \
        $((total_ms > 0 ? total_nodes * 1000 / total_ms : 0))
done
