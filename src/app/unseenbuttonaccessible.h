#pragma once

#include <QAccessibleWidget>

// A button that lies outside the window to take the first focus, where no one can see or reach
// it: screen readers are told it is not there to be seen.
class UnseenButtonAccessible final : public QAccessibleWidget {
public:
    explicit UnseenButtonAccessible(QWidget *button);

    QAccessible::State state() const override;
};
