#!/usr/bin/env bash
# Runs the installed desktop program as a normal user on a virtual screen: it must write its page to
# that user's cache folder, show it in the result window, and delete it on Exit.
# Needs root (it adds and removes the user), Xvfb, xdotool, ImageMagick and xwininfo.
# Usage: check-user-run.sh [--deb FILE] [--picture FILE]
#   --deb FILE      install this package first and remove it afterwards
#                   (without it, the quenvar already installed is checked)
#   --picture FILE  keep the picture of the result window there
set -euo pipefail

user=quenvartest
deb=
picture=
while [ $# -gt 0 ]; do
    case $1 in
    --deb) deb=$(realpath "$2"); shift 2 ;;
    --picture) picture=$(realpath -m "$2"); shift 2 ;;
    *) echo "usage: $0 [--deb FILE] [--picture FILE]" >&2; exit 2 ;;
    esac
done
[ "$(id -u)" -eq 0 ] || { echo "check-user-run.sh: run as root" >&2; exit 2; }
for tool in Xvfb xdotool xwininfo import convert runuser useradd; do
    command -v "$tool" >/dev/null || { echo "check-user-run.sh: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quenvar-user-run.XXXXXX")
chmod 755 "$work"
added_user=0
installed_package=0
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    if [ "$added_user" = 1 ]; then
        userdel -r "$user" 2>"$work/userdel.log" || cat "$work/userdel.log" >&2
    fi
    if [ "$installed_package" = 1 ]; then
        apt-get remove -y -q quenvar >"$work/remove.log" 2>&1 || cat "$work/remove.log" >&2
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
    echo "FAIL: $*" >&2
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}

if [ -n "$deb" ]; then
    dpkg-query -W quenvar >/dev/null 2>&1 && fail "quenvar is installed already: remove it or drop --deb"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >"$work/install.log" 2>&1 ||
        fail "apt-get install $deb"
    installed_package=1
fi
program=$(command -v quenvar) || fail "quenvar is not installed"
program_folder=$(dirname "$(realpath "$program")")

id "$user" >/dev/null 2>&1 && fail "user $user exists already"
useradd -m -s /bin/sh "$user"
added_user=1
home=$(getent passwd "$user" | cut -d: -f6)
page=$home/.cache/Quenvar/temp.html
runtime=$work/runtime
install -d -m 700 -o "$user" "$runtime"

# Xvfb allows local clients of any user: the program runs as the user, the driving as root.
Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start"
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY

# The user's own environment only: no sandbox switch, so the web view runs as it would for them.
runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" PATH=/usr/bin:/bin \
    DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$runtime" LANG=C.UTF-8 QT_QPA_PLATFORM=xcb \
    "$program" >"$work/program.log" 2>&1 &
runner=$!
pids+=("$runner")

find_window() {
    local id
    for _ in $(seq 300); do
        kill -0 "$runner" 2>/dev/null || fail "the program ended"
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1) || true
        if [ -n "$id" ] && xwininfo -id "$id" >/dev/null 2>&1; then
            echo "$id"
            return
        fi
        sleep 0.1
    done
    fail "no window titled $1"
}
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
        /^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF} END {print x, y, w, h}'
}
click() {
    local x y
    read -r x y _ < <(geometry "$1")
    xdotool mousemove --sync $((x + $2)) $((y + $3)) click 1
    sleep 0.3
}
# Centre x of each menu entry, found as the runs of ink in a picture of the menu bar.
menu_entries() {
    timeout 30 convert "$1" -crop "$2x$(($3 - 6))+0+3" +repage -colorspace gray -threshold 85% \
        -negate -filter box -resize "$2x1!" -depth 8 txt:- |
        awk -F'[ ,:()]+' 'NR > 1 && $4 > 0 {print $1}' |
        awk 'start == "" {start = $1; end = $1; next}
             $1 - end > 5 {print int((start + end) / 2); start = $1}
             {end = $1}
             END {if (start != "") print int((start + end) / 2)}'
}
link_share() {
    timeout 30 convert "$1" -fuzz 10% -fill black +opaque '#0000EE' -fill white -opaque '#0000EE' \
        -format '%[fx:mean]' info:
}

main=$(find_window '^Quenvar v\.1\.0-beta$')
program_pid=$(xdotool getwindowpid "$main")
[ "$(stat -c %U "/proc/$program_pid")" = "$user" ] || fail "the program does not run as $user"
pids+=("$program_pid")
sleep 1
read -r _ _ width height < <(geometry "$main")
menu_height=$((height - 346))
timeout 30 import -window "$main" "$work/menu.png"
mapfile -t entries < <(menu_entries "$work/menu.png" "$width" "$menu_height")
[ ${#entries[@]} -eq 5 ] || fail "expected 5 menu entries, found ${#entries[@]}"

[ ! -e "$page" ] || fail "$page exists before Run"
click "$main" $((8 + 180)) $((menu_height + 48 + 40))
xdotool type --delay 30 'Quenvartest'
click "$main" $((440 + 36)) $((menu_height + 312 + 12))

for _ in $(seq 100); do
    [ -s "$page" ] && break
    sleep 0.1
done
[ -s "$page" ] || fail "no page at $page"
[ "$(stat -c %U "$page")" = "$user" ] || fail "$page is not owned by $user"
grep -q '<a href="Quenvartest.html">Quenvartest</a>' "$page" || fail "$page lacks the link"
[ ! -e "$program_folder/temp.html" ] || fail "a page was written to $program_folder"
echo "page written: $page"

result=$(find_window '^Resultat$')
shown=0
for _ in $(seq 120); do
    timeout 30 import -window "$result" "$work/result.png" 2>/dev/null || true
    if [ -s "$work/result.png" ] && awk "BEGIN {exit !($(link_share "$work/result.png") > 0)}"; then
        shown=1
        break
    fi
    sleep 0.5
done
[ "$shown" = 1 ] || fail "the result window shows no link"
echo "result window shows the link"

# No sandbox switch is set, so the web view's helpers must have entered Chromium's sandbox: a user
# namespace of their own, which a kernel without unprivileged user namespaces would refuse.
sandboxed=0
for helper in $(pgrep -u "$user" || true); do
    [ "$(readlink "/proc/$helper/ns/user")" != "$(readlink "/proc/$program_pid/ns/user")" ] &&
        sandboxed=1
done
[ "$sandboxed" = 1 ] || fail "the web view's helpers do not run in their sandbox"
echo "web view helpers sandboxed"
if [ -n "$picture" ]; then
    sleep 1
    timeout 30 import -window "$result" "$picture"
    echo "picture: $picture"
fi

# The result window may cover the main window's menu.
xdotool windowraise "$main"
sleep 0.3
click "$main" "${entries[4]}" $((menu_height / 2))
for _ in $(seq 100); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$program_pid" 2>/dev/null && fail "Exit did not end the program"
[ ! -e "$page" ] || fail "Exit left $page"
[ ! -e "$page.lock" ] || fail "Exit left $page.lock"
echo "Exit deleted the page"
echo "user run OK"
