# Sourced by the build scripts: a quiet Wine with a ready prefix and a
# persistent wineserver, so test processes start in milliseconds and CTest's
# test discovery does not race to create the prefix.
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine}"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine: creating prefix $WINEPREFIX"
    wineboot --init >/dev/null 2>&1 </dev/null
fi
wineserver -p >/dev/null 2>&1 </dev/null || true # exits 2 when one already runs
# The first process starts Wine's services, which hold pipes open; start them now.
wine cmd /c exit >/dev/null 2>&1 </dev/null || true
