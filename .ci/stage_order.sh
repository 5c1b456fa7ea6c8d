#!/usr/bin/env bash
# The stage folders of src/ in the order a line takes them: a file may
# include its own folder's headers and those of folders below it, never
# one above (nor the other program's).
set -euo pipefail
cd "$(dirname "$0")/../src"
rank() {
    case $1 in
    nmeaclock | report) echo 0 ;;
    convert) echo 1 ;;
    io) echo 2 ;;
    parse) echo 3 ;;
    format) echo 4 ;;
    common) echo 5 ;;
    *) echo "unknown" ;;
    esac
}
failed=0
while IFS=: read -r file _ include; do
    from=${file%%/*}
    to=$(sed -E 's/^#include "([^/"]+)\/.*/\1/' <<<"$include")
    [[ $to == "$include" ]] && { echo "$file: $include is not written as \"stage/file.h\""; failed=1; continue; }
    from_rank=$(rank "$from") to_rank=$(rank "$to")
    if [[ $from_rank == unknown || $to_rank == unknown ]]; then
        echo "$file: $include: a folder that is no stage"; failed=1
    elif ((to_rank < from_rank)) || { ((to_rank == 0)) && [[ $from != "$to" ]]; }; then
        echo "$file: $include goes back up the stages"; failed=1
    fi
done < <(grep -rn '^#include "' --include='*.h' --include='*.cpp' .  | sed 's|^\./||')
exit "$failed"
