#!/usr/bin/env bash
# CI for nmeaclock-report, run from .ci/run after the main build in build/:
# the converter builds alone without nlohmann-json, the report and its man
# page install and go into the Debian package, and --plot draws a PNG.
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
cmake --install build --prefix "$work/usr" >/dev/null
test -x "$work/usr/bin/nmeaclock-report"
zcat "$work/usr/share/man/man1/nmeaclock-report.1.gz" >"$work/nmeaclock-report.1"
man_warnings=$(groff -t -man -ww -z "$work/nmeaclock-report.1" 2>&1)
[[ -z $man_warnings ]] || { echo "$man_warnings"; exit 1; }
[[ $(od -An -tx1 -N8 "$work/usr/share/man/man1/nmeaclock-report.1.gz" | tr -d ' ') == 1f8b080000000000 ]] ||
    { echo "nmeaclock-report.1.gz has a name or time in its gzip header"; exit 1; }
rm -f build/nmeaclock_*.deb
(cd build && cpack -G DEB >/dev/null)
contents=$(dpkg-deb --contents build/nmeaclock_*.deb)
for file in bin/nmeaclock-report share/man/man1/nmeaclock-report.1.gz; do
    grep -q " ./usr/$file\$" <<<"$contents" || { echo "not in the package: /usr/$file"; exit 1; }
done

build/tests/generate_truth_log 3600 "$work/truth.log"
build/nmeaclock-report --plot "$work/truth.png" "$work/truth.log" >/dev/null
[[ $(head -c 8 "$work/truth.png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] || { echo "--plot wrote no PNG"; exit 1; }
echo "nmeaclock-report: all checks passed"
