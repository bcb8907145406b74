#include "fileconversion.h"

#include "converter.h"
#include "foreignchunks.h"
#include "resultsaver.h"
#include "samplerchunks.h"
#include "samplerchunkswriter.h"
#include "wavappender.h"
#include "wholeresult.h"

#include "common/convertersandbox.h"
#include "common/heldfile.h"
#include "common/pathhelpers.h"
#include "common/systemerror.h"
#include "common/temporaryresult.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <optional>

#include <memory>

namespace {

// The converter reads the source through the descriptor Corvane holds: the very file whose
// identity is checked, which no one can swap for another by its name meanwhile.
QString heldSourceName(int descriptor)
{
    return QStringLiteral("/proc/self/fd/%1").arg(descriptor);
}

// Whether the file begins as an AIFF or AIFF-C file does. Read from the held file, which is
// left where it was.
bool looksLikeAiff(QIODevice &file)
{
    const QByteArray header = file.seek(0) ? file.read(12) : QByteArray();
    return header.startsWith("FORM") && (header.mid(8) == "AIFF" || header.mid(8) == "AIFC");
}

QString failureReason(const ProcessOutcome &ended, const Outcome<> &whole)
{
    if (ended.crashed) {
        return QStringLiteral("the converter stopped unexpectedly");
    }
    if (ended.exitCode != 0 && ended.lastErrorLine.endsWith(systemErrorText(ENOMEM))) {
        return QStringLiteral("the converter used more memory than a file of this size needs (%1)")
            .arg(ended.lastErrorLine);
    }
    if (ended.exitCode != 0) {
        return ended.lastErrorLine.isEmpty()
                   ? QStringLiteral("the converter failed with exit code %1").arg(ended.exitCode)
                   : ended.lastErrorLine;
    }
    // It said it succeeded: what is wrong is in its result, and its own words may say why.
    return ended.lastErrorLine.isEmpty()
               ? whole.reason()
               : whole.reason() + QStringLiteral(" (") + ended.lastErrorLine + QLatin1Char(')');
}

QString seconds(quint64 frames, double rate)
{
    return QString::number(double(frames) / rate, 'f', 1);
}

// The reason of a failure in words a user knows, where the source says more than FFmpeg's own
// line: a compression FFmpeg cannot decode, a file that ends before its sound does, damage.
std::optional<QString> plainFailure(const ProcessOutcome &ended, const SamplerChunks &chunks)
{
    if (Converter::saysUnsupported(ended.errorLines) && !chunks.compression().isEmpty()) {
        return QStringLiteral("FFmpeg cannot decode this AIFF-C compression (%1)")
            .arg(QString::fromLatin1(chunks.compression()).trimmed());
    }
    const std::optional<quint64> declared = chunks.declaredFrames();
    const std::optional<quint64> held = chunks.framesHeld();
    if (declared && held && *held < *declared && chunks.sampleRate() > 0) {
        return QStringLiteral("the file ends before its sound does: it holds %1 of %2 seconds")
            .arg(seconds(*held, chunks.sampleRate()), seconds(*declared, chunks.sampleRate()));
    }
    if (Converter::saysUnreadable(ended.lastErrorLine)) {
        return QStringLiteral("the file is damaged: FFmpeg cannot read its sound");
    }
    return std::nullopt;
}

// The note of a result with fewer frames than the source declares: what FFmpeg could read of a
// file cut short, with no word of its own.
std::optional<QString> cutShortNote(const QString &result, const SamplerChunks &chunks)
{
    const std::optional<quint64> declared = chunks.declaredFrames();
    const WavAppender written(result);
    if (!declared || !written.isReady() || written.frames() >= *declared) {
        return std::nullopt;
    }
    return QStringLiteral("the file ends before its sound does: %1 of %2 seconds were converted")
        .arg(seconds(written.frames(), written.sampleRate()),
             seconds(*declared, written.sampleRate()));
}

} // namespace

