#!/usr/bin/env bash
# Synthesizes Corvane's sample files with FFmpeg: short, gentle phrases in the AIFF and AIFF-C
# forms that people meet (16-bit stereo, 24-bit mono, little-endian "sowt", 32-bit float,
# 8-bit), so that a new user can try every kind at once.
#   make-samples.sh OUTPUT_FOLDER
set -euo pipefail
out=$1
mkdir -p "$out"

# A plucked note: frequency, start, decay; with a soft octave above for warmth.
note() {
    echo "(gte(t,$2)*(sin(2*PI*$1*(t-$2))+0.3*sin(4*PI*$1*(t-$2)))*exp(-$3*(t-$2)))"
}
# A bell: the inharmonic partials of a struck bar.
bell() {
    echo "(gte(t,$2)*(sin(2*PI*$1*(t-$2))+0.5*sin(2*PI*2.76*$1*(t-$2))+0.25*sin(2*PI*5.4*$1*(t-$2)))*exp(-$3*(t-$2)))"
}

make() {
    local name=$1 rate=$2 seconds=$3 codec=$4 expression=$5
    ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi \
        -i "aevalsrc=exprs='${expression}':sample_rate=${rate}:duration=${seconds}" \
        -map_metadata -1 -fflags +bitexact -flags:a +bitexact -c:a "$codec" -f aiff \
        "$out/$name"
}

# C major, rising, heard a little wider on the right.
arpeggio="0.18*($(note 261.63 0 2.5)+$(note 329.63 0.3 2.5)+$(note 392.00 0.6 2.5)+$(note 523.25 0.9 2))"
arpeggioRight="0.18*($(note 261.63 0.02 2.5)+$(note 329.63 0.32 2.5)+$(note 392.00 0.62 2.5)+$(note 523.25 0.92 2))"
make "Arpeggio in C.aif" 44100 3 pcm_s16be "${arpeggio}|${arpeggioRight}"

# A minor, struck together.
make "Bell Chord.aiff" 48000 3 pcm_s24be \
    "0.16*($(bell 440 0 1.6)+$(bell 523.25 0.05 1.6)+$(bell 659.25 0.1 1.6))"

# F major, swelling in and fading out; the right side slightly detuned.
pad() {
    echo "0.12*(1-exp(-2.5*t))*exp(-0.7*t)*(sin(2*PI*$1*t)+sin(2*PI*$2*t)+sin(2*PI*$3*t))"
}
make "Soft Pad.aifc" 44100 3 pcm_s16le "$(pad 349.23 440 523.25)|$(pad 349.9 440.7 524.1)"

# A pentatonic chime, one side answering the other.
chimesLeft="0.2*($(bell 1046.5 0 2.2)+$(bell 1318.5 0.7 2.2)+$(bell 1568 1.4 2.2))"
chimesRight="0.2*($(bell 1174.7 0.35 2.2)+$(bell 1568 1.05 2.2)+$(bell 2093 1.75 2.2))"
make "Wind Chimes.aifc" 44100 3 pcm_f32be "${chimesLeft}|${chimesRight}"

# The opening of a children's song, as an old music box would play it.
melody="0.3*($(note 523.25 0 5)+$(note 523.25 0.3 5)+$(note 783.99 0.6 5)+$(note 783.99 0.9 5)+$(note 880 1.2 5)+$(note 880 1.5 5)+$(note 783.99 1.8 3))"
make "Music Box.aif" 22050 3 pcm_s8 "${melody}"
