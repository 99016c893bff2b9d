#!/bin/sh
# One-time setup of a Debian machine for the status panel. Run it once, as
# root, after the programs are installed; running it again changes nothing.
#
# - installs the Debian packages the programs run (net-tools, lm-sensors);
# - puts the sensors wrapper at /usr/local/bin/sensors and the label file at
#   /etc/sensors.d/moxbrel.conf, unless a file is there already;
# - creates the project folder, its data/ folder and the web folder, owned by
#   the project's user (the owner of /home/tovik), and the sample template
#   unless one is there;
# - removes the programs' scratch files in /tmp that belong to another user
#   (a root schedule's leftovers), which the user's runs could not replace;
# - prints the crontab to install for that user. Nothing of the schedule
#   runs as root.
#
# The files come from the installed layout: the prefix is two levels above
# this script when it runs from <prefix>/share/moxbrel, else ${PREFIX:-/usr/local}.
# Existing files are never overwritten and links are never followed: a file
# is made beside its place and linked in, which fails when anything is there.
# Inside /home/tovik everything is done as its owner.
set -eu

home=/home/tovik
web=/var/www/htdocs/moxbrel

fail() {
    echo "machine-setup: $*" >&2
    exit 1
}

here=$(cd "$(dirname "$0")" && pwd -P)
case $here in
*/share/moxbrel) prefix=${here%/share/moxbrel} ;;
*) prefix=${PREFIX:-/usr/local} ;;
esac
share=$prefix/share/moxbrel
examples=$prefix/share/doc/moxbrel/examples

[ "$(id -u)" -eq 0 ] || fail "run me as root (the packages and /usr/local/bin need it)"
for f in "$share/index.htm" "$examples/sensors-wrapper" "$examples/sensors.d/moxbrel.conf" \
    "$examples/crontab"; do
    [ -f "$f" ] || fail "$f is missing: install the programs first (cmake --install, or the .deb), or set PREFIX"
done

# The project's user owns /home/tovik; root or nobody there is refused.
if [ ! -d "$home" ] || [ -L "$home" ]; then
    fail "$home is missing: create the project's user first (adduser tovik)"
fi
uid=$(stat -c %u "$home")
gid=$(stat -c %g "$home")
user=$(stat -c %U "$home")
[ "$uid" -ne 0 ] || fail "$home is owned by root: it must belong to the project's user"

missing=
for p in net-tools lm-sensors; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
        missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi

# place <source> <destination> <mode>: a copy of source at destination
# unless anything (a file, a folder, a link, even a dangling one) is there.
place() {
    if [ -e "$2" ] || [ -L "$2" ]; then
        echo "kept $2"
        return
    fi
    tmp=$(mktemp "$(dirname "$2")/.moxbrel.XXXXXX")
    cat "$1" >"$tmp"
    chmod "$3" "$tmp"
    if ln -T "$tmp" "$2" 2>/dev/null; then echo "placed $2"; else echo "kept $2"; fi
    rm -f "$tmp"
}

# folder <path>: a real folder, made when missing; a link is refused.
folder() {
    [ ! -L "$1" ] || fail "$1 is a link; I do not follow it"
    [ -d "$1" ] || mkdir -m 755 "$1"
}

place "$examples/sensors-wrapper" /usr/local/bin/sensors 755
folder /etc/sensors.d
place "$examples/sensors.d/moxbrel.conf" /etc/sensors.d/moxbrel.conf 644

folder /var/www
folder /var/www/htdocs
if [ -L "$web" ]; then
    fail "$web is a link; I do not follow it"
elif [ ! -d "$web" ]; then
    mkdir -m 755 "$web"
    chown -h "$uid:$gid" "$web"
    echo "made $web for $user"
elif [ "$(stat -c %u "$web")" -ne "$uid" ]; then
    echo "note: $web is not $user's; the schedule needs to write there (chown $user $web)"
fi

# The programs' scratch files in /tmp are made anew by every run, which
# renames a fresh file over each name. In sticky /tmp a file of another
# owner (left by a root schedule, or planted) cannot be replaced, and every
# run of the user's would fail: such a file, or a link, goes; rm never
# follows a link.
for f in /tmp/mxntmp /tmp/mxptmp /tmp/mxmain_sen /tmp/tempst.tmp /tmp/collect.txt; do
    if { [ -e "$f" ] || [ -L "$f" ]; } && [ "$(stat -c %u "$f")" -ne "$uid" ]; then
        rm -f "$f"
        echo "removed $f, left by another user"
    fi
done

# The home folder is the user's: what is done there is done as the user.
cd /
setpriv --reuid="$uid" --regid="$gid" --clear-groups env -i PATH=/usr/bin:/bin sh -eu -c '
    mkdir -p "$1/develop/moxbrel/data"
    for d in "$1/develop/moxbrel" "$1/develop/moxbrel/data"; do
        [ -w "$d" ] || { echo "machine-setup: $d is not writable by its user: chown it" >&2; exit 1; }
    done
    t=$1/develop/moxbrel/data/index.htm
    if [ -e "$t" ] || [ -L "$t" ]; then
        echo "kept $t"
    else
        tmp=$(mktemp "$t.XXXXXX")
        cat >"$tmp"
        chmod 644 "$tmp"
        if ln -T "$tmp" "$t" 2>/dev/null; then echo "placed $t"; else echo "kept $t"; fi
        rm -f "$tmp"
    fi' sh "$home" <"$share/index.htm"

cat <<EOF

Done. Check that /usr/local/bin/sensors prints the four readings the panel
reads, "CPU Temp", "M/B Temp", "temp3" and "CPU Fan", with the values that
/usr/bin/sensors shows for them (adapt /etc/sensors.d/moxbrel.conf
otherwise), then install the schedule for $user:

    crontab -u $user $examples/crontab

(that replaces any crontab $user has; merge by hand with "crontab -u $user -e"
otherwise). Its lines:

EOF
grep -v '^#' "$examples/crontab"
