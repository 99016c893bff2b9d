# The steps of machine-setup.sh run as the project's user, by first argument.
set -eu
umask 022
step=$1
shift
case $step in
folders)
    # Each missing folder from the home folder down is made in turn, so a
    # folder on the way that root left (mkdir -p as root) is named.
    d=$HOME
    for part in $(printf "%s\n" "${1#"$HOME"/}/data" | tr / " "); do
        up=$d d=$d/$part
        [ ! -d "$d" ] || continue
        [ -w "$up" ] || {
            echo "machine-setup: $up is not writable by its user: as root, chown $USER:$2 $up"
            exit 3
        }
        mkdir "$d" || {
            echo "machine-setup: $USER cannot make the folder $d: move away what is there"
            exit 3
        }
    done
    for d in "$1" "$1/data"; do
        [ -w "$d" ] || {
            echo "machine-setup: $d is not writable by its user: as root, chown $USER:$2 $d"
            exit 3
        }
    done
    ;;
template)
    # The sample template comes on standard input.
    t=$1
    if [ -e "$t" ] || [ -L "$t" ]; then
        echo "kept $t"
        exit 0
    fi
    tmp=$(mktemp "$t.XXXXXX")
    trap "rm -f \"\$tmp\"" EXIT
    cat >"$tmp"
    chmod 644 "$tmp"
    if ln -T "$tmp" "$t" 2>/dev/null; then echo "placed $t"; else echo "kept $t"; fi
    ;;
mend)
    # mend <file> <mode> <size> <checksum>: a copy of the root-owned file,
    # handed over on standard input, renamed over it once it holds exactly
    # the bytes root saw.
    f=$1 mode=$2 size=$3 sum=$4
    tmp=$(mktemp "${f%/*}/.${f##*/}.XXXXXX")
    trap "rm -f \"\$tmp\"" EXIT
    cat >"$tmp"
    [ "$(wc -c <"$tmp")" -eq "$size" ] && [ "$(sha256sum <"$tmp" | cut -d" " -f1)" = "$sum" ] || {
        echo "machine-setup: $f changed while it was copied; run me again"
        exit 3
    }
    chmod "$mode" "$tmp"
    mv -f -T "$tmp" "$f"
    echo "mended $f: it was root's, left by a run as root; now it is $USER's"
    ;;
wholecounters)
    # wholecounters <traffic log> <stamp>: a link-down line after a last line
    # whose counters an older netsampler may have logged modulo 2^31, so the
    # first whole counter after it, whole multiples of 2 GiB above, is drawn
    # as a redial, not as traffic. Only after an ended line of two counters
    # below 2^31; a line still being written is left alone.
    log=$1 stamp=$2
    [ -f "$log" ] && [ ! -L "$log" ] && [ -s "$log" ] && [ -z "$(tail -c 1 "$log")" ] || exit 0
    tail -n 1 "$log" | awk "{ exit !(NF == 3 && \$1 ~ /^-?[0-9]+\$/ && \$1 < $stamp &&
        \$2 ~ /^[0-9]+\$/ && \$3 ~ /^[0-9]+\$/ && \$2 < 2147483648 && \$3 < 2147483648) }" || exit 0
    printf "%s -1 -1\n" "$stamp" >>"$log"
    echo "appended \"$stamp -1 -1\" to $log: an older netsampler logged the counters before it modulo 2 GiB"
    ;;
samples)
    # samples <traffic log> <temperature log> <interface>: what the first
    # samples of the cycle say of the machine, where a reading failed.
    if tail -n 1 "$1" 2>/dev/null | grep -q "^[0-9]* -1 -1\$"; then
        if command -v ip >/dev/null; then
            names=$(ip -o link | awk -F ": " "{ sub(/@.*/, \"\", \$2); printf \"%s \", \$2 }")
        else
            names=$(ls /sys/class/net | tr "\n" " ")
        fi
        cat <<EOF
note: the traffic reading failed: the panel samples the interface $3, which
      "ifconfig $3" does not report (down, or not on this machine), so the
      charts show the link down. The interfaces here: ${names% }.
      To sample another, build the programs with -DMOXBREL_INTERFACE=<name>
      (README, "Building for another account") and install them again.
EOF
    fi
    if tail -n 1 "$2" 2>/dev/null | grep -q "^[0-9]* -1 -1 -1\$"; then
        cat <<EOF
note: every temperature reading failed: /usr/local/bin/sensors reports none of
      "CPU Temp", "M/B Temp" and "temp3". Run sensors-detect (as root) to find
      the sensor chips of the machine, then give their readings those names in
      /etc/sensors.d/moxbrel.conf (see "sensors -u" for what each chip reports).
EOF
    fi
    ;;
unshared)
    # unshared <file>: a file of the user at one of the names of the panel
    # that any user could write (made under umask 000) keeps its mode but that.
    f=$1
    [ -f "$f" ] && [ ! -L "$f" ] || exit 0
    chmod o-w -- "$f"
    echo "made $f writable by $USER only (it was writable by every user)"
    ;;
oldnames)
    t=$1
    [ -f "$t" ] && grep -q -e "net1\.bmp" -e "net2\.bmp" -e "temp\.bmp" "$t" || exit 0
    cat <<EOF
note: the template $t still shows net1.bmp, net2.bmp or
      temp.bmp, which the schedule no longer writes: the page would look live with
      frozen pictures. The template is yours and is kept; to show the .png pictures:
    setsid -w runuser -u $USER -- sed -i "s/\\(net1\\|net2\\|temp\\)\\.bmp/\\1.png/g" $t </dev/null 2>&1 | cat
EOF
    ;;
promgone)
    # The folder an earlier setup gave the user in the folder of the
    # collector: its one file goes, and root then removes the empty folder.
    rm -f -- "$1/moxbrel.prom"
    ;;
cycle)
    # The shipped crontab on standard input: its settings, then each of its
    # commands once, in its order, as cron would run them.
    cd
    commands=
    while IFS= read -r line; do
        case $line in
        "" | \#* | @*) ;;
        *=*)
            var=${line%%=*}
            case $var in
            "" | [0-9]* | *[!A-Za-z0-9_]*) ;;
            *) export "$var=${line#*=}" ;;
            esac
            ;;
        *)
            command=$(printf "%s\n" "$line" |
                sed "s/^[[:space:]]*\\([^[:space:]]\\{1,\\}[[:space:]]\\{1,\\}\\)\\{5\\}//")
            commands="$commands$command
"
            ;;
        esac
    done
    failed=0
    while IFS= read -r command; do
        [ -n "$command" ] || continue
        status=0
        /bin/sh -c "$command" </dev/null || status=$?
        # mxalert's 3 says it wrote a message, which the output shows.
        case $status:$command in
        0:* | 3:*mxalert*) ;;
        *)
            echo "machine-setup: the cycle's \"$command\" ended with status $status"
            failed=1
            ;;
        esac
    done <<EOF
$commands
EOF
    exit $failed
    ;;
esac
