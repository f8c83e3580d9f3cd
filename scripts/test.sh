#!/usr/bin/env bash
# Installs what is missing, builds both engines (64-bit and 32-bit) and a
# sanitizer build, runs every test in each, tests the match runner, and compares
# the bench signatures.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v make >/dev/null 2>&1 || need+=(make)
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v python3 >/dev/null 2>&1 || need+=(python3)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
# The match runner's referee.
[ -x /usr/games/stockfish ] || need+=(stockfish)
if ! printf '#include <vector>\nint main(){std::vector<int> v(1);return v[0];}\n' |
     g++ -m32 -x c++ - -o /tmp/vesk-m32-check >/dev/null 2>&1; then
  need+=(g++-multilib)
fi
rm -f /tmp/vesk-m32-check
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  sudo=""
  [ "$(id -u)" = 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${need[@]}"
fi

# Layering: no include of a higher layer, no include cycle.
python3 scripts/check_includes.py

jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DVESK_WERROR=ON -DVESK_TESTS=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}
build build/x64 -DCMAKE_BUILD_TYPE=Release
build build/x86 -DCMAKE_BUILD_TYPE=Release -DVESK_ARCH=x86
build build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_SANITIZE=ON

(cd build/x64 && ctest --output-on-failure -j "$jobs")
(cd build/x86 && ctest --output-on-failure -j "$jobs")
# Deep tests (long perft and searches) are left out of the slow sanitizer build.
(cd build/asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j "$jobs" -E Deep)

# The match runner, on short scripted games between fake engines.
python3 -m unittest discover -s scripts/tests

# The Debian package holds the programs and the personality files (installing
# the installed programs is tested by ctest, InstallTest).
if command -v dpkg-deb >/dev/null 2>&1; then
  rm -f build/x64/vesk_*.deb
  (cd build/x64 && cpack -G DEB >/dev/null)
  deb=$(ls build/x64/vesk_*.deb)
  contents=$(dpkg-deb -c "$deb")
  for f in ./usr/bin/vesk-x64 ./usr/bin/vesk-tool ./usr/bin/vesk-bench ./usr/share/vesk/default.txt; do
    if ! grep -q " $f\$" <<<"$contents"; then
      echo "$deb lacks $f" >&2
      exit 1
    fi
  done
  echo "Debian package $deb"
fi

# The search's node count must not depend on the word size, and it must be the
# signature README.md states: a change of the search cannot slip in unnoticed.
s64=$(build/x64/vesk-bench | tail -n 1)
s86=$(build/x86/vesk-bench | tail -n 1)
expected=$(grep -o -m 1 'Bench: [0-9][0-9]*' README.md || true)
echo "x64 $s64"
echo "x86 $s86"
echo "README.md $expected"
if [ "${s64%%,*}" != "${s86%%,*}" ]; then
  echo "Bench signatures differ between the 64-bit and the 32-bit build" >&2
  exit 1
fi
if [ -z "$expected" ] || [ "${s64%%,*}" != "$expected" ]; then
  echo "Bench signature differs from the one in README.md (update README.md when the search changes on purpose)" >&2
  exit 1
fi
echo "All tests passed."
