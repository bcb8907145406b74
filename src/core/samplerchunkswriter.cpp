/*
 * Carries an AIFF file's sampler information into a finished WAV: the source is fitted to the
 * frames the result actually holds, turned into WAV chunk bytes at the result's sample rate, and
 * appended in one step, with notes from the source, the fitting and the appending gathered for the
 * user.
 */
#include "samplerchunkswriter.h"

#include "wavappender.h"
#include "wavsamplerchunks.h"

SamplerChunksWriter::Added SamplerChunksWriter::writeInto(const SamplerChunks &source,
                                                          const QString &wavPath)
{
    // Starts usable and with the source's notes, so a source with nothing to carry leaves the file
    // untouched.
    Added added{source.notes(), Outcome<>::done()};
    if (source.isEmpty()) {
        return added;
    }
    WavAppender appender(wavPath);
    if (!appender.isReady()) {
        added.notes << QStringLiteral("the markers and loops could not be added (%1)")
                           .arg(appender.error());
        return added;
    }
    // Positions are judged against the sound as the converter decoded it: what the result holds.
    const SamplerChunks chunks = source.fittedTo(appender.frames());
    added.notes = chunks.notes();
    const WavSamplerChunks wav = wavSamplerChunks(chunks, appender.sampleRate(), appender.frames());
    switch (appender.append(wav.bytes)) {
    case WavAppender::Appended::Added:
        added.notes << wav.notes;
        break;
    case WavAppender::Appended::LeftAsItWas:
        added.notes << QStringLiteral("the markers and loops could not be added (%1)")
                           .arg(appender.error());
        break;
    // Only here does the result become unusable: the append failed and could not be undone.
    case WavAppender::Appended::Damaged:
        added.usable = Outcome<>::failed(
            QStringLiteral("the markers and loops could not be added (%1), and the result could "
                           "not be put back as the converter wrote it")
                .arg(appender.error()));
        break;
    }
    return added;
}
