#!/bin/sh
# Installs what building needs when it is missing (g++, cmake, make,
# libpng), builds the project, then runs one whole cycle of the status panel
# in the sandbox build/sandbox/, which the sandboxed programs
# (build/sandbox-bin/) see as their root: fake ps, ifconfig and sensors
# tools, canned client files and uptime, a traffic and a temperature
# history, then each program once.
# Nothing outside build/ is touched.
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
# Building and the demo need only the build group: the demo preset leaves
# the tests out. A test build already in build/ (scripts/test.sh) has the
# same sandboxed programs, and is kept so its tests stay.
scripts/setup.sh build
if grep -qx 'MOXBREL_TESTS:BOOL=ON' build/CMakeCache.txt 2>/dev/null; then
    cmake --build --preset default >/dev/null
else
    cmake --preset demo >/dev/null
    cmake --build --preset demo >/dev/null
fi

root=$top/build/sandbox
bin=$top/build/sandbox-bin
# The build's folders (home, project, web, interface, user), as its
# programs have them; below $root for the sandboxed copies.
. "$top/build/layout/layout.sh"
home=$root$home
project=$root$project
web=$root$web

rm -rf "$root"
mkdir -p "$root/tmp" "$root/proc" "$root/usr/local/bin" "$home/SETI" \
    "$project/data" "$web" "$root/fakebin"

now=$(date +%s)

# Canned tool output. The link counters go on from the last line of the
# traffic history below, so the sampler's new line continues it.
cat >"$root/fakebin/ps" <<'OUT'
#!/bin/sh
echo '  PID TTY          TIME CMD'
echo '    1 ?        00:00:02 init'
echo ' 4242 ?        51:13:07 setiathome'
OUT
cat >"$root/fakebin/ifconfig" <<OUT
#!/bin/sh
set -- \$(tail -n 1 "$project/netst.log")
rx=\$(( \$2 + 900000 ))
tx=\$(( \$3 + 90000 ))
echo '$interface      Link encap:Point-to-Point Protocol'
echo '          inet addr:10.64.64.64  P-t-P:10.112.112.112  Mask:255.255.255.255'
echo '          UP POINTOPOINT RUNNING NOARP MULTICAST  MTU:1500  Metric:1'
echo "          RX bytes:\$rx (receive)  TX bytes:\$tx (transmit)"
OUT
# The sensors tool as the installed wrapper prints it: the CPU temperature
# is the last line that begins with "CPU".
cat >"$root/usr/local/bin/sensors" <<'OUT'
#!/bin/sh
echo 'w83627hf-isa-0290'
echo 'CPU Fan:   2721 RPM  (min = 1500 RPM)'
echo 'CPU Temp:   +47.5 C  (high = +60 C, hyst = +55 C)'
echo 'M/B Temp:   +33.0 C  (high = +45 C, hyst = +40 C)'
echo 'temp3:      +41.0 C  (high = +60 C, hyst = +55 C)'
OUT
chmod +x "$root/fakebin/ps" "$root/fakebin/ifconfig" "$root/usr/local/bin/sensors"
printf 'prog=0.417352\n' >"$home/SETI/state.sah"
printf 'name=%s\nnresults=1312\n' "$user" >"$home/SETI/user_info.sah"
printf '%s\n' '383764.87 351012.40' >"$root/proc/uptime"
cp build/layout/statuspage/template/index.htm "$project/data/index.htm"

# 160 hours of traffic, one line a minute: a busy evening, a night without
# samples and a stretch with the link down.
awk -v now="$now" 'BEGIN {
    rx = 0; tx = 0
    for (t = now - 160 * 3600; t < now - 60; t += 60) {
        h = int(t / 3600) % 24
        rx += 20000 + (h >= 18 ? 400000 : 60000) * (1 + sin(t / 900))
        tx += 5000 + (h >= 18 ? 60000 : 9000) * (1 + cos(t / 700))
        if (rx > 2147483647 || tx > 2147483647) { rx = 0; tx = 0 }
        if (t > now - 40 * 3600 && t < now - 34 * 3600) continue
        if (t > now - 7 * 3600 && t < now - 6 * 3600) { print t, -1, -1; continue }
        printf "%d %d %d\n", t, rx, tx
    }
}' >"$project/netst.log"

# Today's temperatures so far, one line a minute from 00:00 UTC.
awk -v now="$now" 'BEGIN {
    for (t = now - now % 86400; t < now - 60; t += 60) {
        d = (t % 86400) / 86400
        printf "%d %d %d %d\n", t, 48 + 8 * sin(6.283 * d) + (t / 60) % 3, \
            33 + 3 * sin(6.283 * d), 41 + 5 * cos(6.283 * d)
    }
}' >"$project/tempst.log"

PATH=$root/fakebin:$PATH
export PATH
"$bin/netsampler"
"$bin/tempsampler"
"$bin/statuspage"
"$bin/netchart" --png -o "$web/net1.png"
"$bin/netchart" 2 --png -o "$web/net2.png"
"$bin/tempchart" --png -o "$web/temp.png"

echo "Sandbox run done. Open $web/index.htm in a browser;"
echo "charts: net1.png (10 hours), net2.png (150 hours), temp.png (today) beside it;"
echo "logs: $project/netst.log, $project/tempst.log; scratch files: $root/tmp/"
