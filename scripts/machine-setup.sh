#!/bin/sh
# One-time setup of a Debian machine for the status panel. Run it as root
# after the programs are installed (the .deb puts it in /usr/share/moxbrel/,
# cmake --install in /usr/local/share/moxbrel/); running it again changes
# nothing.
#
#   machine-setup.sh              set the machine up, then run one cycle
#   machine-setup.sh --remove     take away what the setup placed
#   machine-setup.sh --remove --user   ... and the user it created
#
# The setup:
# - creates the user tovik when neither that user nor /home/tovik exists;
#   the project's user owns /home/tovik, and must be tovik, an ordinary
#   account (a uid of UID_MIN in /etc/login.defs or more);
# - installs the Debian packages the programs and the schedule need
#   (net-tools, lm-sensors, cron) and says when no mail transfer agent is
#   there to deliver cron's mail;
# - puts the sensors wrapper at /usr/local/bin/sensors and the label file at
#   /etc/sensors.d/moxbrel.conf, unless a file is there already;
# - creates the project folder, its data/ folder (with the sample template
#   and the sample settings panel.conf, each unless one is there) and the
#   web folder, owned by the project's user;
# - mends what earlier root runs of the programs left: a root-owned log,
#   template, settings, page or picture at one of the panel's names becomes the user's,
#   content kept; the scratch names in /tmp of another owner are removed;
# - with prometheus-node-exporter, installs /etc/cron.d/moxbrel (or, where the
#   panel's systemd units run the schedule, the unit moxbrel-mxexport),
#   whose root line writes the collector's moxbrel.prom; takes away the link
#   and the user's folder there that an earlier setup placed;
# - once, appends a link-down line to a traffic log whose last line's
#   counters are below 2^31: an older netsampler logged them modulo 2^31;
# - installs the shipped crontab for the user when the user has none;
# - last, runs one cycle of the schedule as the user, so the page is there.
# A failed step is named on standard error, with what to do; past one that
# the rest does not need the setup goes on, and ends with status 1.
# What it placed is recorded, with checksums, in /var/lib/moxbrel/placed;
# --remove takes away each of those that is still as placed, and of a
# crontab the user changed since, the panel's lines only; --remove --user
# hands what the removed user kept in /home/tovik and the web folder to root.
#
# Nothing run as the project's user ever holds root's terminal: each such
# step gets a session of its own, its input from a file or a pipe and its
# output through a pipe that this side copies (see as_user). Existing files
# are never overwritten and links are never followed by root: inside
# /home/tovik and the web folder the user does the writing.
set -eu
umask 022
PATH=/usr/sbin:/usr/bin:/sbin:/bin
export PATH
# Root's terminal stays with root: nothing here reads standard input.
exec </dev/null

name=tovik
interface=ppp0
home=/home/tovik
project=/home/tovik/develop/moxbrel
web=/var/www/htdocs/moxbrel
state=/var/lib/moxbrel
placed=$state/placed
exporter=/var/lib/prometheus/node-exporter

said=no
fail() {
    echo "machine-setup: $*" >&2
    said=yes
    exit 1
}

usage() {
    cat <<'EOF'
Usage: machine-setup.sh [--remove [--user]]
One-time root setup of the machine for the moxbrel status panel; see
"On a real machine" in the README and moxbrel(7).
  --remove          take away what the setup placed and that is still as placed
  --remove --user   also the user tovik, when the setup created it
EOF
}

remove=no
remove_user=no
for arg in "$@"; do
    case $arg in
    --remove) remove=yes ;;
    --user) remove_user=yes ;;
    --help)
        usage
        exit 0
        ;;
    *)
        usage >&2
        exit 2
        ;;
    esac
done
[ "$remove_user" = no ] || [ "$remove" = yes ] || {
    usage >&2
    exit 2
}

[ "$(id -u)" -eq 0 ] || fail "run me as root (the packages and /usr/local/bin need it)"
# A command that fails under set -e ends the setup; whatever it printed of
# its own, the setup says that it stopped there.
keys=
trap 'status=$?; [ -z "$keys" ] || rm -f "$keys"
    [ "$status" -eq 0 ] || [ "$said" = yes ] ||
        echo "machine-setup: stopped with status $status at the failure above; mend it, then run me again" >&2' EXIT
# This script's own folder, found before the setup leaves the folder it was
# started in: "sh scripts/machine-setup.sh" names it relative to that one.
here=$(cd "$(dirname "$0")" && pwd -P) || fail "cannot find the folder of $0"
cd /

