#!/usr/bin/env bash
# Builds Corvane's own converter into FOLDER/corvane-ffmpeg: FFmpeg from the source of Debian's
# own ffmpeg package, at the version this system's ffmpeg has (else the one Debian offers),
# configured to read AIFF and AIFF-C and write the six WAV formats, and nothing else, and linked
# statically. Such a converter starts in a few milliseconds instead of loading two hundred shared
# libraries, and a file that is not AIFF meets no other format's code.
#
#   scripts/build-converter.sh FOLDER [COPY-TO...]
#
# A built converter is also copied into each COPY-TO folder (beside the program and the tests in
# a build tree, where they look for it).
#
# The source comes through APT with a configuration of its own under FOLDER (its own lists, cache
# and no lock), which leaves the system's untouched and needs no administrator; APT checks every
# file against the archive's signed index (Debian's archive keyring). The source and the built
# converter stay in FOLDER: a later build neither fetches nor compiles again. Where the source
# cannot be fetched or built, it says so and ends well: Corvane then runs ffmpeg from PATH.
set -euo pipefail
folder=$(realpath -m "$1")
shift
copies=()
for place in "$@"; do
    copies+=("$(realpath -m "$place")")
done
converter="$folder/corvane-ffmpeg"

placeCopies() {
    for place in "$@"; do
        mkdir -p "$place"
        cmp -s "$converter" "$place/corvane-ffmpeg" || cp -p "$converter" "$place/corvane-ffmpeg"
    done
}

if [ -x "$converter" ]; then
    placeCopies "${copies[@]}"
    exit 0
fi
mkdir -p "$folder"

unavailable() {
    echo "Corvane's own converter could not be built ($1); Corvane will run ffmpeg from PATH." >&2
    exit 0
}

apt=("$folder/apt")
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d" \
    "$apt/preferences.d"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
[ -r "$keyring" ] || unavailable "Debian's archive keyring is not installed"
{
    echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main"
    echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm-updates main"
    echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main"
} > "$apt/sources.list"
options=(
    -o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
    -o "Dir::Etc::Preferences=$apt/preferences" -o "Dir::Etc::PreferencesParts=$apt/preferences.d"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o Debug::NoLocking=1
    -o APT::Sandbox::User=root -q
)

version=$(dpkg-query -W -f='${Version}' ffmpeg 2>/dev/null || true)
source="$folder/source"
if [ ! -d "$source" ]; then
    download="$folder/download"
    rm -rf "$download" && mkdir -p "$download"
    apt-get "${options[@]}" update >/dev/null || unavailable "the package lists could not be fetched"
    (cd "$download" && apt-get "${options[@]}" source --download-only "ffmpeg${version:+=$version}" \
        >/dev/null) || unavailable "Debian's ffmpeg source could not be fetched"
    dsc=$(ls "$download"/ffmpeg_*.dsc)
    # The files were checked against the archive's signed index as they came.
    dpkg-source --no-check -x "$dsc" "$download/tree" >/dev/null ||
        unavailable "the source could not be unpacked"
    mv "$download/tree" "$source"
    rm -rf "$download"
fi

build="$folder/build"
rm -rf "$build" && mkdir -p "$build"
cd "$build"
# Every decoder that the AIFF reader's codec table names, the six encoders of the format list,
# and the filters the ffmpeg program puts between them to change the sample format.
"$source/configure" \
    --disable-everything --disable-autodetect --disable-network --disable-doc \
    --disable-ffplay --disable-ffprobe --disable-avdevice --disable-swscale --disable-postproc \
    --disable-x86asm --disable-debug --enable-static --disable-shared \
    --extra-ldflags=-static --pkg-config-flags=--static \
    --enable-protocol=file --enable-demuxer=aiff --enable-muxer=wav \
    --enable-decoder='pcm_*' \
    --enable-decoder=mace3,mace6,gsm,adpcm_g722,adpcm_g726le,adpcm_ima_qt,adpcm_ima_ws \
    --enable-decoder=qdmc,qdm2,qcelp,sdx2_dpcm \
    --enable-encoder=pcm_u8,pcm_s16le,pcm_mulaw,pcm_s24le,pcm_f32le,pcm_f64le \
    --enable-filter=abuffer,abuffersink,aformat,anull,aresample,atrim \
    --enable-swresample >configure.log 2>&1 ||
    unavailable "its configuration failed; see $build/configure.log"
make -j"$(nproc)" ffmpeg >make.log 2>&1 || unavailable "it did not compile; see $build/make.log"
strip -o "$converter.new" ffmpeg
mv "$converter.new" "$converter"
rm -rf "$build"
placeCopies "${copies[@]}"
