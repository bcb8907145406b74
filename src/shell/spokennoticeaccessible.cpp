/*
 * Gives the notice's current text as its name, read at each query; every other text is the
 * widget's default.
 */
#include "spokennoticeaccessible.h"

#include "spokennotice.h"

SpokenNoticeAccessible::SpokenNoticeAccessible(SpokenNotice *notice)
    : QAccessibleWidget(notice, QAccessible::Notification)
{
}

QString SpokenNoticeAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name) {
        return static_cast<const SpokenNotice *>(widget())->text();
    }
    return QAccessibleWidget::text(t);
}
