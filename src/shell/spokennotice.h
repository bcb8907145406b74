#pragma once

#include <QString>
#include <QWidget>

// A notice that a screen reader says the moment it shows, as it says a desktop program's
// notifications: Orca voices a progress bar's changes only while the bar has the focus, and at
// its own pace, so a file's start would go unheard. Takes a single pixel and paints nothing.
class SpokenNotice final : public QWidget {
    Q_OBJECT

public:
    explicit SpokenNotice(QWidget *parent);

    QString text() const { return m_text; }
    // Shows the notice afresh with the text, so that it is said even when it was showing.
    void announce(const QString &text);

private:
    QString m_text;
};