# The installed files: the prefix is two levels above this script when it
# runs from <prefix>/share/moxbrel (/usr for the .deb, /usr/local for cmake
# --install), else $PREFIX, else whichever of those two holds them.
case $here in
*/share/moxbrel) prefix=${here%/share/moxbrel} ;;
*)
    prefix=${PREFIX:-}
    if [ -z "$prefix" ]; then
        for p in /usr/local /usr; do
            if [ -f "$p/share/moxbrel/index.htm" ]; then
                prefix=$p
                break
            fi
        done
    fi
    prefix=${prefix:-/usr/local}
    ;;
esac
share=$prefix/share/moxbrel
examples=$prefix/share/doc/moxbrel/examples

# shipped <file>: the content of an installed file, which a package may
# have compressed.
shipped() {
    if [ -f "$1" ]; then cat "$1"; else gzip -dc "$1.gz"; fi
}
sha() { sha256sum | cut -d' ' -f1; }
installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}
# What a step of another user's prints (a process of the user's may write
# into the step's output) reaches root's terminal with nothing a terminal
# obeys: each C0 control but line feed and tab, DEL, and each C1 control,
# as a raw byte or in UTF-8, becomes "?"; valid UTF-8 such as "°C" stays.
# A byte outside a valid sequence is "?" from 0x80 to 0x9f (a control to an
# 8-bit terminal) and stays from 0xa0 up (a letter to one). At most 64 KiB
# of a step is copied; one line says how much more was left out.
clean() {
    LC_ALL=C perl -e '
        $| = 1;
        my $utf8 = qr/[\xc2][\xa0-\xbf]|[\xc3-\xdf][\x80-\xbf]|\xe0[\xa0-\xbf][\x80-\xbf]
            |[\xe1-\xec\xee\xef][\x80-\xbf]{2}|\xed[\x80-\x9f][\x80-\xbf]
            |\xf0[\x90-\xbf][\x80-\xbf]{2}|[\xf1-\xf3][\x80-\xbf]{3}|\xf4[\x80-\x8f][\x80-\xbf]{2}/x;
        my ($room, $over, $held, $ended) = (65536, 0, "", 1);
        sub show {
            my $t = shift;
            $t =~ s/($utf8)|[\x00-\x08\x0b-\x1f\x7f-\x9f]|\xc2[\x80-\x9f]/defined $1 ? $1 : "?"/ge;
            print $t;
            $ended = substr($t, -1) eq "\n" if length $t;
        }
        while (sysread STDIN, my $buf, 4096) {
            if ($room == 0) { $over += length $buf; next }
            if (length $buf > $room) { $over += length($buf) - $room; $buf = substr $buf, 0, $room }
            $room -= length $buf;
            $buf = $held . $buf;
            # A sequence cut at the end of a read waits for the next one.
            $held = $room > 0 && $buf =~ s/([\xc2-\xf4][\x80-\xbf]{0,2})\z// ? $1 : "";
            show($buf);
        }
        show($held);
        printf "%s(%d more bytes of the step'"'"'s output left out)\n", $ended ? "" : "\n", $over if $over;
    '
}

# record <kind> <checksum or target> <path>: what the setup placed, for --remove.
record() {
    [ -d "$state" ] || mkdir -m 755 "$state"
    [ -f "$placed" ] && grep -qxF -- "$1 $2 $3" "$placed" && return 0
    printf '%s %s %s\n' "$1" "$2" "$3" >>"$placed"
}
recorded() {
    [ -f "$placed" ] && awk -v k="$1" -v p="$2" '$1 == k && $3 == p { f = 1 } END { exit !f }' "$placed"
}
unrecord() {
    recorded "$1" "$2" || return 0
    rest=$(mktemp "$state/.placed.XXXXXX")
    awk -v k="$1" -v p="$2" '!($1 == k && $3 == p)' "$placed" >"$rest"
    chmod 644 "$rest"
    mv -f -- "$rest" "$placed"
}

