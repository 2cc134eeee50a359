#include "rt/fonts.h"

#include <QFontDatabase>
#include <QResource>
#include <QStringList>

namespace rt {

namespace {

// The program's font, registered from the resources for this process only (no file is
// installed, and nothing outside the program sees it). Read where the resources lie in the
// executable, uncompressed: registered by its name, Qt would copy the whole file to the heap for
// as long as the program runs, and only the glyphs the screens draw are ever read.
void registerProgramFont() {
    const QResource font(QStringLiteral(":/assets/fonts/QuibbetGothic.ttf"));
    if (font.compressionAlgorithm() == QResource::NoCompression)
        QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
            reinterpret_cast<const char*>(font.data()), qsizetype(font.size())));
    else
        QFontDatabase::addApplicationFont(font.fileName());
}

// The forms' family where it is installed, else the program's own. Only one family is asked
// for: a family that is missing from the list sends the font system on a search through every
// installed font, once per font and size, before the first window shows.
const QStringList& families() {
    static const QStringList chosen = [] {
        registerProgramFont();
        const QStringList installed = QFontDatabase::families();
        for (const QString& family :
             {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic")}) {
            if (installed.contains(family, Qt::CaseInsensitive))
                return QStringList{family};
        }
        return QStringList{ProgramFontFamily};
    }();
    return chosen;
}

} // namespace

QFont formsFont(qreal pointSize) {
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
    return formsFont(9);
}

} // namespace rt
