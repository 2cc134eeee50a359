/*
 * Throws errors of several types through handler dispatch, a form's button and plain event
 * delivery, and checks what arrives at a fake error reporter. Each test makes its own
 * FakeServices, whose lists record the kind, description and owner of every report, so nothing
 * carries over between rows. The last test runs the application's real event loop, which is why
 * the file has a main of its own.
 */
#include "rt/application.h"
#include "rt/form.h"
#include "rt/forms.h"
#include "tests/support/fakeservices.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <stdexcept>

using Kind = rt::RuntimeError::Kind;

// What becomes of an exception that leaves the program's code: dispatch, every handler's net,
// reports it with the handler's form; Application::notify is the last net, for one thrown where
// no handler's dispatch runs.
class tst_Errors : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dispatchReports_data();
    void dispatchReports();
    void aFormsHandlerReportsWithItsForm();
    void notifyIsTheLastNet();
};

namespace {

// Expected for whatever is not a RuntimeError; the what() text of a standard exception follows on
// a second line.
const QString InternalText = QStringLiteral("内部エラーが発生しました。");

// A form with one button whose handler fails as a type mismatch would.
class FailingForm final : public rt::Form {
public:
    FailingForm(rt::Forms& forms, rt::Services& services)
        : rt::Form(forms, services) {
        button = addButton("cmdFail", QStringLiteral("x"), {0, 0, 600, 300});
        // Connected through connectHandler, not a plain connect, so that the throw meets dispatch
        // with this form as its owner.
        connectHandler(button, &QPushButton::clicked, &FailingForm::cmdFail_Click);
    }
    QPushButton* button;

private:
    void cmdFail_Click() { throw rt::RuntimeError(Kind::TypeMismatch); }
};

// Its user events throw, outside any handler.
class Thrower final : public QObject {
protected:
    bool event(QEvent* event) override {
        // Just the user event throws; the rest must go on to QObject, which needs them for its own
        // work.
        if (event->type() == QEvent::User)
            throw std::logic_error("stray");
        return QObject::event(event);
    }
};

} // namespace

void tst_Errors::dispatchReports_data() {
    QTest::addColumn<QString>("thrown");
    QTest::addColumn<bool>("ended");
    // Empty for none.
    QTest::addColumn<QString>("description");

    // The description comes from RuntimeError itself, so the row does not depend on its wording.
    QTest::newRow("a run-time error")
        << "overflow" << false << rt::RuntimeError(Kind::Overflow).description();
    QTest::newRow("a standard exception, with what it says")
        << "std::length_error" << false << InternalText + QStringLiteral("\nvector too long");
    QTest::newRow("anything else") << "int" << false << InternalText;
    QTest::newRow("nothing") << "" << false << "";
    QTest::newRow("once the program has ended, nothing runs") << "overflow" << true << "";
}

void tst_Errors::dispatchReports() {
    QFETCH(QString, thrown);
    QFETCH(bool, ended);
    QFETCH(QString, description);
    FakeServices fakes;
    if (ended)
        fakes.program.end(0);
    QWidget owner;
    // Tells a handler that ran without error from one that was never called; both leave the report
    // lists empty.
    bool ran = false;

    rt::dispatch(fakes.services, &owner, [&] {
        ran = true;
        if (thrown == QLatin1String("overflow"))
            throw rt::RuntimeError(Kind::Overflow);
        if (thrown == QLatin1String("std::length_error"))
            throw std::length_error("vector too long");
        // An int has no std::exception base, so it can be caught only by a catch-all and has no
        // text to add.
        if (thrown == QLatin1String("int"))
            throw 42;
    });

    QCOMPARE(ran, !ended);
    QCOMPARE(fakes.errors.descriptions,
             description.isEmpty() ? QStringList() : QStringList{description});
    if (!description.isEmpty()) {
        // A RuntimeError keeps its own kind; the length_error and the int both become Internal.
        QCOMPARE(
            fakes.errors.kinds,
            QList<Kind>{thrown == QLatin1String("overflow") ? Kind::Overflow : Kind::Internal});
        QCOMPARE(fakes.errors.owners, QList<QPointer<QWidget>>{&owner});
    }
}

void tst_Errors::aFormsHandlerReportsWithItsForm() {
    FakeServices fakes;
    rt::Forms forms(fakes.services);
    FailingForm form(forms, fakes.services);
    // click() emits its signal before it returns, so the report can be checked straight after.
    form.button->click();
    QCOMPARE(fakes.errors.kinds, QList<Kind>{Kind::TypeMismatch});
    QCOMPARE(fakes.errors.owners, QList<QPointer<QWidget>>{&form});
}

// The error is reported on the next turn of the event loop, not from inside notify, where a box
// could recurse into painting; no form's handler was running.
void tst_Errors::notifyIsTheLastNet() {
    // Holds because main creates an rt::Application; under a plain QApplication the cast would
    // give null.
    auto* app = qobject_cast<rt::Application*>(qApp);
    QVERIFY(app);
    FakeServices fakes;
    Thrower thrower;
    // Both start with the value the test does not expect, so they pass only if the callback below
    // really ran and changed them.
    bool delivered = true;
    QList<Kind> reportedAtOnce{Kind::Overflow};
    QTimer reported;
    // Looks every 10 ms for the report and then leaves the loop with status 0. Status 3 after five
    // seconds means that none came, so a lost report fails the test instead of hanging it.
    connect(&reported, &QTimer::timeout, [&] {
        if (!fakes.errors.kinds.isEmpty())
            QCoreApplication::exit(0);
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(3); });
    deadline.start(5000);

    const int status = app->run(fakes.services, [&] {
        QEvent event(QEvent::User);
        // sendEvent goes through notify, which has to catch the throw and return false.
        delivered = QCoreApplication::sendEvent(&thrower, &event);
        reportedAtOnce = fakes.errors.kinds;
        reported.start(10);
    });

    QCOMPARE(status, 0);
    QVERIFY(!delivered);
    // Still empty right after sendEvent, as the report waits for the event loop.
    QCOMPARE(reportedAtOnce, QList<Kind>());
    QCOMPARE(fakes.errors.kinds, QList<Kind>{Kind::Internal});
    QCOMPARE(fakes.errors.owners, QList<QPointer<QWidget>>{nullptr});
    // Reporting a stray error must not end the program; it was the timer's exit that left the
    // loop.
    QVERIFY(!fakes.program.ended);
}

int main(int argc, char* argv[]) {
    // QTEST_MAIN would create a plain QApplication, without the notify under test.
    rt::Application app(argc, argv);
    tst_Errors test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_errors.moc"
