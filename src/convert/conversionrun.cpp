/*
 * Converts every list row to a WAV file, one converter process at a time. PushButton2_Click first
 * checks that there are rows, a usable folder, a chosen format and a converter, then hands each
 * row to convertRow. convertRow works out the row's destination and passes it to convertTo.
 * convertTo refuses a result that would replace a listed file, runs FileConversion::convert
 * through m_runner while a WaitingBar keeps the bar moving, and gathers what m_saver has placed.
 * Failures and notes pile up in m_failures and m_notes and become the end message. stop() sets
 * m_stopping and aborts the runner, and the row loop then returns without an end message.
 */
#include "conversionrun.h"

#include "core/converter.h"
#include "core/destination.h"
#include "core/fileconversion.h"
#include "core/processrunner.h"
#include "core/wavformat.h"
#include "endmessage.h"
#include "outputoptions.h"
#include "waitingbar.h"

#include "common/convertersandbox.h"
#include "common/failure.h"
#include "common/pathhelpers.h"
#include "common/temporaryresult.h"
#include "filelist/filelistview.h"
#include "shell/dialogs.h"
#include "shell/errortrap.h"
#include "shell/pointerstates.h"
#include "shell/progressbar.h"

#include <QCoreApplication>

#include <cmath>

namespace {

const QString kLocation = formHandlerLocation(QStringLiteral("PushButton2_Click"));

} // namespace

ConversionRun::ConversionRun(const Controls &controls, Dialogs &dialogs,
                             std::chrono::milliseconds tickInterval, QObject *parent)
    : QObject(parent)
    , m_controls(controls)
    , m_dialogs(dialogs)
    , m_runner(new ProcessRunner(tickInterval, this))
    , m_listedFiles(controls.list)
    , m_claims([this](const QString &path) { return m_listedFiles.rowNaming(path); })
{
}

void ConversionRun::PushButton2_Click(const QString &applicationTitle)
{
    // A click that comes while a run waits in its event loop would start a second run over the
    // same members, so it is ignored.
    if (m_conversionRunning) {
        return;
    }
    ErrorTrap trap(m_dialogs, kLocation);
    m_conversionRunning = true;
    m_stopping = false;
    m_failures.clear();
    m_notes.clear();
    m_claims.clear();
    m_tidiedFolders.clear();
    // Every early return goes through finish so that the next click can start a run again.
    const auto finish = [&] { m_conversionRunning = false; };

    if (trap.test(104, [&] { return m_controls.list.rowCount() == 0; })) {
        trap.step(164, [&] {
            m_dialogs.message(applicationTitle, QStringLiteral("No files added."),
                              Dialogs::Icon::None);
        });
        return finish();
    }
    if (trap.test(106, [&] {
            // A missing output folder only matters when results are not saved beside their
            // sources.
            return !folderExists(m_controls.options.outputFolder()) &&
                   !m_controls.options.saveBesideSource();
        })) {
        trap.step(162, [&] {
            m_dialogs.message(
                applicationTitle,
                QStringLiteral("Folder does not exist. Please select another folder."),
                Dialogs::Icon::None);
        });
        return finish();
    }
    // A stored format that was not a number leaves the list without a choice: said once here,
    // rather than once for every file by the converter.
    if (getWAVFormat(m_controls.options.formatEntry()).isEmpty()) {
        m_dialogs.message(applicationTitle,
                          QStringLiteral("No output format is chosen, so nothing was converted."
                                         "\r\rPlease pick one under \"Output WAV Format\" and "
                                         "try again."),
                          Dialogs::Icon::None);
        return finish();
    }
    trap.step(108, [&] { m_controls.pointer.showBusy(); });

    // Looked up afresh for every run: a converter installed or named since is taken.
    QString converter;
    trap.step(110,
              [&] { converter = Converter::find(QCoreApplication::applicationDirPath()).path(); });
    // The busy pointer shown above is put back before the message, since no row will run.
    if (converter.isEmpty()) {
        m_controls.pointer.showDefault();
        m_dialogs.message(applicationTitle, Converter::notFoundMessage(QStringLiteral("\r\r")),
                          Dialogs::Icon::None);
        return finish();
    }

    int rows = 0;
    trap.step(122, [&] { rows = m_controls.list.rowCount(); });
    // Cleared so the first row is not given the previous run's destination.
    m_destination.clear();
    // Rows are numbered from 1, and the count is taken once, so rows added during the run are not
    // converted in it.
    for (int i = 1; i <= rows; ++i) {
        convertRow(i, converter);
        // After stop() the run ends at once: no reset bar, no end message and no runEnded.
        if (m_stopping) {
            return;
        }
    }

    trap.step(154, [&] { m_controls.pointer.showDefault(); });
    trap.step(156, [&] { m_controls.bar.setValue(0); });
    trap.step(158, [&] {
        m_controls.bar.setText(QStringLiteral("Progress Bar"));
        m_controls.bar.setDescription(QString());
    });
    // Results still being saved after the last row are waited for and collected, so their failures
    // and notes are in the counts and the message.
    m_saver.waitForAll();
    takeSavedResults();
    // Before the end message, which takes the window's focus while it is shown.
    emit runEnded(rows - int(m_failures.size()), int(m_failures.size()));
    trap.step(160, [&] { showDone(applicationTitle); });
    finish();
}

