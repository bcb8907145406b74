#include "accessiblecontrols.h"

#include "shell/progressbar.h"
#include "shell/progressbaraccessible.h"
#include "shell/spokennotice.h"
#include "shell/spokennoticeaccessible.h"
#include "unseenbuttonaccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

QAccessibleInterface *accessibleControl(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget) {
        return nullptr;
    }
    if (className == QLatin1String("ProgressBar")) {
        return new ProgressBarAccessible(static_cast<ProgressBar *>(widget));
    }
    if (className == QLatin1String("SpokenNotice")) {
        return new SpokenNoticeAccessible(static_cast<SpokenNotice *>(widget));
    }
    if (widget->objectName() == QLatin1String("Command1")) {
        return new UnseenButtonAccessible(widget);
    }
    // The main window is a window to assistive technology (a frame), not a filler in one.
    if (widget->objectName() == QLatin1String("Form1") && widget->isWindow()) {
        return new QAccessibleWidget(widget, QAccessible::Window);
    }
    return nullptr;
}

} // namespace

void installAccessibleControls()
{
    // Installing the same factory again does nothing.
    QAccessible::installFactory(accessibleControl);
}
