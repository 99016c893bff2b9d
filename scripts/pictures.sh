#!/bin/sh
# Regenerates the README's pictures in docs/ from one sandbox cycle of
# scripts/demo.sh: the three charts' own PNGs and a screenshot of the
# rendered page (headless Chromium, Debian package chromium, stripped by
# ImageMagick's convert, package imagemagick; install both by hand, they are
# not needed for building or testing).
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
for tool in convert chromium; do
    command -v "$tool" >/dev/null ||
        { echo "pictures.sh: $tool is missing (apt-get install imagemagick chromium)" >&2; exit 1; }
done

scripts/demo.sh >/dev/null
web=$top/build/sandbox/var/www/htdocs/moxbrel
# The charts' own PNGs carry no time chunks: the files change only when the
# pictures do.
for chart in net1 net2 temp; do
    cp "$web/$chart.png" "docs/$chart.png"
done
# Chromium refuses to run as root inside its own sandbox.
no_sandbox=
[ "$(id -u)" -ne 0 ] || no_sandbox=--no-sandbox
shot=$(mktemp -d)
trap 'rm -rf "$shot"' EXIT
chromium --headless $no_sandbox --disable-gpu --hide-scrollbars --window-size=1540,1340 \
    --screenshot="$shot/page.png" "file://$web/index.htm" 2>/dev/null
convert "$shot/page.png" -strip -define png:exclude-chunks=date,time docs/page.png
echo "Pictures written: docs/net1.png docs/net2.png docs/temp.png docs/page.png"