Outcome<> FileConversion::convert(const QString &source, const QString &destination,
                                  const QString &codec, const Runner &runConverter,
                                  ResultSaver &saver)
{
    // A name that is not valid UTF-8 (an old archive's Latin-1, say) reaches the program with
    // its odd bytes replaced, and by that name the file cannot be found: said as it is, not as a
    // missing file.
    if (source.contains(QChar::ReplacementCharacter) && !QFileInfo::exists(source)) {
        return Outcome<>::failed(
            QStringLiteral("its name is not valid UTF-8 text, and Corvane can open files only "
                           "by such names; rename the file and add it again"));
    }
    const QString folder = folderPart(destination);
    const auto partial = std::make_shared<TemporaryResult>(folder);
    if (const Outcome<> created = partial->created(); !created.isDone()) {
        return Outcome<>::failed(QStringLiteral("the result could not be written in %1 (%2)")
                                     .arg(folder, created.reason()));
    }
    // Loops and markers, which the converter drops, are read from the file as it is before the
    // converter reads it, and it is held open so that a file put in its place can be told.
    HeldFile held(source);
    if (const Outcome<> opened = held.opened(); !opened.isDone()) {
        return opened;
    }
    const SamplerChunks chunks = SamplerChunks::read(held.device());
    const bool aiff = looksLikeAiff(held.device());
    // The converter may read its source and write its temporary result, and nothing else of the
    // user's.
    const ConverterSandbox sandbox(partial->path(), held.descriptor(),
                                   ConverterLimits::forSource(held.size()));
    if (const Outcome<> made = sandbox.made(); !made.isDone()) {
        return Outcome<>::failed(
            QStringLiteral("the converter could not be confined: %1").arg(made.reason()));
    }
    const QString heldName = heldSourceName(held.descriptor());
    Outcome<ProcessOutcome> run = runConverter(
        Converter::arguments(heldName, codec, partial->path(), chunks.metadataArguments()),
        sandbox);
    // Only a whole result takes the destination's name; an older result stays until then.
    if (!run.isDone()) {
        return Outcome<>::failed(
            QStringLiteral("the converter could not be started (%1)").arg(run.reason()));
    }
    ProcessOutcome &ended = run.value();
    if (!held.isUnchanged()) {
        return Outcome<>::failed(QStringLiteral("the source changed while it was converted"));
    }
    const auto toUser = [&](const QString &line) {
        return Converter::messageForUser(line, source, heldName, partial->path(), destination);
    };
    // What the converter says of its own output fails the file, whatever its exit code: it may
    // say that it could not finish the file and still end well.
    for (const QString &line : ended.outputLines + ended.errorLines) {
        if (line.contains(partial->path())) {
            return Outcome<>::failed(
                QStringLiteral("the result could not be written (%1)").arg(toUser(line)));
        }
    }
    // A message missed may be the one that says the result is not whole.
    if (!ended.unreadMessages.isEmpty()) {
        return Outcome<>::failed(QStringLiteral("the converter's messages could not be read (%1)")
                                     .arg(ended.unreadMessages));
    }
    ended.lastErrorLine = toUser(ended.lastErrorLine);
    if (ended.exitCode == 0 && !ended.crashed) {
        if (const Outcome<> kept = dropForeignChunks(partial->path()); !kept.isDone()) {
            return kept;
        }
    }
    const Outcome<> whole = checkWholeResult(partial->path());
    if (ended.exitCode != 0 || ended.crashed || !whole.isDone()) {
        // A converter built for AIFF alone has no other reader to try, and its own words
        // ("Invalid data found") would call a file of another kind damaged.
        if (!aiff) {
            return Outcome<>::failed(QStringLiteral("it is not an AIFF file"));
        }
        if (const std::optional<QString> plain = plainFailure(ended, chunks)) {
            return Outcome<>::failed(Reason(*plain).said(ended.lastErrorLine));
        }
        return Outcome<>::failed(failureReason(ended, whole));
    }
    SamplerChunksWriter::Added added = SamplerChunksWriter::writeInto(chunks, partial->path());
    if (const std::optional<QString> cut = cutShortNote(partial->path(), chunks)) {
        added.notes.prepend(*cut);
    }
    if (!added.usable.isDone()) {
        return added.usable;
    }
    if (const Outcome<> stillWhole = checkWholeResult(partial->path()); !stillWhole.isDone()) {
        return stillWhole;
    }
    // Reaching the disk takes a moment: the next file's converter goes on meanwhile.
    saver.save(partial, {source, destination, added.notes, Outcome<>::done()});
    return Outcome<>::done();
}
