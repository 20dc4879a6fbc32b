#!/usr/bin/env bash
# Includes point down the layers only, so each layer builds and tests on the
# ones below it alone:
#   0 vm (with vm/dsp)   the language, its compiler and run time
#   1 effects            the host record, effects, presets, effect files
#   2 app                audio devices, block processing, render, recording
#   3 ui editor footboard midi   the interface, one layer
#   4 app/main.cpp ui/curses     the front end
# Every upward #include "..." under src/ is listed, and any one fails the test.
set -euo pipefail
src=${QV_SOURCE_DIR:-$(cd "$(dirname "$0")/.." && pwd)}/src

cd "$src"
# One pass over every file: the list of files first, then every quoted
# include as file:line:text.
{
  find . -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) | sed 's|^\./|file |'
  grep -rn --include='*.cpp' --include='*.h' --include='*.inc' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' . | sed 's|^\./|include |'
} | awk '
  function layerOf(p) {
    if (p == "app/main.cpp" || p ~ /^ui\/curses\//) return 4
    if (p ~ /^(ui|editor|footboard|midi)\//) return 3
    if (p ~ /^app\//) return 2
    if (p ~ /^effects\//) return 1
    if (p ~ /^vm\//) return 0
    return -1
  }
  function dirOf(p) { sub(/\/[^\/]*$/, "", p); return p }
  $1 == "file" { exists[$2] = 1; next }
  {
    line = substr($0, 9)
    split(line, parts, ":")
    from = parts[1]
    target = line
    sub(/^[^"]*"/, "", target)
    sub(/".*$/, "", target)
    fromLayer = layerOf(from)
    if (fromLayer < 0) next
    # "x/y.h" names a file below src/; anything else sits beside the includer.
    if (target in exists) toLayer = layerOf(target)
    else if ((dirOf(from) "/" target) in exists) toLayer = fromLayer
    else { print from ": #include \"" target "\" names no file under src/"; bad++; next }
    checked++
    if (toLayer > fromLayer) {
      print from " (layer " fromLayer ") includes " target " (layer " toLayer ")"
      bad++
    }
  }
  END {
    if (checked == 0) { print "no includes found"; exit 1 }
    if (bad > 0) { print bad " upward or unresolved includes of " checked; exit 1 }
    print checked " includes, all pointing down or within their layer"
  }'
