#!/bin/sh
# The renderer command of the programs' tests: keeps the stream it is sent
# in the file $1 and has previa draw it with the other arguments.
out=$1
shift
tee "$out" | "$PREVIA" "$@" >/dev/null
