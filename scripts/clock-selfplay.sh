#!/usr/bin/env bash
# Self-play under a strict clock (no time margin) at short controls: counts the
# games an engine loses on time.
#
#   scripts/clock-selfplay.sh [--games N] [--concurrency N] [--tc "1+0 5+0.05"] ENGINE
#
# Plays N games (default 20) at each control, the openings of
# scripts/openings.epd with colours swapped, and lists every loss on time with
# its overrun. Exit status 1 when any game ended on time (a flag against a
# bare king is a draw, but a flag all the same).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
games=20
concurrency=4
controls="1+0 5+0.05"
while [ $# -gt 1 ]; do
  case "$1" in
    --games) games=$2; shift 2 ;;
    --concurrency) concurrency=$2; shift 2 ;;
    --tc) controls=$2; shift 2 ;;
    *) break ;;
  esac
done
if [ $# -ne 1 ]; then
  echo "usage: $0 [--games N] [--concurrency N] [--tc \"1+0 5+0.05\"] ENGINE" >&2
  exit 2
fi
engine=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

losses=0
summary=()
for tc in $controls; do
  pgn="$tmp/$tc.pgn"
  python3 "$here/match.py" "$engine" "$engine" --games "$games" --tc "$tc" --margin 0 \
    --concurrency "$concurrency" --openings "$here/openings.epd" --pgn "$pgn" \
    --event "Clock self-play $tc" >"$tmp/$tc.out"
  n=$(grep -c '^\[Termination "time forfeit"\]' "$pgn" || true)
  drawn=$(grep -c 'ran out of time' "$pgn" || true)
  played=$(grep -c '^\[Event ' "$pgn" || true)
  losses=$((losses + n))
  summary+=("$tc: $n of $played games ended on time ($((n - drawn)) lost, $drawn drawn against a bare king)")
  # The closing comment of each game lost on time, with the overrun.
  grep -oE "{[^}]*(loses on time|ran out of time)[^}]*}" "$pgn" | sed "s/^/  $tc /" || true
done
echo "Engine: $engine (margin 0 ms, concurrency $concurrency)"
printf '%s\n' "${summary[@]}"
[ "$losses" -eq 0 ]
