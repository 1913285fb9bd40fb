#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
# Sourced by scripts/run and scripts/test; quick when everything is there.
set -euo pipefail

TESSALY_PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config python3 python3-icu openssl clang-format
    clang libclang-rt-14-dev lld libc6-dbg
    qtbase5-dev qtbase5-dev-tools qtbase5-private-dev unicode-data fonts-dejavu-core
    libssl-dev zlib1g-dev libminizip-dev
    protobuf-compiler libprotobuf-dev
    libbenchmark-dev
    prosody python3-slixmpp python3-phonenumbers iso-codes
    libopenal-dev libavcodec-dev libavformat-dev libavutil-dev libswresample-dev
    ffmpeg sox pulseaudio pulseaudio-utils
    libleveldb-dev python3-plyvel python3-cryptography
    libjemalloc-dev
    fonts-open-sans unicode-data fonts-wqy-microhei
    liblzma-dev xz-utils libxcb-screensaver0-dev libxcb-sync-dev libglib2.0-bin xvfb
    python3-pil imagemagick gifsicle
    xdotool xclip libfribidi-bin openbox x11-utils x11-xserver-utils libxcb-xtest0-dev
    fonts-noto-color-emoji webp qt5-image-formats-plugins fonts-material-design-icons-iconfont
    qtwebengine5-dev libqt5webchannel5-dev libnss3-tools
    dbus-daemon python3-dbus python3-gi trayer xdg-utils
    libqrencode-dev qrencode zbar-tools
)

tessaly_install_deps() {
    local missing=()
    local status
    for p in "${TESSALY_PACKAGES[@]}"; do
        status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
        [ "$status" = "installed" ] || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    # The test servers are started by the tests themselves; keep the system one stopped.
    if command -v systemctl >/dev/null 2>&1; then
        $sudo systemctl disable --now prosody >/dev/null 2>&1 || true
    fi
}

tessaly_configure_build() {
    # tessaly_configure_build <build dir> [cmake options...]
    local dir=$1; shift
    local gen=()
    command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S "$TESSALY_ROOT" -B "$dir" "${gen[@]}" "$@"
    else
        cmake -S "$TESSALY_ROOT" -B "$dir" "$@" >/dev/null
    fi
    # A header with signals that joined a target after its first build is not always picked
    # up by the toolkit's code generator: start its generated folder afresh when the target's
    # list changed after the folder was last written.
    local info stale
    while IFS= read -r info; do
        stale="${info%/CMakeFiles/*}/$(basename "$(dirname "$info")" .dir)"
        if [ -f "$stale/mocs_compilation.cpp" ] && [ "$info" -nt "$stale/mocs_compilation.cpp" ]; then
            rm -rf "$stale"
        fi
    done < <(find "$dir" -path '*/CMakeFiles/*_autogen.dir/AutogenInfo.json' 2>/dev/null)
}

# Parallel build and test jobs: TESSALY_JOBS when set, else one per core.
tessaly_jobs() {
    if [ -n "${TESSALY_JOBS:-}" ]; then echo "$TESSALY_JOBS"; else nproc 2>/dev/null || echo 2; fi
}
