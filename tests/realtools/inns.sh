#!/bin/sh
# Runs a command against the real tools inside private namespaces, so that
# nothing of the machine changes:
#
#   inns.sh net <command...>
#       a private network namespace holding a real ppp0 (a tun device);
#   inns.sh hwmon <tree> <labels> <command...>
#       a private mount namespace where a tmpfs over /sys/class holds the
#       hwmon folders of <tree> (copied in name order) and a tmpfs over
#       /etc/sensors.d holds the label file <labels>;
#   inns.sh setup <home owner uid:gid|none> <command...>
#       a private mount namespace with empty tmpfs over /home, /usr/local
#       and /etc/sensors.d, and no /var/www (a tmpfs over /var carries the
#       machine's other /var folders), and /home/tovik owned as given.
#
# Exit status 77 with a message on standard output: the machine does not
# allow it (not root, no unshare, no tun device); the caller skips.
set -eu

skip() {
    echo "$*"
    exit 77
}

PATH=$PATH:/usr/sbin:/sbin
export PATH
[ "$(id -u)" -eq 0 ] || skip "needs root for unshare"

mode=$1
shift
case $mode in
net)
    command -v ip >/dev/null || skip "ip (iproute2) is not installed"
    unshare -n true 2>/dev/null || skip "unshare -n does not work here"
    exec unshare -n sh -c '
        ip tuntap add dev ppp0 mode tun 2>/dev/null || { echo "no tun device here"; exit 77; }
        exec "$@"' sh "$@"
    ;;
hwmon)
    tree=$1 labels=$2
    shift 2
    unshare -m true 2>/dev/null || skip "unshare -m does not work here"
    exec unshare -m sh -c '
        set -e
        tree=$1 labels=$2
        shift 2
        mount --make-rprivate /
        mount -t tmpfs moxbrel /sys/class
        mkdir /sys/class/hwmon
        for chip in "$tree"/hwmon*; do cp -R "$chip" /sys/class/hwmon/; done
        mount -t tmpfs moxbrel /etc/sensors.d
        cp "$labels" /etc/sensors.d/
        exec "$@"' sh "$tree" "$labels" "$@"
    ;;
setup)
    owner=$1
    shift
    unshare -m true 2>/dev/null || skip "unshare -m does not work here"
    # The folder that carries /var across is made (and removed) out here:
    # inside, a tmpfs lies over it until the namespace ends.
    keep=$(mktemp -d)
    status=0
    unshare -m sh -c '
        set -e
        keep=$1 owner=$2
        shift 2
        mount --make-rprivate /
        mount -t tmpfs moxbrel "$keep"
        mkdir "$keep/var"
        mount --bind /var "$keep/var"
        mount -t tmpfs moxbrel /var
        for entry in "$keep"/var/* "$keep"/var/.[!.]*; do
            name=${entry##*/}
            [ "$name" != www ] || continue
            if [ -L "$entry" ]; then
                cp -P "$entry" /var/
            elif [ -d "$entry" ]; then
                mkdir "/var/$name"
                mount --bind "$entry" "/var/$name"
            fi
        done
        for d in /home /usr/local /etc/sensors.d; do
            mount -t tmpfs moxbrel "$d"
        done
        mkdir -p /usr/local/bin
        if [ "$owner" != none ]; then
            mkdir /home/tovik
            chown "$owner" /home/tovik
        fi
        exec "$@"' sh "$keep" "$owner" "$@" || status=$?
    rmdir "$keep"
    exit $status
    ;;
*)
    echo "inns.sh: unknown mode $mode" >&2
    exit 2
    ;;
esac
