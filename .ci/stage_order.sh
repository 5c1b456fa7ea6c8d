#!/usr/bin/env bash
# The stage folders of src/ in the order a line takes them: a file may
# include its own folder's headers and those of folders below it, never
# one above. The two programs share io/, parse/, format/ and common/ and
# nothing else: the converter (nmeaclock/, convert/) and the report
# (report/'s subfolders) include nothing of each other.
set -euo pipefail
cd "$(dirname "$0")/../src"
# A file's stage: its folder under src/, or under src/report/.
stage() {
    if [[ $1 == report/*/* ]]; then
        cut -d/ -f1-2 <<<"$1"
    else
        echo "${1%%/*}"
    fi
}
rank() {
    case $1 in
    nmeaclock | report/program) echo 0 ;;
    report/output) echo 1 ;;
    report/analysis) echo 2 ;;
    report/reading) echo 3 ;;
    convert) echo 4 ;;
    io) echo 5 ;;
    parse) echo 6 ;;
    format) echo 7 ;;
    common) echo 8 ;;
    *) echo "unknown" ;;
    esac
}
program() {
    case $1 in
    nmeaclock | convert) echo converter ;;
    report/*) echo report ;;
    *) echo shared ;;
    esac
}
failed=0
while IFS=: read -r file _ include; do
    path=$(sed -E 's/^#include "([^"]*)".*/\1/' <<<"$include")
    [[ $path == */* ]] || { echo "$file: $include is not written as \"stage/file.h\""; failed=1; continue; }
    from=$(stage "$file") to=$(stage "$path")
    from_rank=$(rank "$from") to_rank=$(rank "$to")
    from_program=$(program "$from") to_program=$(program "$to")
    if [[ $from_rank == unknown || $to_rank == unknown ]]; then
        echo "$file: $include: a folder that is no stage"; failed=1
    elif [[ $from_program != shared && $to_program != shared && $from_program != "$to_program" ]]; then
        echo "$file: $include is the other program's"; failed=1
    elif ((to_rank < from_rank)) || { ((to_rank == 0)) && [[ $from != "$to" ]]; }; then
        echo "$file: $include goes back up the stages"; failed=1
    fi
done < <(grep -rn '^#include "' --include='*.h' --include='*.cpp' .  | sed 's|^\./||')
exit "$failed"
