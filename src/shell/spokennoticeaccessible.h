#pragma once

#include <QAccessibleWidget>

class SpokenNotice;

// A spoken notice as assistive technology sees it: a notification whose name is its text.
class SpokenNoticeAccessible final : public QAccessibleWidget {
public:
    explicit SpokenNoticeAccessible(SpokenNotice *notice);

    QString text(QAccessible::Text t) const override;
};
