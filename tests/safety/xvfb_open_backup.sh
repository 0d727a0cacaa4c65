#!/bin/sh
# Runs the real program on a .G21 under Xvfb and drives it as a clerk: Administrare (no password
# set), Esc, Da to "Salvare modificari". Afterwards the archive holds the run's closing log line.
#   xvfb-run -a -s "-screen 0 1280x800x24" tests/safety/xvfb_open_backup.sh PROGRAM_COPY ARCHIVE.G21
# PROGRAM_COPY: a copy of build/bin/Termiva in a scratch folder (its program folder).
set -e
prog=$1
archive=$2
home=$(dirname "$prog")/home
mkdir -p "$home"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/share"
"$prog" "$archive" >/dev/null 2>&1 &
pid=$!
sleep 6
show() { for w in $(xdotool search --onlyvisible --name "." 2>/dev/null); do printf "[%s] " "$(xdotool getwindowname "$w")"; done; echo; }
press() {
    t=$(xdotool search --onlyvisible --name "$1" | tail -1)
    [ -n "$t" ] && xdotool windowfocus --sync "$t" && xdotool key "$2"
    sleep 1.5
    show
}
main=$(xdotool search --name "Termiva  ver" | head -1)
xdotool mousemove --window "$main" 60 45 click 1 # Administrare
sleep 1.5
show
press "Atentie" Return     # no administrator password is set yet
press "Termiva  ver" Escape
press "Confirmare" Return  # Da to "Salvare modificari"
sleep 3
if kill "$pid" 2>/dev/null; then echo "the program did not end"; exit 1; fi
echo "ended"