# The panel's lines of a crontab: runs_panel(line) is the program a line runs
# (with " 2" for the 150-hour chart), or empty for a setting, a comment or a
# line of someone else's. A guard's "test -x PROGRAM" does not count as a run.
panel_awk='
function runs_panel(line,    f, n, i, j, first, word, key) {
    if (line ~ /^[[:space:]]*(#|$)/) return ""
    n = split(line, f, /[[:space:]]+/)
    if (f[1] == "") { for (i = 1; i < n; i++) f[i] = f[i + 1]; n-- }
    if (f[1] !~ /^@/ && f[1] ~ /=/) return ""
    first = (f[1] ~ /^@/) ? 2 : 6
    for (i = first; i <= n; i++) {
        word = f[i]
        sub(/.*\//, "", word)
        if (word ~ /^(netsampler|tempsampler|netchart|tempchart|statuspage|mxtime|mxexport|nettotals|mxalert)$/ &&
            f[i - 1] != "-x") {
            key = word
            for (j = i + 1; j <= n; j++)
                if (word == "netchart" && f[j] == "2") key = "netchart 2"
            return key
        }
    }
    return ""
}'

# schedule_keys: each line of the crontab on standard input that runs a
# program of the panel, as its runs_panel key, a tab and the line.
schedule_keys() {
    awk "$panel_awk"'
    { key = runs_panel($0); if (key != "") print key "\t" $0 }'
}

# without_panel <shipped crontab>: the crontab on standard input less the
# panel's lines: those that run one of its programs, the comments of the
# shipped crontab, and its PATH, W and MAILTO settings where no line that
# stays needs them (W a line that names $W, the others any command).
without_panel() {
    awk "$panel_awk"'
    NR == FNR { shipped[$0] = 1; next }
    { line[++n] = $0 }
    END {
        for (i = 1; i <= n; i++) {
            l = line[i]
            if (l ~ /^[[:space:]]*$/) continue
            if (l ~ /^[[:space:]]*#/) { if (l in shipped) drop[i] = 1; continue }
            if (l !~ /^[[:space:]]*@/ && l ~ /^[[:space:]]*[A-Za-z_][A-Za-z0-9_]*[[:space:]]*=/) {
                setting[i] = 1
                continue
            }
            if (runs_panel(l) != "") { drop[i] = 1; continue }
            commands = 1
            if (l ~ /\$W([^A-Za-z0-9_]|$)|\$\{W\}/) uses_w = 1
        }
        for (i = 1; i <= n; i++) {
            if (setting[i] && (line[i] in shipped)) {
                name = line[i]
                sub(/^[[:space:]]*/, "", name)
                sub(/[[:space:]]*=.*/, "", name)
                if ((name == "W" && !uses_w) || ((name == "PATH" || name == "MAILTO") && !commands))
                    drop[i] = 1
            }
            if (!drop[i]) print line[i]
        }
    }' "$1" -
}

# drop_crontab <user>: what a user about to go kept of a crontab (its own
# lines, once the panel's went) goes too, or it would outlive the account.
drop_crontab() {
    crontab -l -u "$1" >/dev/null 2>&1 || return 0
    crontab -r -u "$1" && echo "removed the rest of the crontab of $1, who goes"
}

if [ "$remove" = yes ]; then
    [ -f "$placed" ] || {
        echo "Nothing to take away: $placed records nothing the setup placed."
        exit 0
    }
    left=$(mktemp)
    # The newest first: the crontab before the user it belongs to; the files
    # the schedule writes after every line that writes them, and the record
    # itself last of all, so that a removal cut short is taken up again.
    {
        sed -n '1!G;h;$p' "$placed" | grep -v '^output '
        grep '^output ' "$placed"
    } | while read -r kind what path; do
        case $kind in
        file)
            if [ ! -e "$path" ] && [ ! -L "$path" ]; then
                echo "gone already: $path"
            elif [ -f "$path" ] && [ ! -L "$path" ] && [ "$(sha <"$path")" = "$what" ]; then
                rm -f -- "$path"
                echo "removed $path"
            else
                echo "kept $path: changed since the setup placed it"
                echo "$kind $what $path" >>"$left"
            fi
            ;;
        crontab)
            if ! crontab -l -u "$path" >/dev/null 2>&1; then
                echo "gone already: the crontab of $path"
            elif [ "$(crontab -l -u "$path" | sha)" = "$what" ]; then
                crontab -r -u "$path"
                echo "removed the crontab of $path"
            else
                # Changed since: the user's own lines stay, the panel's go.
                ship=$(mktemp)
                shipped "$examples/crontab" >"$ship" 2>/dev/null || :
                rest=$(crontab -l -u "$path" | without_panel "$ship")
                rm -f "$ship"
                if [ -z "$(printf '%s\n' "$rest" | grep -v '^[[:space:]]*$')" ]; then
                    crontab -r -u "$path"
                    echo "removed the crontab of $path: it held nothing but the panel's lines"
                else
                    printf '%s\n' "$rest" | crontab -u "$path" -
                    echo "took the panel's lines out of the crontab of $path; its other lines stay:"
                    # The user's lines reach root's terminal cleaned.
                    printf '%s\n' "$rest" | sed 's/^/    /' | clean
                fi
            fi
            ;;
        link)
            if [ -L "$path" ] && [ "$(readlink -- "$path")" = "$what" ]; then
                rm -f -- "$path"
                echo "removed $path"
            elif [ -e "$path" ] || [ -L "$path" ]; then
                echo "kept $path: changed since the setup placed it"
                echo "$kind $what $path" >>"$left"
            else
                echo "gone already: $path"
            fi
            ;;
        folder)
            # The folder holds the one file the schedule writes there; once
            # the collector's link is gone nothing reads it.
            if [ -d "$path" ] && [ ! -L "$path" ]; then
                [ -d "$path/moxbrel.prom" ] || rm -f -- "$path/moxbrel.prom"
                if rmdir -- "$path" 2>/dev/null; then
                    echo "removed $path"
                else
                    echo "kept $path: it holds more than moxbrel.prom"
                    echo "$kind $what $path" >>"$left"
                fi
            fi
            ;;
        output)
            # The node exporter's file that the root line wrote: once the line
            # is gone, the collector would serve its numbers as if fresh.
            if [ -f "$path" ] && [ ! -L "$path" ] && [ "$(stat -c %u "$path")" -eq 0 ]; then
                rm -f -- "$path"
                echo "removed $path"
            fi
            ;;
        user)
            if [ "$remove_user" = no ]; then
                echo "kept the user $path, whom the setup created (--remove --user takes it away)"
                echo "$kind $what $path" >>"$left"
            elif ! getent passwd "$path" >/dev/null; then
                echo "gone already: the user $path"
            elif gone=$(id -u "$path") && drop_crontab "$path" && deluser "$path" 2>&1 | clean &&
                [ -z "$(getent passwd "$path")" ]; then
                echo "removed the user $path (its home folder stays)"
                # What the user kept goes to root, so that a later account
                # given the same uid gets nothing of it. Only the user's own
                # files: another owner's hard link in the tree stays as it is.
                for d in "$home" "$web"; do
                    [ -d "$d" ] && [ ! -L "$d" ] || continue
                    if chown -R -P --from="$gone" root:root -- "$d" 2>/dev/null; then
                        echo "gave $d to root: no later account of uid $gone gets it"
                    else
                        echo "could not give all of $d to root: chown -R -P --from=$gone root:root $d"
                    fi
                done
            else
                echo "kept the user $path: deluser failed"
                echo "$kind $what $path" >>"$left"
            fi
            ;;
        esac
    done
    [ ! -e "$project" ] || echo "left $project: the logs and the template are $(stat -c %U -- "$project")'s"
    [ ! -e "$web" ] || echo "left $web: the page and its pictures"
    if [ -s "$left" ]; then
        sed -n '1!G;h;$p' "$left" >"$placed"
    else
        rm -f "$placed"
        rmdir "$state" 2>/dev/null || true
        echo "removed $placed, the setup's record"
    fi
    rm -f "$left"
    exit 0
