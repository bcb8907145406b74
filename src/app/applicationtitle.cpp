/*
 * Always drops the name's last blank-separated word once, then keeps dropping while over 40
 * characters and a blank remains.
 */
#include "applicationtitle.h"

namespace {

constexpr int kLongestTitle = 40;

QString withoutLastWord(const QString &text)
{
    const qsizetype blank = text.lastIndexOf(QLatin1Char(' '));
    return blank < 0 ? text : text.left(blank);
}

} // namespace

QString applicationTitle(const QString &productName)
{
    QString title = withoutLastWord(productName);
    // A title with no blank left stops here, however long.
    while (title.size() > kLongestTitle && title.contains(QLatin1Char(' '))) {
        title = withoutLastWord(title);
    }
    return title;
}
