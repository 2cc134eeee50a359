#include "rt/fonts.h"
#include "rt/forms.h"
#include "rt/textbox.h"
#include "start/frmindex.h"
#include "tests/support/fakeservices.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <optional>

// The two entry boxes show every character they accept in full: all the ink of the typed text
// and the caret lie inside the box's edge, whatever the screen's scale (the test runs once per
// scale, set by QT_SCALE_FACTOR).
class tst_EntryLook : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void typedTextShowsWhole_data();
    void typedTextShowsWhole();

private:
    std::unique_ptr<FakeServices> m_fakes;
    std::unique_ptr<rt::Forms> m_forms;
};

namespace {

// Dark pixels, the text's and the caret's, inside a rectangle of device pixels.
std::optional<QRect> inkWithin(const QImage& image, const QRect& area) {
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink.isNull() ? std::nullopt : std::optional<QRect>(ink);
}

// The device-pixel rectangle that lies wholly inside a rectangle of logical pixels.
QRect devicePixelsInside(const QRect& logical, qreal ratio) {
    const int left = int(std::ceil(logical.left() * ratio));
    const int top = int(std::ceil(logical.top() * ratio));
    const int right = int(std::floor((logical.right() + 1) * ratio)) - 1;
    const int bottom = int(std::floor((logical.bottom() + 1) * ratio)) - 1;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The ink of the text alone, drawn in the box's font at the same scale and logical DPI.
int inkWidthAlone(const QString& text, const QFont& font, qreal ratio, int dpi) {
    QImage image(QSize(200, 60) * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    constexpr qreal InchesPerMetre = 1 / 0.0254;
    image.setDotsPerMeterX(qRound(dpi * InchesPerMetre));
    image.setDotsPerMeterY(qRound(dpi * InchesPerMetre));
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(20, 40), text);
    }
    const auto ink = inkWithin(image, image.rect());
    return ink ? ink->width() : 0;
}

} // namespace

void tst_EntryLook::init() {
    // As the program runs: controls without a font of their own use the default font.
    QApplication::setFont(rt::defaultFont());
    m_fakes = std::make_unique<FakeServices>();
    m_forms = std::make_unique<rt::Forms>(m_fakes->services);
    m_forms->show<frmIndex>();
    QVERIFY(QTest::qWaitForWindowActive(m_forms->instance<frmIndex>()));
}

void tst_EntryLook::cleanup() {
    m_forms.reset();
    m_fakes.reset();
}

void tst_EntryLook::typedTextShowsWhole_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    // The widest entries each box takes: three or two half-width digits, or a sign and digits.
    for (const char* text : {"888", "999", "-99", "100"})
        QTest::newRow(qPrintable(QStringLiteral("txtMaxNumber ") + QLatin1String(text)))
            << QStringLiteral("txtMaxNumber") << QString::fromLatin1(text);
    for (const char* text : {"99", "-9"})
        QTest::newRow(qPrintable(QStringLiteral("txtMaxAdd ") + QLatin1String(text)))
            << QStringLiteral("txtMaxAdd") << QString::fromLatin1(text);
}

void tst_EntryLook::typedTextShowsWhole() {
    QFETCH(QString, box);
    QFETCH(QString, text);
    auto* entry = m_forms->instance<frmIndex>()->findChild<rt::TextBox*>(box);
    QVERIFY(entry);
    entry->setText(text);
    QCOMPARE(entry->text(), text);

    const qreal ratio = entry->devicePixelRatioF();
    constexpr int edge = rt::TextBox::EdgeWidth;
    const QRect inner = devicePixelsInside(entry->rect().adjusted(edge, edge, -edge, -edge), ratio);

    entry->clearFocus();
    const QImage plain = entry->grab().toImage();
    entry->setFocus();
    entry->setCursorPosition(int(text.size()));
    QTRY_VERIFY(entry->hasFocus());
    const QImage withCaret = entry->grab().toImage();

    // Nothing of the text is scrolled away or cut by the edge: inside the edge lies as much
    // ink as the text has on its own.
    const auto ink = inkWithin(plain, inner);
    QVERIFY2(ink, "no text inside the edge");
    const int alone = inkWidthAlone(text, entry->font(), ratio, entry->logicalDpiY());
    QVERIFY2(qAbs(ink->width() - alone) <= 1,
             qPrintable(QStringLiteral("%1 of %2 device pixels of ink show inside the edge")
                            .arg(ink->width())
                            .arg(alone)));
    QVERIFY2(ink->left() > inner.left() && ink->right() < inner.right(),
             "the text touches the edge");

    // The caret shows inside the edge, after the text.
    QRect caret;
    for (int y = 0; y < withCaret.height(); ++y) {
        for (int x = 0; x < withCaret.width(); ++x) {
            if (withCaret.pixel(x, y) != plain.pixel(x, y))
                caret |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY2(!caret.isNull(), "no caret");
    QVERIFY2(inner.contains(caret), "the caret is not inside the edge");
    QVERIFY(caret.left() >= ink->right() - 1);
}

QTEST_MAIN(tst_EntryLook)
#include "tst_entrylook.moc"
