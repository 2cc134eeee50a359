/*
 * Reads the compiled .res file once, splits it into resources and unfolds the version resource
 * into a tree of nodes; the tests then look up single values in that tree. Reads go through a
 * bounds-checked view of the bytes, so damaged lengths or offsets raise an exception. The icon
 * test needs no tree: it follows the icon group's entries to the image resources and compares both
 * with the .ico file. Offsets in both parsers count from the start of their data, which the
 * four-byte alignment relies on.
 */
#include <QFile>
#include <QTest>
#include <algorithm>
#include <optional>
#include <stdexcept>

// The Windows resources of the executable as Windows reads them: the resource script,
// compiled by a real resource compiler into a .res file, parsed back byte by byte.

namespace {

// Windows' predefined numbers for these resource types.
constexpr quint16 RtIcon = 3;
constexpr quint16 RtGroupIcon = 14;
constexpr quint16 RtVersion = 16;
// The Windows language identifier: primary language 0x11 with sublanguage 1 in the bits from 10
// upwards, so 1 << 10 | 0x11 is 0x0411.
constexpr quint16 Japanese = 0x0411;

// Rounds up to the next multiple of four and leaves a multiple as it is: 5 becomes 8, and 8 stays
// 8.
qsizetype align4(qsizetype at) {
    return (at + 3) & ~qsizetype(3);
}

// Little-endian reads that refuse to run past the end instead of reading garbage.
class Bytes {
public:
    explicit Bytes(QByteArray data)
        : m_data(std::move(data)) {}

    qsizetype size() const { return m_data.size(); }
    quint8 byte(qsizetype at) const {
        check(at, 1);
        return quint8(m_data.at(at));
    }
    quint16 word(qsizetype at) const { return quint16(byte(at) | byte(at + 1) << 8); }
    // The upper word is widened before the shift, since a plain int could not hold the result when
    // its top bit is set. The words 0x04BD and 0xFEEF give 0xFEEF04BD.
    quint32 dword(qsizetype at) const { return word(at) | quint32(word(at + 2)) << 16; }
    QByteArray mid(qsizetype at, qsizetype length) const {
        check(at, length);
        return m_data.mid(at, length);
    }
    // A zero-terminated UTF-16 string at `at`; `next` receives the offset after its zero.
    QString text(qsizetype at, qsizetype* next) const {
        QString result;
        // A string without its zero ends in the exception from word(), not in an endless loop.
        for (quint16 unit = word(at); unit != 0; unit = word(at)) {
            result.append(QChar(unit));
            at += 2;
        }
        *next = at + 2;
        return result;
    }

private:
    // A negative offset or length is refused too, so a wrongly computed position is reported and
    // not passed on to QByteArray.
    void check(qsizetype at, qsizetype length) const {
        if (at < 0 || length < 0 || at + length > m_data.size())
            throw std::out_of_range("read past the end of the resource data");
    }

    QByteArray m_data;
};

struct Resource {
    quint16 type = 0;
    // Zero in type or name means that the entry is named by a string, which the reader skips.
    quint16 name = 0;
    quint16 language = 0;
    QByteArray data;
};

// The entries of a .res file (types and names by number; named ones are not used here).
QList<Resource> readResources(const Bytes& file) {
    QList<Resource> resources;
    for (qsizetype at = 0; at < file.size();) {
        const quint32 dataSize = file.dword(at);
        const quint32 headerSize = file.dword(at + 4);
        qsizetype p = at + 8;
        // Reads one identifier and moves p past it, so the calls for type and name must stay in
        // this order. The word 0xFFFF announces a number in the next word; anything else is the
        // start of a zero-terminated string.
        auto ordinal = [&file, &p]() -> quint16 {
            if (file.word(p) == 0xFFFF) {
                const quint16 id = file.word(p + 2);
                p += 4;
                return id;
            }
            file.text(p, &p);
            return 0;
        };
        Resource resource;
        resource.type = ordinal();
        resource.name = ordinal();
        p = align4(p);
        // After the aligned names come four bytes of data version and two of memory flags, then
        // the language.
        resource.language = file.word(p + 6);
        resource.data = file.mid(at + headerSize, dataSize);
        // A .res file opens with an empty entry that only marks the format. It has no data and is
        // left out here.
        if (dataSize != 0)
            resources.append(resource);
        // Entries start on four-byte boundaries, and the padding is not counted in the data size.
        at = align4(at + headerSize + dataSize);
    }
    return resources;
}

// One node of a version block: a key, a text (type 1) or binary (type 0) value, children.
struct Node {
    QString key;
    quint16 type = 0;
    QByteArray value;
    QList<Node> children;

