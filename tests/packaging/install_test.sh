#!/usr/bin/env bash
# usage: install_test.sh CMAKE BUILD-FOLDER VERSION
# Installs the build into a temporary prefix, checks what a desktop reads from it, and
# runs the installed programs with a configuration folder of their own.
set -euo pipefail
cmake=$1 build=$2 version=$3

work=$(mktemp -d)
server_pid= gui_pid=
cleanup() {
    [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
    [ -z "$gui_pid" ] || kill -KILL "$gui_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# Waits up to ten seconds for a condition.
wait_for() {
    for _ in $(seq 100); do
        if "$@"; then return 0; fi
        sleep 0.1
    done
    return 1
}

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

# What the desktop reads.
desktop=$prefix/share/applications/nameprobe.desktop
desktop-file-validate "$desktop" || fail "desktop entry"
appstreamcli validate --no-net "$prefix/share/metainfo/com.quorvanta.nameprobe.metainfo.xml" >/dev/null ||
    fail "metainfo"
for page in nameprobe nameprobe-cli; do
    warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man page $page: $warnings"
    MANWIDTH=80 man -l "$prefix/share/man/man1/$page.1" 2>/dev/null | grep -q "Nameprobe $version" ||
        fail "man page $page does not name version $version"
done
exec_name=$(sed -n 's/^Exec=//p' "$desktop")
icon_name=$(sed -n 's/^Icon=//p' "$desktop")
[ -x "$prefix/bin/$exec_name" ] || fail "Exec=$exec_name is not an installed program"
for size in 16 32 48; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon_name.png
    # Width and height of the PNG header, big-endian at bytes 16 and 20.
    [ "$(od -An -tu1 -j16 -N8 "$png" 2>/dev/null | tr -s ' ')" = " 0 0 0 $size 0 0 0 $size" ] ||
        fail "$png is missing or not $size x $size"
done
[ -s "$prefix/share/icons/hicolor/scalable/apps/$icon_name.svg" ] || fail "no scalable icon"
for name in zones.xml about.rtf rdap.json; do
    [ -s "$prefix/share/nameprobe/$name" ] || fail "$name is not shipped"
done

export XDG_CONFIG_HOME=$work/config
mkdir -p "$work/elsewhere"
cd "$work/elsewhere"
cli=$prefix/bin/nameprobe-cli

[ "$("$cli" --version)" = "nameprobe-cli $version" ] || fail "--version"
help=$("$cli" --help | tr -s ' \n' ' ')
[[ $help == *"$XDG_CONFIG_HOME/nameprobe when it is there, else in $prefix/share/nameprobe"* ]] ||
    fail "--help does not name the folders in use: $help"

# A WHOIS server on loopback that answers every query with the name it was asked.
python3 - "$work/port" <<'PYTHON' &
import os, socket, sys
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(8)
server.settimeout(120)
with open(sys.argv[1] + ".new", "w") as f:
    f.write(str(server.getsockname()[1]))
os.rename(sys.argv[1] + ".new", sys.argv[1])
while True:
    connection, _ = server.accept()
    connection.settimeout(10)
    query = b""
    while not query.endswith(b"\r\n"):
        piece = connection.recv(1024)
        if not piece:
            break
        query += piece
    connection.sendall(b"Domain Name: " + query.strip().upper() + b"\r\nRegistrar: Loopback\r\n")
    connection.close()
PYTHON
server_pid=$!
wait_for test -s "$work/port" || fail "the test server did not start"
port=$(cat "$work/port")

out=$("$cli" -h 127.0.0.1 -p "$port" example.com) || fail "lookup with the shipped zones: $out"
[[ $out == *"Domain Name: EXAMPLE.COM"* ]] || fail "no answer from the loopback server: $out"

# The window, installed: everything it writes goes to the configuration folder.
find "$prefix" -printf '%p %s %T@ %m\n' | sort >"$work/prefix.before"
QT_QPA_PLATFORM=offscreen "$prefix/bin/nameprobe" &
gui_pid=$!
handles_term() {
    local caught
    caught=$(sed -n 's/^SigCgt:\s*//p' "/proc/$gui_pid/status" 2>/dev/null) || return 1
    [ -n "$caught" ] && (((0x$caught >> 14) & 1))
}
wait_for handles_term || fail "the window did not start"
wait_for test -s "$XDG_CONFIG_HOME/nameprobe/zones.xml" || fail "zones.xml was not copied"
sleep 0.5
kill -TERM "$gui_pid"
gone() { ! kill -0 "$gui_pid" 2>/dev/null; }
wait_for gone || fail "the window did not end on SIGTERM"
status=0
wait "$gui_pid" || status=$?
gui_pid=
[ "$status" -eq 0 ] || fail "the window ended with status $status"

user=$XDG_CONFIG_HOME/nameprobe
grep -q "<Window>" "$user/settings.xml" 2>/dev/null || fail "settings.xml with the window's place is not in $user"
cmp -s "$user/zones.xml" "$prefix/share/nameprobe/zones.xml" || fail "zones.xml is not the shipped one"
cmp -s "$user/rdap.json" "$prefix/share/nameprobe/rdap.json" || fail "rdap.json is not the shipped one"
[ ! -e "$user/about.rtf" ] || fail "about.rtf was copied"
find "$prefix" -printf '%p %s %T@ %m\n' | sort >"$work/prefix.after"
cmp -s "$work/prefix.before" "$work/prefix.after" ||
    fail "the window wrote under the prefix: $(diff "$work/prefix.before" "$work/prefix.after")"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "the window wrote into the folder it was started from"

# The user's zones now win: send .com to the loopback server without naming it.
sed -i 's/servers="whois.verisign-grs.com"/servers="127.0.0.1"/' "$user/zones.xml"
out=$("$cli" -p "$port" example.com) || fail "lookup with the user's zones: $out"
[[ $out == *"Whois server for requested address:  127.0.0.1"* && $out == *"Domain Name: EXAMPLE.COM"* ]] ||
    fail "the user's zones.xml was not used: $out"
echo "installed layout works"
