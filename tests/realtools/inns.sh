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
#   inns.sh setup <user|root|nohome|none> <command...>
#       a private mount namespace where /etc, /var and /usr are overlays
#       whose changes vanish with it, with empty folders over /home,
#       /usr/local, /etc/sensors.d and /var/www; the users tovik (4242:4243)
#       and eve (4244:4244) exist unless "none", and /home/tovik is there,
#       owned by tovik ("user") or root ("root"), or missing.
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
    home=$1
    shift
    unshare -m true 2>/dev/null || skip "unshare -m does not work here"
    grep -qw overlay /proc/filesystems || modprobe overlay 2>/dev/null ||
        skip "no overlay file system here"
    # The folder that holds the overlays' upper layers is made (and removed)
    # out here: inside, a tmpfs lies over it until the namespace ends.
    keep=$(mktemp -d)
    status=0
    unshare -m sh -c '
        set -e
        keep=$1 home=$2
        shift 2
        mount --make-rprivate /
        mount -t tmpfs -o mode=700 moxbrel "$keep"
        for d in etc var usr; do
            mkdir "$keep/$d" "$keep/$d.work"
            mount -t overlay moxbrel -o "lowerdir=/$d,upperdir=$keep/$d,workdir=$keep/$d.work" "/$d"
        done
        mkdir -p /var/www /etc/sensors.d /usr/local
        for d in /home /usr/local /etc/sensors.d /var/www; do
            mount -t tmpfs -o mode=755 moxbrel "$d"
        done
        mkdir -p /usr/local/bin
        if [ "$home" != none ]; then
            groupadd -g 4243 tovik
            useradd -u 4242 -g 4243 -d /home/tovik -M -s /bin/sh tovik
            groupadd -g 4244 eve
            useradd -u 4244 -g 4244 -d /nonexistent -M -s /bin/sh eve
        fi
        case $home in
        user) install -d -o 4242 -g 4243 -m 755 /home/tovik ;;
        root) install -d -o 0 -g 0 -m 755 /home/tovik ;;
        esac
        exec "$@"' sh "$keep" "$home" "$@" || status=$?
    rmdir "$keep"
    exit $status
    ;;
*)
    echo "inns.sh: unknown mode $mode" >&2
    exit 2
    ;;
esac
