#pragma once

#include <QString>
#include <QWidget>

class SpokenNotice;

// A progress bar that always shows its own text inside itself, whatever the style does with
// the text of a QProgressBar. Values outside 0 to 100 are accepted and shown clamped.
class ProgressBar final : public QWidget {
    Q_OBJECT

public:
    explicit ProgressBar(QWidget *parent = nullptr);

    int value() const { return m_value; }
    void setValue(int value);
    QString text() const { return m_text; }
    void setText(const QString &text);
    // What the bar is working on, told to a screen reader with the value. The text changes
    // with every wait message and a screen reader does not voice the name of a control without
    // the focus, so the file being converted is said here, once for each file, and announced.
    QString description() const { return m_description; }
    void setDescription(const QString &description);

    QSize sizeHint() const override;

signals:
    void valueChanged(int value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_value = 0;
    QString m_text;
    QString m_description;
    SpokenNotice *m_notice;
};
