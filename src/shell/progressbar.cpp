#include "progressbar.h"

#include "skincolours.h"
#include "spokennotice.h"

#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

ProgressBar::ProgressBar(QWidget *parent)
    : QWidget(parent)
    , m_notice(new SpokenNotice(this))
{
}

void ProgressBar::setValue(int value)
{
    if (value != m_value) {
        m_value = value;
        update();
        // A run can be followed without sight.
        QAccessibleValueChangeEvent event(this, qBound(0, value, 100));
        QAccessible::updateAccessibility(&event);
        emit valueChanged(value);
    }
}

void ProgressBar::setText(const QString &text)
{
    if (text != m_text) {
        m_text = text;
        update();
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void ProgressBar::setDescription(const QString &description)
{
    if (description != m_description) {
        m_description = description;
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
        m_notice->announce(description);
    }
}

QSize ProgressBar::sizeHint() const
{
    return QSize(200, fontMetrics().height() + 8);
}

void ProgressBar::paintEvent(QPaintEvent *)
{
    QStyleOptionProgressBar option;
    option.initFrom(this);
    option.state |= QStyle::State_Horizontal;
    option.minimum = 0;
    option.maximum = 100;
    option.progress = qBound(0, m_value, 100);
    option.textVisible = false;

    // The bar is drawn into an image first, so that the text's colours are chosen against the
    // colours the style painted: a style may paint the fill lighter or darker than the palette's
    // highlight, and text chosen by the palette alone can vanish on it.
    const qreal ratio = devicePixelRatioF();
    QImage drawn(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    drawn.setDevicePixelRatio(ratio);
    drawn.fill(palette().color(backgroundRole()));
    {
        QPainter painter(&drawn);
        style()->drawControl(QStyle::CE_ProgressBarGroove, &option, &painter, this);
        option.rect = style()->subElementRect(QStyle::SE_ProgressBarContents, &option, this);
        style()->drawControl(QStyle::CE_ProgressBarContents, &option, &painter, this);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, drawn);

    // The text crosses the filled part and the empty part: each takes the colour that reads on
    // what lies under it there.
    const QString shown = fontMetrics().elidedText(m_text, Qt::ElideMiddle, width() - 8);
    const QRect textArea =
        fontMetrics().boundingRect(rect(), Qt::AlignCenter | Qt::TextSingleLine, shown);
    const QRect filled(option.rect.topLeft(),
                       QSize(option.rect.width() * option.progress / 100, option.rect.height()));
    const QRect empty = rect().adjusted(filled.right() + 1, 0, 0, 0);
    const QPalette &colours = palette();
    const struct {
        QRect part;
        QList<QColor> candidates;
    } parts[] = {
        {filled, {colours.color(QPalette::HighlightedText), colours.color(QPalette::Text)}},
        {empty, {colours.color(QPalette::Text), colours.color(QPalette::HighlightedText)}},
    };
    for (const auto &[part, candidates] : parts) {
        if (part.isEmpty()) {
            continue;
        }
        painter.save();
        painter.setClipRect(part);
        painter.setPen(readableTextColour(drawn, textArea & part, candidates));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, shown);
        painter.restore();
    }
}