void ConversionRun::stop()
{
    if (m_conversionRunning) {
        m_stopping = true;
        m_runner->abort();
    }
}

void ConversionRun::convertRow(int index, const QString &converter)
{
    ErrorTrap trap(m_dialogs, kLocation);
    QString source;
    trap.step(124, [&] { m_controls.pointer.showBusy(); });
    trap.step(126, [&] { source = m_controls.list.rowText(index); });
    trap.step(128, [&] {
        m_controls.bar.setValue(
            static_cast<int>(std::floor(double(index) / m_controls.list.rowCount() * 100.0)));
    });
    trap.step(130, [&] {
        m_controls.bar.setText(QStringLiteral("Processing: ") + fileNamePart(source));
        m_controls.bar.setDescription(m_controls.bar.text());
    });
    trap.step(134, [&] {
        // The options are read afresh for every row: a change during the run applies from here.
        m_destination = destinationFor(source, m_controls.options.saveToFolder(),
                                       m_controls.options.saveBesideSource(),
                                       m_controls.options.outputFolder(), m_destination);
    });
    // With no destination the row is named as failed, and the run goes on to the next row.
    if (m_destination.isEmpty()) {
        recordFailure(source, Reason(QStringLiteral("no destination folder is chosen")));
        return;
    }
    // A folder typed or pasted during the run may be longer than the path helpers take: this
    // row fails with the reason, and the run goes on.
    try {
        convertTo(source, converter, trap);
    } catch (const Failure &failure) {
        recordFailure(source, Reason(QStringLiteral("its destination could not be worked out (%1)")
                                         .arg(failure.description())));
    }
}

void ConversionRun::convertTo(const QString &source, const QString &converter, ErrorTrap &trap)
{
    // A refused row is already recorded as a failure by leftAlone.
    if (leftAlone(source)) {
        return;
    }
    const QString folder = folderPart(m_destination);
    // Leftovers are removed once per folder in a run, before its first conversion, so results of
    // this run are not taken for leftovers.
    if (!m_tidiedFolders.contains(folder)) {
        m_tidiedFolders.insert(folder);
        TemporaryResult::removeLeftovers(folder);
    }
    // The window shows the new row while the converter starts up: the wait lets events through
    // from its first moment, so the repaint costs the run nothing.
    const auto run = [&](const QStringList &arguments, const ConverterSandbox &sandbox) {
        // The outcome starts as failed, so when the error trap stops the step, the conversion
        // still gets a reason for the row.
        auto outcome = Outcome<ProcessOutcome>::failed(QStringLiteral("an error stopped it"));
        trap.step(148, [&] {
            WaitingBar waiting(&m_controls.bar, m_controls.bar.text(), m_controls.bar.value(),
                               m_controls.list.rowCount());
            outcome = m_runner->runAndWait(converter, arguments, &sandbox, [&] { waiting.poll(); });
            waiting.finish();
        });
        return outcome;
    };
    const Outcome<> converted = FileConversion::convert(
        source, m_destination, getWAVFormat(m_controls.options.formatEntry()), run, m_saver);
    // A row cut off by stop() is neither a failure nor a success.
    if (m_stopping) {
        return;
    }
    if (!converted.isDone()) {
        recordFailure(source, converted.why());
        return;
    }
    // Once claimed, this destination is refused to any later row whose result would land on it.
    m_claims.claim(source, m_destination);
    // Collected after each row, so failures found while saving are named against their own sources
    // as the run goes.
    takeSavedResults();
}

void ConversionRun::takeSavedResults()
{
    // A result that could not be put in place counts as a failure. Otherwise each of its notes is
    // listed, with the same words in the text and in the details.
    for (const ResultSaver::Saved &saved : m_saver.takeSaved()) {
        if (!saved.placed.isDone()) {
            recordFailure(saved.source, saved.notPlaced());
            continue;
        }
        for (const QString &note : saved.notes) {
            m_notes << EndMessage::Entry{saved.source, note, note};
        }
    }
}

bool ConversionRun::leftAlone(const QString &source)
{
    const std::optional<Reason> refusal = m_claims.refusal(source, m_destination);
    if (refusal) {
        recordFailure(source, *refusal);
    }
    return refusal.has_value();
}

void ConversionRun::recordFailure(const QString &source, const Reason &reason)
{
    const QString said = reason.saidByProgram();
    // The converter's words go only into the details: "could not be read" with "Invalid data"
    // gives "could not be read", then a new line with "    FFmpeg said: Invalid data".
    m_failures << EndMessage::Entry{
        source, reason.words(),
        said.isEmpty() ? reason.words()
                       : reason.words() + QStringLiteral("\n    FFmpeg said: ") + said};
}

void ConversionRun::showDone(const QString &applicationTitle)
{
    const EndMessage message = EndMessage::of(m_failures, m_notes);
    // The details are empty when there are no failures and no notes, and then the box has no "Show
    // Details".
    if (message.details.isEmpty()) {
        m_dialogs.message(applicationTitle, message.text, Dialogs::Icon::None);
    } else {
        m_dialogs.messageWithDetails(applicationTitle, message.text, message.details);
    }
}
