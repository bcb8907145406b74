#include "errorreport.h"

#include "dialogs.h"
#include "shell/buildsettings.h"

namespace {

const QString kTitle = QStringLiteral("Application Error");

QString supportRequest()
{
    return QStringLiteral("Please email screenshot of this message to ") +
           QStringLiteral(CORVANE_SUPPORT_EMAIL);
}

} // namespace

QString errorReportText(const QString &description, const QString &location, int step)
{
    // Support reads the location and the step from users' screenshots of this box: its line breaks
    // stay exactly as they are, so the step stands on a line of its own.
    return description + QStringLiteral("\r\n") + location + QStringLiteral("at line ") +
           QString::number(step) + QStringLiteral("\r\r") + supportRequest();
}

void reportError(Dialogs &dialogs, const QString &location, int step, const QString &description)
{
    dialogs.message(kTitle, errorReportText(description, location, step), Dialogs::Icon::Warning);
}

void reportUntrappedError(Dialogs &dialogs, const QString &description)
{
    dialogs.message(kTitle, description + QStringLiteral("\r\r") + supportRequest(),
                    Dialogs::Icon::Warning);
}
