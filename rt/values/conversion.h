#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

// Value conversion and formatting of the program's run time. Widget-free: the start screen's
// entry checks and the turn rules use these, and so do GUI-less tests and fuzzers.
namespace rt {

// The numeric test and the conversion of text to a 16-bit integer in one. The numeric test
// accepts optional blanks (space, tab, U+3000) around an optional sign and digits with at most
// one decimal point and at least one digit; full-width digits, signs and point count as their
// half-width forms; nothing else passes, and the empty text fails. A fraction goes to the
// nearest integer, ties to even. Returns nullopt when the text fails the numeric test or the
// value lies outside -32768..32767. Exact for any length of text (no floating point involved).
std::optional<std::int16_t> tryToInt16(QStringView text);

// Integer to text: decimal digits, a minus sign first when negative, no blank.
QString toText(std::int16_t value);

// Text to real, for a text made by toText (C locale). Raises TypeMismatch otherwise.
double toReal(QStringView text);

// Formats with a pattern of zeros ("00"): at least that many digits, zero-padded on the left,
// all digits of a longer number, the minus sign before the padding.
QString format(std::int16_t value, QStringView zeros);

// Integer addition of one with the overflow check: 32767 raises Overflow, nothing wraps.
std::int16_t plusOne(std::int16_t value);

} // namespace rt
