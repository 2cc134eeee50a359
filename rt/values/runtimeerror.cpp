/*
 * Gives the run time's exception its two texts: a short English name of the kind for what(), and a
 * Japanese explanation for the user from description(). The kind selects both.
 */
#include "rt/values/runtimeerror.h"

namespace rt {

namespace {

const char* kindName(RuntimeError::Kind kind) {
    switch (kind) {
    case RuntimeError::Kind::Overflow:
        return "overflow";
    case RuntimeError::Kind::TypeMismatch:
        return "type mismatch";
    case RuntimeError::Kind::Internal:
        break;
    }
    // Internal ends up here, as would a value outside the enumeration, so the base class never
    // gets a null string.
    return "internal";
}

} // namespace

RuntimeError::RuntimeError(Kind kind, const QString& detail)
    : std::runtime_error(kindName(kind))
    , m_kind(kind)
    , m_detail(detail) {}

QString RuntimeError::description() const {
    QString text;
    switch (m_kind) {
    case Kind::Overflow:
        text = QStringLiteral("オーバーフロー: 整数が -32768 から 32767 の範囲を超えました。");
        break;
    case Kind::TypeMismatch:
        text = QStringLiteral("型が一致しません: 数値として読めない文字列です。");
        break;
    case Kind::Internal:
        text = QStringLiteral("内部エラーが発生しました。");
        break;
    }
    // The detail appears on a line of its own here and is not part of what().
    if (!m_detail.isEmpty())
        text += QLatin1Char('\n') + m_detail;
    return text;
}

} // namespace rt