fi

for f in "$share/index.htm" "$share/panel.conf" "$examples/sensors-wrapper" "$examples/sensors.d/moxbrel.conf" \
    "$examples/crontab" "$share/layout.sh"; do
    [ -f "$f" ] || [ -f "$f.gz" ] ||
        fail "$f is missing: install the programs first (cmake --install, or the .deb), or set PREFIX"
done
# The steps run as the project's user, kept beside this script: root reads
# them here, once, and hands the text to the user's shell, so nothing the
# user can change is what runs, and root runs none of it.
[ -f "$here/machine-setup-steps.sh" ] && steps=$(cat -- "$here/machine-setup-steps.sh") ||
    fail "$here/machine-setup-steps.sh is missing: it belongs beside me; install the programs again (cmake --install, or the .deb)"
# The names of the files the installed programs meet at, as their build's
# layout has them (cmake/Layout.cmake): only the names, read in a subshell,
# as the folders and the user are this script's own, above.
layout() { (. "$share/layout.sh" && eval "printf '%s' \"\$$1\""); }
traffic_log=$(layout traffic_log)
temperature_log=$(layout temperature_log)
template_dir=$(layout template_dir)
page=$(layout page)
settings=$(layout settings)
pictures=$(layout pictures)
totals=$(layout totals)
scratch=$(layout scratch)

# The project's user owns /home/tovik. On a fresh machine neither is there
# yet, and the setup creates both.
if [ ! -e "$home" ] && [ ! -L "$home" ] && ! getent passwd "$name" >/dev/null; then
    command -v adduser >/dev/null || fail "adduser is missing: apt-get install adduser, then run me again"
    adduser --disabled-password --gecos '' "$name" 2>&1 | clean
    getent passwd "$name" >/dev/null || fail "adduser could not create the user $name"
    record user - "$name"
    echo "created the user $name"
fi
if [ -L "$home" ]; then
    fail "$home is a link; I do not follow it"
