#include "progressbar.h"

#include "skincolours.h"

#include <QAccessible>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

ProgressBar::ProgressBar(QWidget *parent)
    : QWidget(parent)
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
    }
}

QColor ProgressBar::filledTextColour() const
{
    // Schemes do not all pair their highlight with a text colour that reads on it.
    const QColor ground = palette().color(QPalette::Highlight);
    const QColor made = palette().color(QPalette::HighlightedText);
    const QColor plain = palette().color(QPalette::Text);
    return contrastRatio(made, ground) >= contrastRatio(plain, ground) ? made : plain;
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

    QPainter painter(this);
    style()->drawControl(QStyle::CE_ProgressBarGroove, &option, &painter, this);
    option.rect = style()->subElementRect(QStyle::SE_ProgressBarContents, &option, this);
    style()->drawControl(QStyle::CE_ProgressBarContents, &option, &painter, this);

    // The text crosses the filled part and the empty part: each takes the colour made for text
    // on its ground, so it reads in any colour scheme.
    const QString shown = fontMetrics().elidedText(m_text, Qt::ElideMiddle, width() - 8);
    const QRect filled(option.rect.topLeft(),
                       QSize(option.rect.width() * option.progress / 100, option.rect.height()));
    painter.save();
    painter.setClipRect(filled);
    painter.setPen(filledTextColour());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, shown);
    painter.restore();
    painter.setClipRegion(QRegion(rect()).subtracted(filled));
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, shown);
}