    // The stored value includes its closing zero, so the text is cut at the first one. A value
    // without a zero is returned whole.
    QString text() const {
        QString result = QString::fromUtf16(reinterpret_cast<const char16_t*>(value.constData()),
                                            value.size() / 2);
        const qsizetype end = result.indexOf(QChar(0));
        return end < 0 ? result : result.left(end);
    }
    // The pointer leads into this node's own list and holds only while the node lives unchanged. A
    // missing key gives nullptr, which callers have to check.
    const Node* child(const QString& name) const {
        for (const Node& node : children)
            if (node.key == name)
                return &node;
        return nullptr;
    }
};

// Reads the node at the given offset and, by recursion, its children. The layout is three words
// for total length, value length and type, then the key, the value and the children, with padding
// before the value and before each child. The total length goes back to the caller, which needs it
// to find the next sibling.
Node readNode(const Bytes& block, qsizetype at, qsizetype* length) {
    *length = block.word(at);
    const quint16 valueLength = block.word(at + 2);
    Node node;
    node.type = block.word(at + 4);
    qsizetype p;
    node.key = block.text(at + 6, &p);
    p = align4(p);
    // A text's length counts UTF-16 units, a binary value's counts bytes. "1.01" with its zero is
    // 5 units, so 10 bytes are read.
    const qsizetype valueBytes = node.type == 1 ? 2 * valueLength : valueLength;
    node.value = block.mid(p, valueBytes);
    p = align4(p + valueBytes);
    while (p < at + *length) {
        qsizetype childLength;
        node.children.append(readNode(block, p, &childLength));
        // A child of length zero would leave p where it is, and the loop would never end.
        if (childLength == 0)
            break;
        p = align4(p + childLength);
    }
    return node;
}

std::optional<Resource> find(const QList<Resource>& resources, quint16 type) {
    for (const Resource& resource : resources)
        if (resource.type == type)
            return resource;
    return std::nullopt;
}

// A file that cannot be opened gives the same empty result as an empty file; callers treat both as
// a failure.
QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

class tst_VersionBlock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void versionResourceIsJapanese();
    void fixedVersion();
    void stringTable();
    void strings_data();
    void strings();
    void translation();
    void icon();

private:
    // Filled by initTestCase() and only read afterwards, so the tests do not depend on their
    // order.
    QList<Resource> m_resources;
    Node m_version;
};

// Qt Test runs this first and skips the other tests if it fails, so they can rely on a version
// resource being there.
void tst_VersionBlock::initTestCase() {
    const QByteArray res = readFile(QStringLiteral(QUIBBET_RES));
    QVERIFY2(!res.isEmpty(), QUIBBET_RES);
    m_resources = readResources(Bytes(res));
    const auto version = find(m_resources, RtVersion);
    QVERIFY2(version, "no version resource");
    qsizetype length;
    m_version = readNode(Bytes(version->data), 0, &length);
    // The root node has to span the whole resource, with no bytes left over behind it.
    QCOMPARE(length, version->data.size());
}

void tst_VersionBlock::versionResourceIsJapanese() {
    QCOMPARE(m_version.key, QStringLiteral("VS_VERSION_INFO"));
    QCOMPARE(find(m_resources, RtVersion)->language, Japanese);
}

void tst_VersionBlock::fixedVersion() {
    const Bytes fixed(m_version.value);
    // VS_FIXEDFILEINFO is 13 double words, 52 bytes.
    QCOMPARE(fixed.size(), 52);
    QCOMPARE(fixed.dword(0), 0xFEEF04BDu); // signature of VS_FIXEDFILEINFO
    // File version, then product version: 1.1.0.0 as (1 << 16 | 1, 0 << 16 | 0).
    QCOMPARE(fixed.dword(8), 0x00010001u);
    QCOMPARE(fixed.dword(12), 0x00000000u);
    QCOMPARE(fixed.dword(16), 0x00010001u);
    QCOMPARE(fixed.dword(20), 0x00000000u);
    QCOMPARE(fixed.dword(36), 0x1u); // an application
}

void tst_VersionBlock::stringTable() {
    const Node* info = m_version.child(QStringLiteral("StringFileInfo"));
    QVERIFY(info);
    QCOMPARE(info->children.size(), 1);
    const Node& table = info->children.first();
    // The key is the language followed by the code page in hexadecimal: 0x0411 and 0x04B0, which
    // is 1200, UTF-16. Upper case is forced because the digits may be written either way.
    QCOMPARE(table.key.toUpper(), QStringLiteral("041104B0"));

    QStringList keys;
    for (const Node& value : table.children) {
        QCOMPARE(value.type, quint16(1));
        keys.append(value.key);
    }
    // Sorted so that only the set of keys counts, not their order. An added key fails as well as a
    // missing one.
    keys.sort();
    QCOMPARE(keys, QStringList({"Comments", "CompanyName", "FileVersion", "InternalName",
                                "OriginalFilename", "ProductName", "ProductVersion"}));
}

