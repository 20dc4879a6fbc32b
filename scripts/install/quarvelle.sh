#!/bin/sh
# Installed launcher: starts the program by its full path, so that it finds
# its effects, data and presets beside itself in lib/quarvelle.
here=$(dirname "$(readlink -f "$0")")
exec "$here/../lib/quarvelle/quarvelle" "$@"