elif [ ! -d "$home" ]; then
    group=$(id -gn "$name" 2>/dev/null || echo "$name")
    fail "$home is missing, though the user $name exists: make it with
    install -d -o $name -g $group -m 755 $home"
fi
uid=$(stat -c %u "$home")
gid=$(stat -c %g "$home")
if [ "$uid" -eq 0 ]; then
    if getent passwd "$name" >/dev/null; then
        fail "$home is owned by root: it must belong to the project's user; give it to $name with
    chown $name:$(id -gn "$name") $home"
    fi
    fail "$home is owned by root: it must belong to the project's user; create $name and give it the folder with
    adduser --disabled-password --gecos '' --no-create-home $name && chown $name:$name $home"
fi
user=$(getent passwd "$uid" | cut -d: -f1)
[ -n "$user" ] || fail "$home belongs to uid $uid, which has no account: create it, or chown $home"
# Only the account named $name, an ordinary one, gets the panel: a folder
# that came to belong to a system account (www-data) or to another name
# (one that took over a removed user's uid) would get it the schedule and
# the web folder.
if [ "$user" != "$name" ]; then
    if getent passwd "$name" >/dev/null; then
        fail "$home belongs to $user (uid $uid), not to $name: give it to $name with
    chown $name:$(id -gn "$name") $home"
    fi
    fail "$home belongs to $user (uid $uid), not to $name: create $name and give it the folder with
    adduser --disabled-password --gecos '' --no-create-home $name && chown $name:$name $home"
fi
uid_min=$(awk '$1 == "UID_MIN" { v = $2 } END { print v }' /etc/login.defs 2>/dev/null || true)
case $uid_min in "" | *[!0-9]*) uid_min=1000 ;; esac
[ "$uid" -ge "$uid_min" ] ||
    fail "$home belongs to $name with uid $uid, a system account (UID_MIN in /etc/login.defs is $uid_min): the panel runs as an ordinary user; give $name a uid of $uid_min or more (usermod -u)"
group=$(getent group "$gid" | cut -d: -f1)
group=${group:-$gid}

missing=
for p in net-tools lm-sensors cron; do
    installed "$p" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi
if [ ! -f /usr/sbin/sendmail ] || [ ! -x /usr/sbin/sendmail ]; then
    echo "note: no mail transfer agent is installed (no /usr/sbin/sendmail), so cron throws the"
    echo "      programs' messages away: install one (apt-get install exim4-daemon-light), or"
    echo "      run the schedule by the systemd units instead, whose messages reach the journal"
fi

