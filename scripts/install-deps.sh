#!/usr/bin/env bash
# Installs, from Debian's packages, whatever a fresh Debian 12 machine lacks to build, run and
# test Corvane. Packages already present are left alone.
set -euo pipefail

packages=(
    g++ make cmake pkg-config clang libclang-rt-14-dev
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev libxcb1-dev
    ffmpeg libseccomp-dev libsndfile1-dev libtag1-dev libimage-exiftool-perl
    desktop-file-utils libglib2.0-bin appstream binutils
    dpkg-dev debian-archive-keyring patch xz-utils
    xvfb xauth dbus at-spi2-core python3-pyatspi xdotool orca
    fonts-liberation
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

# Only a sudo that needs no password is used: for a user who may not use sudo, a password prompt
# cannot help, and the administrator's command says what to do instead.
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null || ! sudo -n true 2>/dev/null; then
        echo "Corvane needs these Debian packages, which are not installed:" >&2
        echo "  ${missing[*]}" >&2
        echo "Installing them needs an administrator, who can run (as root, or with sudo):" >&2
        echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
    sudo=(sudo -n)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
