/*
 * Pins down how text becomes a 16-bit integer and how such an integer is written back. One table
 * feeds tryToInt16 with accepted, out-of-range and malformed text; another sends numbers through
 * toText and format, then reads the plain text back in. Two further tests cover plusOne at its
 * upper limit and toReal. Each _data slot fills the rows that the test slot of the same name
 * fetches, one row per run, and no state passes between runs.
 */
#include "rt/values/conversion.h"
#include "rt/values/runtimeerror.h"

#include <QTest>

using Kind = rt::RuntimeError::Kind;

class tst_Conversion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void entries_data();
    void entries();
    void textAndFormat_data();
    void textAndFormat();
    void plusOneStopsAtTheTop();
    void realReadsBackIntegerText();
};

void tst_Conversion::entries_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<int>>("value");

    const auto value = [](const char* name, const QString& text, int v) {
        QTest::newRow(name) << text << std::optional<int>(v);
    };
    // Numeric, but outside -32768..32767.
    const auto overflow = [](const char* name, const QString& text) {
        // The expected result is an empty optional, so the table asks for the same answer whether
        // text is out of range or no number at all.
        QTest::newRow(name) << text << std::optional<int>();
    };
    // Not numeric.
    const auto refused = overflow;

    value("plain", QStringLiteral("21"), 21);
    value("zero", QStringLiteral("0"), 0);
    value("leading zeros", QStringLiteral("007"), 7);
    // Length alone must not count as overflow: the leading zeros add nothing to the value.
    value("long leading zeros", QStringLiteral("00000000000000000000000000012"), 12);
    value("plus sign", QStringLiteral("+3"), 3);
    value("minus sign", QStringLiteral("-5"), -5);
    value("blanks around", QStringLiteral("  42\t"), 42);
    value("ideographic space", QStringLiteral("\u30004\u3000"), 4);
    value("full-width digits", QStringLiteral("２１"), 21);
    value("full-width sign and point", QStringLiteral("－１．５"), -2);
    value("full-width plus", QStringLiteral("＋９"), 9);
    value("mixed widths", QStringLiteral("1２"), 12);
    value("trailing point", QStringLiteral("3."), 3);
    value("leading point", QStringLiteral(".6"), 1);
    value("fraction down", QStringLiteral("2.4"), 2);
    value("fraction up", QStringLiteral("2.6"), 3);
    // Exact halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2 and 0.5 gives
    // 0. Adding 0.5 and cutting off would give 3 for the first.
    value("tie to even down", QStringLiteral("2.5"), 2);
    value("tie to even up", QStringLiteral("3.5"), 4);
    value("negative tie", QStringLiteral("-2.5"), -2);
    value("just above a tie", QStringLiteral("2.500001"), 3);
    value("tie at zero", QStringLiteral("0.5"), 0);
    value("negative zero", QStringLiteral("-0"), 0);
    value("top", QStringLiteral("32767"), 32767);
    value("bottom", QStringLiteral("-32768"), -32768);
    // The range applies to the rounded value, not to the text: 32767.4 becomes 32767 and fits,
    // while 32767.5 becomes 32768 and does not.
    value("rounds down into range", QStringLiteral("32767.4"), 32767);
    // Halfway between -32769 and -32768; the even one is -32768, which is still in range.
    value("bottom tie stays even", QStringLiteral("-32768.5"), -32768);

    overflow("one above top", QStringLiteral("32768"));
    overflow("one below bottom", QStringLiteral("-32769"));
    overflow("rounds up out of range", QStringLiteral("32767.5"));
    // Too large even for a 64-bit integer, so an overflow while gathering digits must not wrap
    // round into range.
    overflow("huge", QStringLiteral("99999999999999999999999"));

    refused("empty", QString());
    refused("only blanks", QStringLiteral("  \u3000"));
    refused("only point", QStringLiteral("."));
    refused("only sign", QStringLiteral("+"));
    refused("sign and point", QStringLiteral("-."));
    refused("two points", QStringLiteral("1.2.3"));
    refused("two signs", QStringLiteral("+-1"));
    refused("sign after blank inside", QStringLiteral("- 1"));
    refused("blank inside", QStringLiteral("1 2"));
    refused("trailing sign", QStringLiteral("1-"));
    refused("exponent", QStringLiteral("1e3"));
    refused("hex", QStringLiteral("0x1"));
    refused("VB hex", QStringLiteral("&H1F"));
    refused("thousands separator", QStringLiteral("1,000"));
    refused("currency", QStringLiteral("¥100"));
    refused("letters", QStringLiteral("abc"));
    refused("full-width letter", QStringLiteral("１Ａ"));
    refused("emoji", QStringLiteral("1💣"));
    refused("unicode minus", QStringLiteral("\u22121"));
    // Unicode classes this as a decimal digit, so a general digit test would let it through; just
    // ASCII and full-width digits count here.
    refused("arabic-indic digit", QStringLiteral("\u0661"));
    // A newline is not trimmed, although the tab in "blanks around" is.
    refused("newline", QStringLiteral("1\n"));
}

void tst_Conversion::entries() {
    QFETCH(QString, text);
    QFETCH(std::optional<int>, value);

    const auto converted = rt::tryToInt16(text);
    // Comparing presence first makes the dereference below valid: a mismatch leaves the function
    // here.
    QCOMPARE(converted.has_value(), value.has_value());
    if (value)
        QCOMPARE(int(*converted), *value);
}

void tst_Conversion::textAndFormat_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("formatted");

    QTest::newRow("zero") << 0 << QStringLiteral("0") << QStringLiteral("00");
    QTest::newRow("one digit") << 7 << QStringLiteral("7") << QStringLiteral("07");
    QTest::newRow("two digits") << 21 << QStringLiteral("21") << QStringLiteral("21");
    QTest::newRow("three digits") << 100 << QStringLiteral("100") << QStringLiteral("100");
    QTest::newRow("top") << 32767 << QStringLiteral("32767") << QStringLiteral("32767");
    // The sign does not use up one of the two places: -5 gives "-05", not "-5".
    QTest::newRow("negative") << -5 << QStringLiteral("-5") << QStringLiteral("-05");
    QTest::newRow("bottom") << -32768 << QStringLiteral("-32768") << QStringLiteral("-32768");
}

void tst_Conversion::textAndFormat() {
    QFETCH(int, value);
    QFETCH(QString, text);
    QFETCH(QString, formatted);

    const auto v = static_cast<std::int16_t>(value);
    QCOMPARE(rt::toText(v), text);
    QCOMPARE(rt::format(v, u"00"), formatted);
    QCOMPARE(rt::tryToInt16(rt::toText(v)), std::optional<std::int16_t>(v));
}

void tst_Conversion::plusOneStopsAtTheTop() {
    QCOMPARE(rt::plusOne(-1), std::int16_t(0));
    QCOMPARE(rt::plusOne(32766), std::int16_t(32767));
    try {
        rt::plusOne(32767);
        // Reached just when nothing was thrown.
        QFAIL("32767 + 1 must raise the overflow error");
    } catch (const rt::RuntimeError& error) {
        QCOMPARE(error.kind(), Kind::Overflow);
    }
}

void tst_Conversion::realReadsBackIntegerText() {
    QCOMPARE(rt::toReal(u"21"), 21.0);
    QCOMPARE(rt::toReal(u"-32768"), -32768.0);
    // Unlike tryToInt16, which returns an empty optional, toReal throws on text that is no number.
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError, rt::toReal(u"abc"));
}

QTEST_GUILESS_MAIN(tst_Conversion)
#include "tst_conversion.moc"