# Runs its arguments with no descriptor open but 0, 1 and 2: whatever root's
# shell was handed (past 9, where sh cannot name them) stays with root. The
# loop takes no redirection: bash would keep its standard error in a copy
# past 9 meanwhile, which the loop would close, and the steps' standard
# error would stay where the redirection sent it. The descriptor that the
# listing itself used is gone by the time the loop comes to it.
only_012='for fd in /proc/$$/fd/*; do
    fd=${fd##*/}
    [ "$fd" -le 2 ] || [ ! -L "/proc/$$/fd/$fd" ] || eval "exec $fd>&-"
done
exec "$@"'

# step_failed <step> <status> <what to do>: says on standard error that a
# step run as the user failed, and counts it.
failures=0
step_failed() {
    echo "machine-setup: the step $1, run as $user, failed with status $2: $3" >&2
    failures=$((failures + 1))
}
again="mend what the lines above name, then run me again"

# as_user <step> <arguments...>: one of the steps of machine-setup-steps.sh
# as the project's user, in a session of its own (setsid, so no controlling terminal), its
# input what the caller redirects (a file or a pipe, never a terminal), its
# output and its error output through one pipe that this side copies,
# cleaned, and no other descriptor. So no process of the user's, attached to the step, finds
# root's terminal to push input into.
# Its status is the step's (the && || keeps set -e, which a subshell may
# take up again, from ending the group before the status is passed on).
as_user() {
    {
        status=$({ {
            bash -c "$only_012" bash setsid -w setpriv --reuid="$uid" --regid="$gid" --clear-groups \
                env -i PATH=/usr/bin:/bin HOME="$home" USER="$user" LOGNAME="$user" SHELL=/bin/sh \
                sh -c "$steps" sh "$@" 2>&1 3>&- 4>&- &&
                echo 0 >&3 || echo $? >&3
        } | clean >&4; } 3>&1)
    } 4>&1
    return "${status:-1}"
}

# place_text <destination> <mode>: standard input as a file of root's at
# destination unless anything (a file, a folder, a link, even a dangling
# one) is there. The fresh file's name begins with a dot, in the same
# folder, so that cron and the like skip it until it is complete.
place_text() {
    if [ -e "$1" ] || [ -L "$1" ]; then
        cat >/dev/null
        echo "kept $1"
        return
    fi
    tmp=$(mktemp "$(dirname "$1")/.moxbrel.XXXXXX")
    cat >"$tmp"
    chmod "$2" "$tmp"
    if ln -T "$tmp" "$1" 2>/dev/null; then
        record file "$(sha <"$tmp")" "$1"
        echo "placed $1"
    else
        echo "kept $1"
    fi
    rm -f "$tmp"
}

# place <source> <destination> <mode>: a copy of the shipped source, by
# place_text.
place() {
    # An earlier setup placed the shipped file without a record.
    if [ -f "$2" ] && [ ! -L "$2" ] && ! recorded file "$2" &&
        [ "$(sha <"$2")" = "$(shipped "$1" | sha)" ]; then
        record file "$(sha <"$2")" "$2"
    fi
    shipped "$1" | place_text "$2" "$3"
}

# folder <path>: a real folder, made when missing; a link is refused.
folder() {
    [ ! -L "$1" ] || fail "$1 is a link; I do not follow it"
    [ -d "$1" ] || mkdir -m 755 "$1"
}

place "$examples/sensors-wrapper" /usr/local/bin/sensors 755
folder /etc/sensors.d
place "$examples/sensors.d/moxbrel.conf" /etc/sensors.d/moxbrel.conf 644

# The web folder's two parents (by default /var/www and /var/www/htdocs), root's.
parent=${web%/*}
for dir in "${parent%/*}" "$parent"; do
    [ -z "$dir" ] || folder "$dir"
done
web_ours=yes
if [ -L "$web" ]; then
    fail "$web is a link; I do not follow it"
elif [ ! -d "$web" ]; then
    mkdir -m 755 "$web"
    chown -h "$uid:$gid" "$web"
    echo "made $web for $user"
elif [ "$(stat -c %u "$web")" -ne "$uid" ]; then
    web_ours=no
    echo "note: $web is not $user's; the schedule needs to write there:"
    echo "    chown $user:$group $web"
fi

# The programs' scratch files in /tmp are made anew by every run. In sticky
# /tmp one of another owner (left by a root run, or planted) cannot be
# replaced: such a file, link or folder goes (rm never follows a link). The
# programs go on beside one that stays, and so does the setup: another
# user's folder that keeps filling, or holds a mount, never stops it here.
for f in $scratch; do
    f=/tmp/$f
    owner=$(stat -c %u -- "$f" 2>/dev/null) || continue
    [ "$owner" -ne "$uid" ] || continue
    if rm -rf --one-file-system -- "$f" 2>/dev/null; then
        echo "removed $f, left by another user"
    else
        echo "could not remove $f of uid $owner: the programs go on beside it; remove it by hand"
    fi
done

# The home folder is the user's: what is done there is done as the user.
as_user folders "$project" "$group" || {
    step_failed folders $? "the project folder $project and its data/ must be $user's to write; $again"
    said=yes
    exit 1
}
shipped "$share/index.htm" | as_user template "$project/data/index.htm" || {
    step_failed template $? "the page has no template ($project/data/index.htm); $again"
    said=yes
    exit 1
}
# The sample settings, every key at its default, placed the same way: a
# settings file that is there is the user's and is kept.
shipped "$share/panel.conf" | as_user template "$project/$template_dir/$settings" ||
    step_failed template $? "no sample settings ($project/$template_dir/$settings): the programs use every default; $again"

# root_copy <file> <copy>: a file in one of the user's folders, read by root
# into <copy> (a fresh file of root's), if it is a plain file of root's with
# no other name. The folder is entered without links on the way (pwd -P must
# give its path back); the file is opened once, without following a link and
# without waiting on a FIFO, and checked, read and measured on that one
# descriptor, so no file swapped in by name meanwhile is ever read. Prints
# the copy's mode (the file's, less o+w and the set-id bits) and its size.
# Exit status 4: the folder is reached through a link; other than 0: the
# file is not (or no longer) what was checked.
root_copy() (
    cd -P -- "${1%/*}" 2>/dev/null && [ "$(pwd -P)" = "${1%/*}" ] || exit 4
    exec perl -e '
        use Fcntl qw(O_RDONLY O_NOFOLLOW O_NONBLOCK S_ISREG);
        my ($name, $copy) = @ARGV;
        sysopen(my $in, $name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK) or exit 1;
        my @st = stat($in) or exit 1;
        S_ISREG($st[2]) && $st[4] == 0 && $st[3] == 1 or exit 2;
        my ($data, $n) = ("", 0);
        while ($n = sysread($in, $data, 65536, length $data)) {}
        defined $n && length($data) == $st[7] or exit 3;
        open(my $out, ">>", $copy) or exit 1;
        binmode $out;
        print $out $data and close $out or exit 1;
        printf "%o %d\n", $st[2] & 0775, $st[7];
    ' "${1##*/}" "$2"
)

