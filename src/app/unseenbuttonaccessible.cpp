/*
 * Reports the button to accessibility tools with its usual state, but marked invisible, off-screen
 * and not focusable.
 */
#include "unseenbuttonaccessible.h"

UnseenButtonAccessible::UnseenButtonAccessible(QWidget *button)
    : QAccessibleWidget(button, QAccessible::Button)
{
}

QAccessible::State UnseenButtonAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.invisible = true;
    state.offscreen = true;
    state.focusable = false;
    return state;
}
