#!/usr/bin/env bash
# Runs COMMAND in a session of its own and fails when a process it started is still
# running after it has ended: a test that loses track of an editor it started in the
# background would leave it running for good, with no display to close it. What is
# left is named, then ended. Only this session's processes count: the same programs
# run by anyone else on the machine are never looked at. (A process that starts a
# session of its own, as a daemon does, is not seen; nothing the tests run does.)
#
#   scripts/no_leftovers.sh COMMAND [ARG...]
#
# The exit status is COMMAND's, or 1 when COMMAND succeeded but left a process behind.
set -euo pipefail
if (($# == 0)); then
    echo "usage: $0 COMMAND [ARG...]" >&2
    exit 2
fi
command -v setsid >/dev/null || { echo "no_leftovers: setsid (util-linux) is missing" >&2; exit 2; }

idfile=$(mktemp "${TMPDIR:-/tmp}/veltrin-session-XXXXXX")
trap 'rm -f "$idfile"' EXIT

# The living members of session $1, one "PID COMMAND LINE" a line, read from /proc.
members() {
    local stat line pid state session cmdline
    for stat in /proc/[0-9]*/stat; do
        { line=$(<"$stat"); } 2>/dev/null || continue
        # The fields after the command's name, which is in parentheses and may hold anything.
        read -r state _ _ session _ <<<"${line##*)}"
        if [ "$session" != "$1" ] || [ "$state" = Z ] || [ "$state" = X ]; then
            continue
        fi
        pid=${stat#/proc/}
        pid=${pid%/stat}
        { cmdline=$(tr '\0' ' ' <"/proc/$pid/cmdline"); } 2>/dev/null || continue
        echo "$pid ${cmdline% }"
    done
}

# Ends every member of session $1 with signal $2, by its id.
end_members() {
    local pid _
    while read -r pid _; do
        kill -s "$2" "$pid" 2>/dev/null || true
    done < <(members "$1")
}

# A signal to this script (Ctrl+C) ends the session too: it has no terminal of its own.
interrupted=""
trap 'interrupted=130' INT
trap 'interrupted=143' TERM HUP
# The leader writes its id, which is the session's, then becomes COMMAND.
# shellcheck disable=SC2016
setsid -w bash -c 'echo $$ >"$0" && exec "$@"' "$idfile" "$@" &
leader=$!
status=0
wait "$leader" || status=$?
sid=$(<"$idfile")
if [ -n "$interrupted" ]; then
    if [ -n "$sid" ]; then
        end_members "$sid" TERM
        wait "$leader" 2>/dev/null || true
        end_members "$sid" KILL
    fi
    exit "$interrupted"
fi
[ -n "$sid" ] || { echo "no_leftovers: the session's id was not written" >&2; exit 2; }

left=$(members "$sid")
# What is left has two seconds to end first: a process on its way out is no
# leftover (LeakSanitizer's tracer, as a sanitized program exits, outlives it briefly).
for _ in $(seq 20); do
    [ -n "$left" ] || break
    sleep 0.1
    left=$(members "$sid")
done
if [ -n "$left" ]; then
    echo "no_leftovers: still running after '$*' ended (now ended):" >&2
    sed 's/^/  /' <<<"$left" >&2
    end_members "$sid" KILL
    [ "$status" -ne 0 ] || status=1
fi
exit "$status"
