// Fuzzes the start screen's entry check: the numeric test and the conversion to a 16-bit
// integer, both on their own and through the start screen's own "ゲーム開始".
//
// Oracle: a slow reference that maps full-width forms by table, checks the grammar with a
// regular expression and rounds half to even on digit strings. Whatever passes must convert
// to the value the reference gives, within -32768..32767; whatever fails, or lies outside, must
// convert to nothing and, through the start screen, leave both settings as they were.
//
// Input: fields separated by the byte 0xFF. A byte below 0xE0 picks a character from a small
// alphabet of the characters that matter to the grammar; 0xE0..0xFE take the next two bytes as
// one raw UTF-16 code unit, so any text (lone surrogates included) can be reached.

#include "common/mdlpublic.h"
#include "game/frmmain.h"
#include "rt/forms.h"
#include "rt/values/conversion.h"
#include "start/frmindex.h"
#include "start/rules/entries.h"
#include "tests/support/fakeservices.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what, const QString& a, const QString& b = {}) {
    std::fprintf(stderr, "entry oracle: %s\n  first:  [%s]\n  second: [%s]\n", what,
                 a.toUtf8().constData(), b.toUtf8().constData());
    std::abort();
}

constexpr char16_t Alphabet[] = {
    u'0',      u'1',      u'2',      u'3',
    u'4',      u'5',      u'6',      u'7',
    u'8',      u'9',      u'+',      u'-',
    u'.',      u' ',      u'\t',     u'\u3000',
    u'\uFF10', u'\uFF11', u'\uFF15', u'\uFF19',
    u'\uFF0B', u'\uFF0D', u'\uFF0E', u'e',
    u',',      u'\n',     u'\r',     u'x',
    u'\u00A0', u'\u0660', u'\uFF0C', char16_t(0xD83D), // half of a surrogate pair
};

std::vector<QString> decode(const std::uint8_t* data, std::size_t size) {
    std::vector<QString> fields(1);
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = data[i];
        if (b == 0xFF) {
            fields.emplace_back();
        } else if (b >= 0xE0) {
            if (i + 2 >= size)
                break;
            fields.back().append(QChar(char16_t(data[i + 1] << 8 | data[i + 2])));
            i += 2;
        } else {
            fields.back().append(QChar(Alphabet[b % std::size(Alphabet)]));
        }
    }
    return fields;
}

// --- The reference -------------------------------------------------------------------------

struct Reference {
    bool numeric = false;
    std::optional<int> value; // set when numeric and within 16 bits
};

// Full-width digits, sign and point as their half-width forms; the three blanks as a space;
// anything else that is not ASCII as a character the grammar never accepts.
std::string normalise(const QString& text) {
    std::string out;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c >= u'\uFF10' && c <= u'\uFF19')
            out += char('0' + (c - u'\uFF10'));
        else if (c == u'\uFF0B')
            out += '+';
        else if (c == u'\uFF0D')
            out += '-';
        else if (c == u'\uFF0E')
            out += '.';
        else if (c == u' ' || c == u'\t' || c == u'\u3000')
            out += ' ';
        else if (c < 0x80)
            out += c == 0 ? '#' : char(c);
        else
            out += '#';
    }
    return out;
}

Reference reference(const QString& text) {
    static const std::regex grammar(R"(^ *([+-]?)([0-9]*)(\.([0-9]*))? *$)");
    const std::string s = normalise(text);
    std::smatch m;
    Reference r;
    if (!std::regex_match(s, m, grammar))
        return r;
    std::string whole = m[2].str();
    std::string fraction = m[4].str();
    if (whole.empty() && fraction.empty())
        return r;
    r.numeric = true;

    while (!whole.empty() && whole.front() == '0')
        whole.erase(whole.begin());
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    if (whole.size() > 6) // at least 1,000,000: beyond 16 bits whatever the rounding
        return r;
    long magnitude = whole.empty() ? 0 : std::stol(whole);
    // Half is "5" exactly; a digit string after the point compares with it as text does.
    const bool tie = fraction == "5";
    const bool above = !tie && !fraction.empty() && fraction > "5";
    if (above || (tie && magnitude % 2 != 0))
        magnitude += 1;
    const long value = m[1].str() == "-" ? -magnitude : magnitude;
    if (value >= -32768 && value <= 32767)
        r.value = int(value);
    return r;
}

