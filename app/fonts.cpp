/*
 * Builds the program's fonts from an ordered list of Japanese families, the preferred one first.
 */
#include "fonts.h"

#include <QStringList>

namespace rt {

QFont designFont(qreal pointSize) {
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
    font.setPointSizeF(pointSize);
    // A new QFont starts from the application's default font, so weight and style are set
    // outright.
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
