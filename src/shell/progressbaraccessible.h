#pragma once

#include <QAccessibleWidget>

class ProgressBar;

// What a screen reader learns of the progress bar: a progress bar whose name is its text
// ("Processing: song.aif", or a wait message), whose description is the file being converted
// and whose value runs from 0 to 100.
class ProgressBarAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ProgressBarAccessible(ProgressBar *bar);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant &value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    const ProgressBar *bar() const;
};
