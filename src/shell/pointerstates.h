#pragma once

#include <QCursor>
#include <QObject>
#include <QSet>

class QWidget;

// The main window's pointer: the default arrow, the hover pointer over the push buttons, and the
// busy pointer while a long operation works. Nothing that moves the mouse replaces the busy one.
class PointerStates final : public QObject {
    Q_OBJECT

public:
    explicit PointerStates(QWidget &window);

    void setHoverCursor(const QCursor &cursor);
    void showHoverOver(QWidget &widget);
    void showDefaultOver(QWidget &widget);

    void showBusy();
    void showDefault();
    static bool isBusy(const QWidget &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QWidget &widget);

    QWidget &m_window;
    QCursor m_hoverCursor{Qt::ArrowCursor};
    QSet<QObject *> m_hoverWidgets;
};
