/*
 * Sets the main window's cursor from mouse moves over watched widgets: the hover cursor over
 * widgets added by showHoverOver, the arrow over the others. The wait cursor set by showBusy stays
 * until showDefault replaces it. Every watched widget gets mouse tracking and this object as its
 * event filter.
 */
#include "pointerstates.h"

#include <QMouseEvent>
#include <QWidget>

// Parented to the window, so it is destroyed with the window.
PointerStates::PointerStates(QWidget &window)
    : QObject(&window)
    , m_window(window)
{
}

void PointerStates::setHoverCursor(const QCursor &cursor)
{
    m_hoverCursor = cursor;
}

void PointerStates::showHoverOver(QWidget &widget)
{
    m_hoverWidgets.insert(&widget);
    watch(widget);
}

void PointerStates::showDefaultOver(QWidget &widget)
{
    watch(widget);
}

void PointerStates::showBusy()
{
    m_window.setCursor(Qt::WaitCursor);
}

void PointerStates::showDefault()
{
    m_window.setCursor(Qt::ArrowCursor);
}

bool PointerStates::isBusy(const QWidget &window)
{
    // Busy is read from the window's own cursor rather than kept as a separate flag.
    return window.cursor().shape() == Qt::WaitCursor;
}

bool PointerStates::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseMove) {
        return QObject::eventFilter(watched, event);
    }
    const bool overButton = m_hoverWidgets.contains(watched);
    if (!isBusy(m_window)) {
        m_window.setCursor(overButton ? m_hoverCursor : QCursor(Qt::ArrowCursor));
    }
    // A button ignores moves while it is not pressed; passed on, the move would reach the
    // window's background and put the default pointer straight back.
    return overButton && static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton;
}

void PointerStates::watch(QWidget &widget)
{
    widget.setMouseTracking(true);
    widget.installEventFilter(this);
}
