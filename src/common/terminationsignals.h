#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the requests to end the program that come as signals (SIGTERM from `kill` or a logout,
// SIGINT from Ctrl+C, SIGHUP from a closed terminal) into a Qt signal, delivered on the event
// loop where it is safe to clean up. One instance at a time.
class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested();

private:
    QSocketNotifier *m_notifier = nullptr;
};
