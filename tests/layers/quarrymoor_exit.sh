#!/usr/bin/env bash
# The real game, headless, in a working directory of its own whose
# configuration ends with "exit": the first frame runs the lines, the next
# one shuts down, and the program must end by itself with status 0.
source "$(dirname "$0")/../support/headless_game.sh"
# CR LF line ends, a blank line and leading blanks, as a hand-edited file has.
printf 'bind INPUT_KB_ESC menu_back\r\n\r\n   exit\r\n' > "$dir/assets/userconfig.cfg"
headless_game_run
echo "quarrymoor ended by itself with status 0"
