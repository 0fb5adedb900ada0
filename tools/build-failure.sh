# Sourced by the scripts that build other projects' sources (tools/windows-deps.sh): tells what
# made a build step fail, from its log, and ends the script. A parallel build's last lines are other jobs' output,
# so the report is Ninja's first failed command with its first error, or CMake's first error;
# the whole log stays for the rest.
explain_failure() { # LABEL LOG
    local label=$1 log=$2
    echo "windows-deps: $label failed" >&2
    if grep -q '^FAILED: ' "$log"; then
        # Ninja prints a failed job's line, its command and its output together, before the
        # next progress line.
        awk '/^FAILED: / && !found { found = 1; print; if (getline > 0) print; next }
             !found { next }
             /^\[[0-9]+\/[0-9]+\] / || /^ninja: / { exit }
             shown { print; if (++after == 8) exit; next }
             /(^|[^a-z])(error|Error|ERROR)([: ]|$)/ {
                 for (i = n - 3; i < n; i++) if (i >= 0) print last[i % 3]
                 print; shown = 1; next }
             { last[n++ % 3] = $0 }
             END { if (found && !shown) print "(the job printed no line naming an error)" }' \
            "$log" >&2
    elif grep -q 'CMake Error' "$log"; then
        grep -m1 -A 12 'CMake Error' "$log" >&2
    else
        tail -40 "$log" >&2
    fi
    echo "windows-deps: the whole log is $log" >&2
    exit 1
}
