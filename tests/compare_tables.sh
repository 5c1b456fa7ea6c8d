# Sourced by tests/cross/run.sh and tests/debian13/run.sh: converts every log
# with two builds of the tool and requires the same table and standard
# output, byte for byte.
#   compare_tables CONVERT_A FOLDER_A CONVERT_B FOLDER_B LOG...
# CONVERT LOG FOLDER runs one build on a copy of LOG in the empty FOLDER and
# leaves log.zdapc and stdout there.
compare_tables() {
    local convert_a=$1 folder_a=$2 convert_b=$3 folder_b=$4 log table_lines=0
    shift 4
    for log in "$@"; do
        rm -rf "$folder_a" "$folder_b"
        mkdir -p "$folder_a" "$folder_b"
        "$convert_a" "$log" "$folder_a"
        "$convert_b" "$log" "$folder_b"
        cmp "$folder_a/log.zdapc" "$folder_b/log.zdapc" || { echo "table differs: $log" >&2; return 1; }
        cmp "$folder_a/stdout" "$folder_b/stdout" || { echo "output differs: $log" >&2; return 1; }
        table_lines=$((table_lines + $(wc -l <"$folder_a/log.zdapc")))
    done
    echo "tables and output identical for $# logs, $table_lines table lines"
}
