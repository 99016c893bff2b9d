#!/bin/sh
# Regenerates the README's pictures in docs/ from one sandbox cycle of
# scripts/demo.sh: the three charts' own PNGs, and the whole rendered page as
# headless Chromium shows it on a phone (390 CSS pixels wide, two device
# pixels to one) and on a desktop (1400), through tests/browser/pagecheck.py.
# Needs Chromium and python3, which scripts/packages lists.
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
for tool in /usr/bin/chromium /usr/bin/python3; do
    [ -x "$tool" ] || { echo "pictures.sh: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

scripts/demo.sh >/dev/null
. "$top/build/layout/layout.sh"
web=$top/build/sandbox$web
# The charts' own PNGs carry no time chunks: the files change only when the
# pictures do.
for chart in net1 net2 temp; do
    cp "$web/$chart.png" "docs/$chart.png"
done
check=tests/browser/pagecheck.py
/usr/bin/python3 "$check" "$web/index.htm" 390x844 --mobile --screenshot docs/page-phone.png --full >/dev/null
/usr/bin/python3 "$check" "$web/index.htm" 1400x900 --screenshot docs/page-desktop.png --full >/dev/null
echo "Pictures written: docs/net1.png docs/net2.png docs/temp.png docs/page-phone.png docs/page-desktop.png"
