#pragma once

#include <QFont>
#include <QString>

namespace rt {

// The family of the font that comes with the program, built into its resources: Japanese
// glyphs for every text the program shows, metrics close to those of the forms' font.
inline const QString ProgramFontFamily = QStringLiteral("Quibbet Gothic");

// "ＭＳ Ｐゴシック" at the given size, regular weight, where it is installed; elsewhere the
// program's own font. Characters that neither has come from the system's fonts. The first
// call registers the program's font with the font database, so it needs the application
// object.
QFont formsFont(qreal pointSize);

// The run time's default font for controls with no font of their own: 9 points.
QFont defaultFont();

} // namespace rt
