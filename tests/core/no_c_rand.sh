#!/usr/bin/env bash
# Every random number of the engine and of its script language comes from
# core/Random (the 15-bit generator the game was tuned on); a call of the C
# library's rand() or srand() anywhere in the sources is a fault.
set -u
cd "$1"
sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp'
  else
    find . -path ./build -prune -o -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) -print
  fi
}
hits=$(sources | xargs -r grep -nE '(^|[^_[:alnum:].>])(std::|::)?s?rand[[:space:]]*\(' |
  grep -vE '^[^:]+:[0-9]+:[[:space:]]*//')
if [ -n "$hits" ]; then
  echo "The C library's rand()/srand() is called; use core/Random (seedRandom, nextRandom):"
  echo "$hits"
  exit 1
fi
echo "no rand()/srand() calls"
