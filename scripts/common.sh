# shellcheck shell=bash
# Sourced by the scripts once $root is set: what they would otherwise each write again.

# Build jobs: QUORVEL_JOBS, else the two cores CI has.
jobs=${QUORVEL_JOBS:-2}

# Starts an X server on a free display, WIDTHxHEIGHT ($1) at $2 dpi, and a window manager
# on it, as every desktop has (without one Wine waits 2 s each time it hides a window);
# exports DISPLAY and adds both processes to the caller's `pids` array for it to end.
# The X server's display number goes to $3.
start_display() {
    local shown=$3 tries
    rm -f "$shown"
    Xvfb -displayfd 1 -screen 0 "$1x24" -dpi "$2" -nolisten tcp >"$shown" 2>/dev/null &
    pids+=($!)
    for tries in $(seq 100); do
        [ -s "$shown" ] && break
        sleep 0.1
    done
    [ -s "$shown" ] || { echo "Xvfb did not start" >&2; return 1; }
    DISPLAY=:$(head -n 1 "$shown")
    export DISPLAY
    openbox --sm-disable >/dev/null 2>&1 &
    pids+=($!)
    for tries in $(seq 100); do
        xdotool get_num_desktops >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "openbox did not start" >&2
    return 1
}

# Generates the UTF-8 locales named (ja_JP, en_US) that the system lacks, as root; as
# another user it says what to run and fails. The package `locales` must be installed.
need_utf8_locales() {
    local missing=() name
    for name in "$@"; do
        locale -a | grep -qx "$name.utf8" || missing+=("$name")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" != 0 ]; then
        echo "Generate the UTF-8 locales ${missing[*]} as root, then run this again:" >&2
        echo "  add '<locale>.UTF-8 UTF-8' lines to /etc/locale.gen, then run locale-gen" >&2
        return 1
    fi
    for name in "${missing[@]}"; do
        sed -i "s/^# *$name.UTF-8 UTF-8/$name.UTF-8 UTF-8/" /etc/locale.gen
        grep -qx "$name.UTF-8 UTF-8" /etc/locale.gen || echo "$name.UTF-8 UTF-8" >>/etc/locale.gen
    done
    locale-gen >/dev/null
}