void tst_VersionBlock::strings_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("product name") << "ProductName"
                                  << "Quibbet";
    QTest::newRow("internal name") << "InternalName"
                                   << "Quibbet";
    QTest::newRow("file name") << "OriginalFilename"
                               << "Quibbet.exe";
    QTest::newRow("company") << "CompanyName"
                             << "Ulmaro";
    QTest::newRow("file version") << "FileVersion"
                                  << "1.01";
    QTest::newRow("product version") << "ProductVersion"
                                     << "1.01";
    QTest::newRow("comment, two blanks before the last sentence")
        << "Comments"
        << QStringLiteral("爆弾ゲーム。決めた数字を言った人が負け。結構頭を使います。"
                          "  楽しんで下さい。");
}

void tst_VersionBlock::strings() {
    QFETCH(QString, key);
    QFETCH(QString, expected);

    const Node* info = m_version.child(QStringLiteral("StringFileInfo"));
    QVERIFY(info && !info->children.isEmpty());
    const Node* value = info->children.first().child(key);
    QVERIFY2(value, qPrintable(key));
    QCOMPARE(value->text(), expected);
}

void tst_VersionBlock::translation() {
    const Node* vars = m_version.child(QStringLiteral("VarFileInfo"));
    QVERIFY(vars);
    const Node* translation = vars->child(QStringLiteral("Translation"));
    QVERIFY(translation);
    QCOMPARE(translation->type, quint16(0));
    const Bytes pair(translation->value);
    // Four bytes are exactly one pair of language and code page, and it has to agree with the
    // string table's key.
    QCOMPARE(pair.size(), 4);
    QCOMPARE(pair.word(0), Japanese);
    QCOMPARE(pair.word(2), quint16(1200));
}

void tst_VersionBlock::icon() {
    // The group lists the icon file's images in its order, each with the file's description of
    // it, and each image resource is the file's image, byte for byte.
    const QByteArray ico = readFile(QStringLiteral(QUIBBET_ICO));
    QVERIFY2(!ico.isEmpty(), QUIBBET_ICO);
    const Bytes icoFile(ico);
    const auto group = find(m_resources, RtGroupIcon);
    QVERIFY2(group, "no icon group");
    const Bytes entries(group->data);
    const quint16 count = entries.word(4);
    QCOMPARE(count, icoFile.word(4));
    // A header of 6 bytes and 14 for each image: five images make 76 bytes.
    QCOMPARE(entries.size(), 6 + 14 * count);

    QList<int> sizes;
    for (quint16 i = 0; i < count; ++i) {
        const qsizetype entry = 6 + 14 * i;
        // An .ico entry is two bytes longer than a group entry, because it ends in a four-byte
        // file offset where the group has a two-byte resource number. The first 12 bytes are laid
        // out alike.
        const qsizetype icoEntry = 6 + 16 * i;
        // Width, height, colours, reserved, planes, bits per pixel and the image's length.
        QCOMPARE(entries.mid(entry, 12), icoFile.mid(icoEntry, 12));
        // One byte cannot hold 256, so the format writes that width as 0.
        const int size = entries.byte(entry) == 0 ? 256 : entries.byte(entry);
        sizes.append(size);
        if (size == 32) {
            QCOMPARE(entries.byte(entry + 2), quint8(16)); // colours
            QCOMPARE(entries.word(entry + 6), quint16(4)); // bits per pixel
        }
        const quint16 id = entries.word(entry + 12);
        const auto image =
            std::find_if(m_resources.cbegin(), m_resources.cend(), [id](const Resource& resource) {
                return resource.type == RtIcon && resource.name == id;
            });
        QVERIFY2(image != m_resources.cend(),
                 qPrintable(QStringLiteral("no icon image %1").arg(id)));
        // In the .ico entry the image's length is at offset 8 and its position in the file at
        // offset 12.
        QCOMPARE(image->data,
                 icoFile.mid(icoFile.dword(icoEntry + 12), icoFile.dword(icoEntry + 8)));
    }
    // The images may come in any order; only the set of sizes is fixed.
    std::sort(sizes.begin(), sizes.end());
    QCOMPARE(sizes, QList<int>({16, 24, 32, 48, 256}));
}

QTEST_GUILESS_MAIN(tst_VersionBlock)
#include "tst_versionblock.moc"
