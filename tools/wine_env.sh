# Sourced by the build scripts: a quiet Wine with a ready prefix and a
# persistent wineserver, so test processes start in milliseconds and CTest's
# test discovery does not race to create the prefix.
#
# The server must be started persistent (-p) and stay up for the whole run.
# Debian's wineserver wrapper starts an on-demand server with -p0: it shuts
# down the moment no Wine process of the prefix runs, which between two tests
# happens now and then. Processes that start during that shutdown wait up to
# seconds for the next server, and those it finds attached are killed. A
# server that already runs keeps its own persistence (`wineserver -p` cannot
# change it), so an on-demand one (for instance the one that created the
# prefix) is let go first.
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine}"

# The process id of the wineserver that serves $WINEPREFIX, if one runs: its
# working folder is named after the prefix's device and inode.
wine_env_server_pid() {
    wine_env_dir="server-$(stat -c %D "$WINEPREFIX")-$(printf %x "$(stat -c %i "$WINEPREFIX")")"
    for wine_env_pid in $(pgrep '^wineserver'); do
        if [ "$(basename "$(readlink "/proc/$wine_env_pid/cwd" 2>/dev/null)")" = "$wine_env_dir" ]; then
            echo "$wine_env_pid"
            return
        fi
    done
}

# Whether that server stays between two tests: its last -p option has no
# number, or one of at least a minute (the bench's launcher starts one with
# -p900); the on-demand one has -p0.
wine_env_server_persistent() {
    wine_env_p=$(tr '\0' '\n' <"/proc/$1/cmdline" 2>/dev/null | grep -- '^-p' | tail -n 1)
    case "$wine_env_p" in
    -p) return 0 ;;
    -p[0-9]*) [ "${wine_env_p#-p}" -ge 60 ] ;;
    *) return 1 ;;
    esac
}

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine: creating prefix $WINEPREFIX"
    wineboot --init >/dev/null 2>&1 </dev/null
fi
wine_env_pid=$(wine_env_server_pid)
if [ -n "$wine_env_pid" ] && ! wine_env_server_persistent "$wine_env_pid"; then
    echo "wine: waiting for the on-demand wineserver of $WINEPREFIX to end, to start a persistent one"
    wineserver -w </dev/null
    wine_env_pid=
fi
if [ -z "$wine_env_pid" ]; then
    wineserver -p >/dev/null 2>&1 </dev/null || true # exits 2 if another started it meanwhile
fi
# The first process starts Wine's services, which hold pipes open; start them now.
wine cmd /c exit >/dev/null 2>&1 </dev/null || true

# Wine's desktop process starts with the first process that needs it (any
# that draws text) and ends a second after the last process of the desktop.
# It keeps the Unix standard error of the process that started it: were that
# a test, CTest would wait for the end of the test's output until the desktop
# process ended, which while other tests run may be minutes. So it is started
# here, with no output of ours, and held for as long as this shell runs by a
# keeper: a cmd that waits for a line on a pipe this shell holds open (file 9).
# rundll32 makes its window before it looks for the entry point it is given,
# so it returns once the desktop is up.
if [ -z "${WINE_ENV_KEEPER:-}" ] || ! kill -0 "$WINE_ENV_KEEPER" 2>/dev/null; then
    wine_env_fifo=$(mktemp -u)
    mkfifo "$wine_env_fifo"
    wine cmd <"$wine_env_fifo" >/dev/null 2>&1 9>&- &
    export WINE_ENV_KEEPER=$!
    exec 9>"$wine_env_fifo"
    rm -f "$wine_env_fifo"
    wine rundll32.exe user32.dll,StartTheDesktop >/dev/null 2>&1 </dev/null 9>&- || true
fi
unset wine_env_dir wine_env_pid wine_env_fifo wine_env_p
