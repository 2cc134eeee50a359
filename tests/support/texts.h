#pragma once

#include <QString>

// The program's texts that carry its name and version, spelled out as the players read them.
// The program makes them from its build's name and version; the tests hold them to these.
namespace texts {

inline const QString ApplicationTitle = QStringLiteral("Quibbet 1.1");
inline const QString Name = QStringLiteral("Quibbet");
inline const QString Version = QStringLiteral("Ver 1.1");

} // namespace texts
