/*
 * A progress bar drawn by the current style, with its text painted over it by hand instead of by
 * the style.
 */
#include "progressbar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

ProgressBar::ProgressBar(QWidget *parent)
    : QWidget(parent)
{
}

void ProgressBar::setValue(int value)
{
    // Equal values cause no repaint.
    if (value != m_value) {
        m_value = value;
        update();
    }
}

void ProgressBar::setText(const QString &text)
{
    if (text != m_text) {
        m_text = text;
        update();
    }
}

QSize ProgressBar::sizeHint() const
{
    // The width is a fixed 200, and the height is one line of the font plus 8 pixels of padding.
    return QSize(200, fontMetrics().height() + 8);
}

void ProgressBar::paintEvent(QPaintEvent *)
{
    QStyleOptionProgressBar option;
    option.initFrom(this);
    option.state |= QStyle::State_Horizontal;
    option.minimum = 0;
    option.maximum = 100;
    // The stored value is kept unclamped, but 150 is drawn as a full bar and -5 as an empty one.
    option.progress = qBound(0, m_value, 100);
    // The style's own text is turned off because the text is drawn below, centred across the whole
    // widget.
    option.textVisible = false;

    QPainter painter(this);
    style()->drawControl(QStyle::CE_ProgressBarGroove, &option, &painter, this);
    option.rect = style()->subElementRect(QStyle::SE_ProgressBarContents, &option, this);
    style()->drawControl(QStyle::CE_ProgressBarContents, &option, &painter, this);

    painter.setPen(palette().color(QPalette::ButtonText));
    // Long text loses its middle to fit the width minus 8 pixels, so both the start and the end of
    // a long path stay visible.
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(m_text, Qt::ElideMiddle, width() - 8));
}
