# shellcheck shell=bash
# Sourced by the release scripts (scripts/package, scripts/windows) once $root is set: what
# makes two builds of one commit the same bytes, whenever and wherever they run.

# Every date a release carries is one time: SOURCE_DATE_EPOCH when set, else the last
# commit's. CPack, dpkg-deb, rcc and binutils read it from the environment; the build reads
# the same value when it configures.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || true)
fi
if [[ "$SOURCE_DATE_EPOCH" =~ ^[0-9]+$ ]]; then
    export SOURCE_DATE_EPOCH
else
    echo "Neither SOURCE_DATE_EPOCH nor a git history: this build's dates are its own" >&2
    unset SOURCE_DATE_EPOCH
fi

# The checkout's folder stays out of debugging information and __FILE__, so the build ID,
# a hash of the whole linked file, does not depend on it either.
reproducible_cxxflags="-ffile-prefix-map=$root=."

# A build folder made for another time would keep that time in what it already built (the
# resources rcc compiled, the clock's earliest day): start it afresh. $1 is the folder.
fresh_for_epoch() {
    local stamp=$1/quorvel-source-date-epoch
    if [ "$(cat "$stamp" 2>/dev/null)" != "${SOURCE_DATE_EPOCH:-}" ]; then
        rm -rf "$1"
        mkdir -p "$1"
        echo "${SOURCE_DATE_EPOCH:-}" >"$stamp"
    fi
}
