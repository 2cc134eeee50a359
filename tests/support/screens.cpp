/*
 * Saves the layout to disk, then names that file in Qt's platform variable.
 */
#include "tests/support/screens.h"

#include <QFile>
#include <QTemporaryDir>

bool useOffscreenScreens(QTemporaryDir& folder, const char* layout) {
    QFile config(folder.filePath(QStringLiteral("screens.json")));
    if (!folder.isValid() || !config.open(QIODevice::WriteOnly) || config.write(layout) < 0)
        return false;
    // Closing flushes the buffered text; Qt later reads the file by name.
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    return true;
}
