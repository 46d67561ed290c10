#!/usr/bin/env bash
# The data-file fuzz target, run for a bounded time (seconds, default 60) by
# the loaders' fuzz script (tools/fuzz.sh data).
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
exec bash "$root/tools/fuzz.sh" data "${1:-60}"