# mend <file>: a file that a run as root left at one of the panel's names,
# which the user's runs cannot write. Only a plain root-owned file with no
# other link to it is mended; the user makes the copy and renames it over.
# A file of the user's there that every user may write is made the user's
# alone.
mend() {
    f=$1
    info=$(stat -c '%u:%h:%a:%F' -- "$f" 2>/dev/null) || return 0
    IFS=: read -r fuid links mode kind <<EOF
$info
EOF
    case $kind in regular*file) ;; *) return 0 ;; esac
    if [ "$fuid" -eq "$uid" ]; then
        [ $((0$mode & 2)) -eq 0 ] || as_user unshared "$f" ||
            step_failed unshared $? "$f stays writable by every user; make it $user's alone with
    setsid -w runuser -u $user -- chmod o-w $f </dev/null 2>&1 | cat"
        return 0
    fi
    if [ "$fuid" -ne 0 ]; then
        echo "left $f: it belongs to $(stat -c %U -- "$f") (uid $fuid), not to $user"
        return 0
    fi
    if [ "$links" -ne 1 ]; then
        echo "left $f: root's, with $links names; remove it or give it to $user"
        return 0
    fi
    copy=$(mktemp)
    status=0
    got=$(root_copy "$f" "$copy") || status=$?
    if [ "$status" -eq 4 ]; then
        echo "left $f: root's, but its folder is reached through a link; give it to $user by hand"
    elif [ "$status" -ne 0 ]; then
        echo "left $f: it changed while it was checked; run me again"
    else
        read -r new size <<EOF
$got
EOF
        as_user mend "$f" "$new" "$size" "$(sha <"$copy")" <"$copy" ||
            step_failed mend $? "$f stays root's, and $user's runs cannot write it; $again"
    fi
    rm -f -- "$copy"
}

for f in "$traffic_log" "$temperature_log" "$template_dir/$page" "$template_dir/$settings"; do
    mend "$project/$f"
done
if [ "$web_ours" = yes ]; then
    # The pages and the pictures by their names of today, then the pictures
    # as BMP, as they were once.
    for f in "$page" "$totals" $pictures $(printf '%s\n' $pictures | sed -n 's/[.]png$/.bmp/p'); do
        mend "$web/$f"
    done
fi

# Counters were logged modulo 2^31 before they were logged whole: the user
# appends one link-down line to the traffic log once, after this setup's
# first run, so the jump to the first whole counter is no traffic.
if ! recorded wholecounters "$project/$traffic_log"; then
    if as_user wholecounters "$project/$traffic_log" "$(date +%s)"; then
        record wholecounters - "$project/$traffic_log"
    else
        step_failed wholecounters $? "$project/$traffic_log has no link-down line after its older counters; $again"
    fi
fi

# A template kept from before the pictures became PNG shows pictures that
# no longer change.
if ! shipped "$examples/crontab" | grep -v '^#' | grep -q -e 'net1\.bmp' -e 'net2\.bmp' -e 'temp\.bmp'; then
    as_user oldnames "$project/data/index.htm" ||
        step_failed oldnames $? "the template $project/data/index.htm could not be checked for the older .bmp pictures; $again"
fi

# The node exporter's textfile collector reads *.prom in its root-owned
# folder, and only root writes there: the root line in /etc/cron.d/moxbrel
# (or, on the systemd route, the unit moxbrel-mxexport) runs mxexport -o
# moxbrel.prom as root, which reads the logs as the user and writes the
# file itself, so no one else can put a FIFO, a link or a huge file where
# the collector reads. An earlier setup's link from there to a folder of the
# user's, and that folder, are taken away.
units=
for f in /etc/systemd/system/moxbrel-*.timer; do
    [ -e "$f" ] || [ -L "$f" ] || continue
    [ "$f" = /etc/systemd/system/moxbrel-mxexport.timer ] || units="$units$f
