#!/usr/bin/env bash
# CI for nmeaclock-report, run from .ci/run after the main build in build/:
# the converter builds alone without nlohmann-json, and --plot draws a PNG.
# That the report and its man page install and go into the Debian package
# is checked with the converter's, in .ci/run's one install and package.
set -euo pipefail
cd "$(dirname "$0")/../.."

configure_log=$(cmake -S . -B build-ci-no-json -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON -DNMEACLOCK_TESTS=OFF)
grep -q "nlohmann-json not found: nmeaclock-report is skipped" <<<"$configure_log" ||
    { echo "configuring without nlohmann-json does not say the report is skipped"; exit 1; }
# The converter's sources and flags are those build/ compiled: what is left
# to see is that this configuration has the converter and not the report.
targets=$(cmake --build build-ci-no-json --target help)
grep -qx '\.\.\. nmeaclock' <<<"$targets" && ! grep -q 'nmeaclock-report' <<<"$targets" ||
    { echo "without nlohmann-json the build should have the converter and no report"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/tests/generate_truth_log 3600 "$work/truth.log"
build/nmeaclock-report --plot "$work/truth.png" "$work/truth.log" >/dev/null
[[ $(head -c 8 "$work/truth.png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] || { echo "--plot wrote no PNG"; exit 1; }
echo "nmeaclock-report: all checks passed"
