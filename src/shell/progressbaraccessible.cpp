/*
 * Gives a screen reader the ProgressBar's text as its name, its number as its value and its
 * description as its description. interface_cast returns this same object as the value interface,
 * which reports a range of 0 to 100.
 */
#include "progressbaraccessible.h"

#include "progressbar.h"

ProgressBarAccessible::ProgressBarAccessible(ProgressBar *bar)
    : QAccessibleWidget(bar, QAccessible::ProgressBar)
{
}

void *ProgressBarAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ValueInterface) {
        // Under multiple inheritance the cast moves the pointer to the value-interface base inside
        // this object.
        return static_cast<QAccessibleValueInterface *>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QString ProgressBarAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        return bar()->text();
    case QAccessible::Value:
        return QString::number(bar()->value());
    case QAccessible::Description:
        return bar()->description();
    default:
        return QAccessibleWidget::text(t);
    }
}

QVariant ProgressBarAccessible::currentValue() const
{
    // A bar set to 150 reports 100 here, while text(Value) still says "150".
    return qBound(0, bar()->value(), 100);
}

// The bar shows progress; a screen reader does not set it.
void ProgressBarAccessible::setCurrentValue(const QVariant &)
{
}

QVariant ProgressBarAccessible::maximumValue() const
{
    return 100;
}

QVariant ProgressBarAccessible::minimumValue() const
{
    return 0;
}

QVariant ProgressBarAccessible::minimumStepSize() const
{
    return 1;
}

const ProgressBar *ProgressBarAccessible::bar() const
{
    return static_cast<const ProgressBar *>(widget());
}
