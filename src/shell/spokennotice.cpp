#include "spokennotice.h"

SpokenNotice::SpokenNotice(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SpokenNotice"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // One pixel, so that it counts as showing, which is when a screen reader says it.
    setGeometry(0, 0, 1, 1);
    hide();
}

void SpokenNotice::announce(const QString &text)
{
    m_text = text;
    hide();
    if (!text.isEmpty()) {
        show();
    }
}