"
done
if installed prometheus-node-exporter && [ -d "$exporter" ] && [ ! -L "$exporter" ]; then
    old=$exporter/moxbrel
    if [ -L "$exporter/moxbrel.prom" ] && [ "$(readlink -- "$exporter/moxbrel.prom")" = moxbrel/moxbrel.prom ]; then
        rm -f -- "$exporter/moxbrel.prom"
        unrecord link "$exporter/moxbrel.prom"
        echo "removed the link $exporter/moxbrel.prom -> moxbrel/moxbrel.prom"
    fi
    if [ -d "$old" ] && [ ! -L "$old" ]; then
        crontab -l -u "$user" 2>/dev/null | grep -v '^[[:space:]]*#' | grep -F -- "$old/" |
            while IFS= read -r line; do
                echo "note: $user's crontab still writes into $old/, which is gone: take out (crontab -u $user -e)"
                echo "    $line" | clean
            done
        if [ "$(stat -c %u "$old")" -eq "$uid" ]; then
            as_user promgone "$old" ||
                step_failed promgone $? "$old/moxbrel.prom stays; $again"
        fi
        if rmdir -- "$old" 2>/dev/null; then
            unrecord folder "$old"
            echo "removed $old"
        else
            echo "kept $old: it holds more than moxbrel.prom, or is not $user's"
        fi
    fi
    if [ -n "$units" ]; then
        for f in moxbrel-mxexport.service moxbrel-mxexport.timer; do
            place "$examples/systemd/$f" "/etc/systemd/system/$f" 644
        done
        echo "note: enable the node exporter's unit with: systemctl daemon-reload && systemctl enable --now moxbrel-mxexport.timer"
    else
        folder /etc/cron.d
        cron_d=/etc/cron.d/moxbrel
        shipped "$examples/cron.d/moxbrel" | sed "s|/usr/bin/mxexport|$prefix/bin/mxexport|g" |
            place_text "$cron_d" 644
    fi
    # The first file now, as the root line makes it; its messages come
    # through a pipe, cleaned.
    if { "$prefix/bin/mxexport" -o "$exporter/moxbrel.prom" </dev/null 2>&1 && echo "made $exporter/moxbrel.prom"; } | clean; then
        record output - "$exporter/moxbrel.prom"
    fi
fi

if crontab -u root -l 2>/dev/null | grep -v '^[[:space:]]*#' |
    grep -q -e netsampler -e tempsampler -e statuspage -e netchart -e tempchart -e nettotals -e mxalert; then
    echo "note: root's crontab runs programs of the panel: take those lines out (crontab -e)"
fi

keys=$(mktemp)

shipped_sum=$(shipped "$examples/crontab" | sha)
if [ -n "$units" ]; then
    echo "no crontab installed: the systemd units of the panel run the schedule"
elif crontab -l -u "$user" >/dev/null 2>&1; then
    if [ "$(crontab -l -u "$user" | sha)" = "$shipped_sum" ]; then
        recorded crontab "$user" || record crontab "$shipped_sum" "$user"
        echo "kept the crontab of $user: the shipped one"
    else
        # The user's own crontab: a shipped line counts as there when one of
        # the user's runs the same program (an older form of it too).
        crontab -l -u "$user" | schedule_keys | cut -f1 | sort -u >"$keys"
        missing=$(shipped "$examples/crontab" | schedule_keys |
            awk -F '\t' 'NR == FNR { have[$1] = 1; next } !($1 in have) { print $2 }' "$keys" -)
        if [ -z "$missing" ]; then
            echo "kept the crontab of $user"
        else
            cat <<EOF
kept the crontab of $user, which runs none of these lines of the shipped one
($examples/crontab); add them with "crontab -u $user -e":
$missing
EOF
        fi
    fi
else
    shipped "$examples/crontab" | crontab -u "$user" -
    record crontab "$(crontab -l -u "$user" | sha)" "$user"
    echo "installed the shipped crontab for $user"
fi

# One cycle now, so the page and its pictures are there with real readings
# rather than at the schedule's next turn.
echo "Running the schedule once as $user:"
if shipped "$examples/crontab" | as_user cycle; then
    echo "Done: the page is $web/index.htm."
else
    step_failed cycle $? "a command of the schedule failed (named above), and the schedule will run it again; mend what it says (README, \"Everything shows -1\"), then run me again"
fi
as_user samples "$project/$traffic_log" "$project/$temperature_log" "$interface" ||
    step_failed samples $? "the first samples could not be checked; $again"
cat <<EOF

Check that /usr/local/bin/sensors prints the four readings the panel reads,
"CPU Temp", "M/B Temp", "temp3" and "CPU Fan", with the values that
/usr/bin/sensors shows for them (adapt /etc/sensors.d/moxbrel.conf otherwise).
EOF
if [ "$failures" -gt 0 ]; then
    echo "machine-setup: $failures step(s) failed (named above); the rest is set up" >&2
    said=yes
    exit 1
fi
