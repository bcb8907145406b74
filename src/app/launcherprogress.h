#pragma once

#include <QObject>

// The run's progress on the launcher or task bar, through the launcher entry signal that KDE's
// task manager and the common docks read. A bar at 0 shows no progress there. Without a
// session bus nothing is sent.
class LauncherProgress final : public QObject {
    Q_OBJECT

public:
    explicit LauncherProgress(QObject *parent = nullptr);

    void show(int percent);

private:
    int m_shown = 0;
};
