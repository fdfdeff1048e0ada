#!/bin/sh
# Starts the editor as a desktop does, checks that it comes up and opens its file, and
# closes it: COMMAND runs in the background until SETTINGS (its settings file) names
# FILE among the recent files, then it is ended and waited for. Status 0 when it was
# still running then; otherwise 1, with its exit status and output on standard error.
# There is no time limit of its own (the caller's ends a hang), so a slow machine
# never fails it.
#
#   open_then_close.sh SETTINGS FILE COMMAND [ARG...]
set -u
settings=$1
file=$2
shift 2
out=$(mktemp "${TMPDIR:-/tmp}/veltrin-editor-XXXXXX") || exit 1
editor=""
# An editor still running when this ends (or is stopped) is ended first.
trap '[ -z "$editor" ] || { kill $editor 2>/dev/null; wait $editor 2>/dev/null; }; rm -f "$out"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A plain command in the background, so that $! is the editor's own id: in a function
# or a subshell there, it would be a shell's, and ending that shell would leave the
# editor running.
"$@" >"$out" 2>&1 &
editor=$!
while kill -0 $editor 2>/dev/null && ! grep -qsF "$file" "$settings"; do
    sleep 0.1
done
if kill $editor 2>/dev/null; then
    wait $editor 2>/dev/null
    editor=""
    exit 0
fi
wait $editor
status=$?
editor=""
echo "ended with status $status before it was closed: $(cat "$out")" >&2
exit 1
