/*
 * Turns text into 16-bit integers and back, and does the checked arithmetic on them. tryToInt16
 * works in stages: parse splits the text into sign and digit strings, roundedMagnitude makes a
 * rounded number of those, and the range check comes last, with the sign applied. Failure there is
 * an empty optional, whereas toReal and plusOne throw RuntimeError.
 */
#include "rt/values/conversion.h"

#include "rt/values/runtimeerror.h"

#include <QString>
#include <algorithm>
#include <limits>

namespace rt {

namespace {

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\u3000';
}

// Full-width forms, as a Japanese input method types them, read as their half-width forms.
char16_t halfWidth(char16_t c) {
    if (c >= u'\uFF10' && c <= u'\uFF19')
        return char16_t(u'0' + (c - u'\uFF10'));
    switch (c) {
    case u'\uFF0B':
        return u'+';
    case u'\uFF0D':
        return u'-';
    case u'\uFF0E':
        return u'.';
    default:
        return c;
    }
}

struct Parsed {
    bool negative = false;
    QString whole;    // digits before the point, as typed
    QString fraction; // digits after the point
};

std::optional<Parsed> parse(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin].unicode()))
        ++begin;
    while (end > begin && isBlank(text[end - 1].unicode()))
        --end;

    Parsed result;
    qsizetype i = begin;
    if (i < end) {
        // A sign counts only directly after the leading blanks, and blanks are not skipped after
        // it, so "- 5" fails in the loop below.
        const char16_t sign = halfWidth(text[i].unicode());
        if (sign == u'+' || sign == u'-') {
            result.negative = sign == u'-';
            ++i;
        }
    }
    bool seenPoint = false;
    for (; i < end; ++i) {
        const char16_t c = halfWidth(text[i].unicode());
        if (c >= u'0' && c <= u'9') {
            (seenPoint ? result.fraction : result.whole).append(QChar(c));
        } else if (c == u'.' && !seenPoint) {
            seenPoint = true;
        } else {
            return std::nullopt;
        }
    }
    // Refuses blank text, a lone sign and a lone point; "5." and ".5" both pass, as one side is
    // enough.
    if (result.whole.isEmpty() && result.fraction.isEmpty())
        return std::nullopt;
    return result;
}

// The magnitude rounded half to even; nullopt once it is certainly beyond any 16-bit value.
std::optional<long> roundedMagnitude(const Parsed& p) {
    constexpr long beyond = 100000; // larger than 32768, small enough not to overflow below
    long magnitude = 0;
    for (const QChar digit : p.whole) {
        magnitude = magnitude * 10 + (digit.unicode() - u'0');
        // Checked after each digit, so the next step starts from at most 100000 and reaches at
        // most 1000009, which fits a long. Leading zeros leave the magnitude at 0 and may be of
        // any number.
        if (magnitude > beyond)
            return std::nullopt;
    }
    if (!p.fraction.isEmpty()) {
        const int first = p.fraction.front().unicode() - u'0';
        const QStringView rest = QStringView(p.fraction).mid(1);
        const bool restNonZero =
            std::any_of(rest.begin(), rest.end(), [](QChar c) { return c != u'0'; });
        // An exact half goes up only from an odd number: 2.5 gives 2, 3.5 gives 4, while 2.51
        // gives 3 because a digit after the 5 is not zero.
        if (first > 5 || (first == 5 && (restNonZero || magnitude % 2 == 1)))
            ++magnitude;
    }
    return magnitude;
}

} // namespace

std::optional<std::int16_t> tryToInt16(QStringView text) {
    const auto parsed = parse(text);
    if (!parsed)
        return std::nullopt;
    const auto magnitude = roundedMagnitude(*parsed);
    if (!magnitude)
        return std::nullopt;
    // The range is tested after rounding: -32768.5 rounds to -32768 and passes, but 32767.5
    // becomes 32768 and fails.
    const long value = parsed->negative ? -*magnitude : *magnitude;
    if (value < std::numeric_limits<std::int16_t>::min() ||
        value > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(value);
}

QString toText(std::int16_t value) {
    return QString::number(value);
}

double toReal(QStringView text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        throw RuntimeError(RuntimeError::Kind::TypeMismatch);
    return value;
}

QString format(std::int16_t value, QStringView zeros) {
    // Held as int because the magnitude of -32768 does not fit in 16 bits.
    const int magnitude = value < 0 ? -int(value) : int(value);
    // Only the length of the pattern counts, and the sign is not part of it: with "00", 5 gives
    // 05, -5 gives -05 and 123 stays 123.
    const QString digits = QString::number(magnitude).rightJustified(zeros.size(), u'0');
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

std::int16_t plusOne(std::int16_t value) {
    if (value == std::numeric_limits<std::int16_t>::max())
        throw RuntimeError(RuntimeError::Kind::Overflow);
    return static_cast<std::int16_t>(value + 1);
}

} // namespace rt
