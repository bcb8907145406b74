#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

class Form1;

// Corvane on the session bus, by the freedesktop Application interface. The first start claims
// the program's name there; a later one ("Open With" while a window is open) hands its files to
// that window and ends, rather than opening a second window whose run could write the same
// results as the first one's. Without a session bus every start keeps a window of its own.
class ApplicationService final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    enum class Claim { Claimed, HeldByAnother, NoBus };

    explicit ApplicationService(QObject *parent = nullptr);
    ~ApplicationService() override;

    Claim claim();
    // Gives the paths (none: only a raise) to the window that holds the name; false when it
    // could not be reached, and this start should open its own window.
    static bool handOver(const QStringList &paths);
    // Files opened through the bus join the form's list as a drop joins it.
    void deliverTo(Form1 &form);

public slots:
    Q_SCRIPTABLE void Activate(const QVariantMap &platformData);
    Q_SCRIPTABLE void Open(const QStringList &uris, const QVariantMap &platformData);
    Q_SCRIPTABLE void ActivateAction(const QString &actionName, const QVariantList &parameter,
                                     const QVariantMap &platformData);

signals:
    void activated();
    void opened(const QStringList &paths);

private:
    bool m_registered = false;
};
