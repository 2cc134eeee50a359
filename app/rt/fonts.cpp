#include "fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace rt {

namespace {

// The design's family first, then those that stand in for it on Linux. Only the first one
// installed is asked for: a family that is missing from the list sends the font system on a
// search through every installed font, once per font and size, before the first window shows.
const QStringList& families() {
    static const QStringList chosen = [] {
        const QStringList wanted{QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                                 QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")};
        const QStringList installed = QFontDatabase::families();
        for (const QString& family : wanted) {
            if (installed.contains(family, Qt::CaseInsensitive))
                return QStringList{family};
        }
        return wanted;
    }();
    return chosen;
}

} // namespace

QFont designFont(qreal pointSize) {
    QFont font;
    font.setFamilies(families());
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

QFont defaultFont() {
    return designFont(9);
}

} // namespace rt
