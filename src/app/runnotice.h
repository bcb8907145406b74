#pragma once

#include <QObject>
#include <QString>

class QWidget;

// A long batch can be left: when a run ends while its window is not in front, the desktop's
// notification service says how it went. Where there is no such service, or no session bus,
// nothing is sent and the run's own end message is all there is.
class RunNotice final : public QObject {
    Q_OBJECT

public:
    explicit RunNotice(QWidget &window, QObject *parent = nullptr);

    void runEnded(int converted, int failed);

    static QString summary(int converted, int failed);

private:
    QWidget &m_window;
};