// --- The checks ----------------------------------------------------------------------------

void checkOne(const QString& text) {
    const Reference want = reference(text);
    const auto got = rt::tryToInt16(text);
    if (got.has_value() != want.value.has_value() || (got && int(*got) != *want.value))
        fail("tryToInt16 disagrees", text);
}

void checkPair(const QString& maxAdd, const QString& maxNumber) {
    const Reference add = reference(maxAdd);
    const Reference number = reference(maxNumber);
    const auto accepted = start::acceptEntries(maxAdd, maxNumber);
    const bool want = add.value && number.value;
    if (accepted.has_value() != want)
        fail("acceptEntries accepts what the reference refuses, or the reverse", maxAdd, maxNumber);
    if (accepted && (accepted->maxAdd != *add.value || accepted->maxNumber != *number.value))
        fail("acceptEntries converted to other values", maxAdd, maxNumber);
}

// The whole start screen: the texts typed into its boxes, then "ゲーム開始".
struct StartScreen {
    FakeServices fakes;
    rt::Forms forms{fakes.services};

    void check(const QString& maxAdd, const QString& maxNumber) {
        forms.show<frmIndex>();
        frmIndex* start = forms.instance<frmIndex>();
        auto* addBox = start->findChild<QLineEdit*>(QStringLiteral("txtMaxAdd"));
        auto* numberBox = start->findChild<QLineEdit*>(QStringLiteral("txtMaxNumber"));
        addBox->setText(maxAdd);
        numberBox->setText(maxNumber);
        // The boxes keep at most 2 and 3 code units; the check sees what they kept.
        const QString keptAdd = addBox->text();
        const QString keptNumber = numberBox->text();

        // Values no 2- or 3-character entry can give.
        constexpr std::int16_t SentinelAdd = 12345, SentinelNumber = -23456;
        mdlPublic::MaxAdd = SentinelAdd;
        mdlPublic::MaxNumber = SentinelNumber;
        fakes.messageBox.shown.clear();
        start->findChild<QPushButton*>(QStringLiteral("cmdStart"))->click();

        const Reference add = reference(keptAdd);
        const Reference number = reference(keptNumber);
        if (add.value && number.value) {
            if (mdlPublic::MaxAdd != *add.value || mdlPublic::MaxNumber != *number.value)
                fail("the start screen stored other values", keptAdd, keptNumber);
            if (!forms.instance<frmMain>() || forms.instance<frmIndex>())
                fail("an accepted pair did not open the game screen", keptAdd, keptNumber);
            forms.unload<frmMain>();
        } else {
            if (mdlPublic::MaxAdd != SentinelAdd || mdlPublic::MaxNumber != SentinelNumber)
                fail("a refused pair changed a setting", keptAdd, keptNumber);
            if (fakes.messageBox.shown.size() != 1 ||
                fakes.messageBox.shown.front().text != QStringLiteral("数値が異常です。"))
                fail("a refused pair was not answered with the message", keptAdd, keptNumber);
            if (forms.instance<frmMain>())
                fail("a refused pair opened the game screen", keptAdd, keptNumber);
        }
        if (!fakes.errors.kinds.isEmpty())
            fail("the start screen raised a run-time error", keptAdd, keptNumber);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

StartScreen* screen = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: the process ends with the fuzzer, windows and all.
    new QApplication(*argc, *argv);
    screen = new StartScreen;
    // The first screen loads the fonts; done here, it is not taken for a leak of one input.
    screen->check(QStringLiteral("3"), QStringLiteral("21"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<QString> fields = decode(data, size);
    for (const QString& field : fields)
        checkOne(field);
    const QString first = fields[0];
    const QString second = fields.size() > 1 ? fields[1] : QString();
    checkPair(first, second);
    screen->check(first, second);
    return 0;
}
