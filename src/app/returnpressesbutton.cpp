/*
 * An event filter that turns Return or Enter on an enabled button into an animated click.
 */
#include "returnpressesbutton.h"

#include <QAbstractButton>
#include <QKeyEvent>

bool ReturnPressesButton::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const int key = static_cast<QKeyEvent *>(event)->key();
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (!button || (key != Qt::Key_Return && key != Qt::Key_Enter) || !button->isEnabled()) {
        return false;
    }
    // Returning true consumes the key, so the button does not handle it a second time.
    button->animateClick();
    return true;
}
