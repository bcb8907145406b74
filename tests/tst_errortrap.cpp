/*
 * Checks ErrorTrap against dialogs that only record what they are asked to show. Each step runs a
 * callable under a line number; a thrown Failure or std::runtime_error becomes one warning titled
 * "Application Error", whose text holds the error's words, the trap's context string, "at line N"
 * and a request to email a screenshot, and later steps still run. test() wraps a condition the
 * same way and returns true when the condition throws.
 */
#include "common/failure.h"
#include "fakedialogs.h"
#include "shell/buildsettings.h"
#include "shell/errortrap.h"

#include <QTest>

class ErrorTrapTest : public QObject {
    Q_OBJECT

private slots:
    void reportTextIsExact();
    void carriesOnAfterEachFailure();
    void failedConditionRunsWhatItGoverns();
};

void ErrorTrapTest::reportTextIsExact()
{
    FakeDialogs dialogs;
    // The context string ends in a space, which is what separates it from "at line" in the
    // expected text.
    ErrorTrap trap(dialogs, QStringLiteral("in Pellamor2021/08/31.Form1.Form_Load "));
    trap.step(150, [] { throw Failure(QStringLiteral("File not found"), 53); });

    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages.first().title, QStringLiteral("Application Error"));
    QCOMPARE(dialogs.messages.first().icon, Dialogs::Icon::Warning);
    // The words are followed by "\r\n", the context line by "\r\r", and then the support address
    // given by the build settings.
    QCOMPARE(dialogs.messages.first().text,
             QStringLiteral("File not found\r\nin Pellamor2021/08/31.Form1.Form_Load at line 150"
                            "\r\rPlease email screenshot of this message to ") +
                 QStringLiteral(CORVANE_SUPPORT_EMAIL));
}

void ErrorTrapTest::carriesOnAfterEachFailure()
{
    FakeDialogs dialogs;
    ErrorTrap trap(dialogs, QStringLiteral("in X "));
    QStringList ran;
    // Thrown from a nested call, a plain std::runtime_error is reported through its what() text,
    // just as a Failure is.
    const auto failingRoutine = [] { throw std::runtime_error("inner"); };
    trap.step(100, [&] {
        ran << "100";
        throw Failure(QStringLiteral("first"));
    });
    trap.step(102, [&] {
        ran << "102";
        failingRoutine();
    });
    // This step does not throw, so it adds no message and only two are expected.
    trap.step(104, [&] { ran << "104"; });

    QCOMPARE(ran, QStringList({"100", "102", "104"}));
    QCOMPARE(dialogs.messages.size(), 2);
    QVERIFY(dialogs.messages.at(0).text.startsWith(QStringLiteral("first\r\nin X at line 100\r")));
    QVERIFY(dialogs.messages.at(1).text.startsWith(QStringLiteral("inner\r\nin X at line 102\r")));
}

void ErrorTrapTest::failedConditionRunsWhatItGoverns()
{
    FakeDialogs dialogs;
    ErrorTrap trap(dialogs, QStringLiteral("in X "));
    // A condition that throws shows its message and counts as true, so what it governs still runs;
    // a false condition shows nothing, which keeps the count at one.
    QVERIFY(trap.test(156, []() -> bool { throw Failure(QStringLiteral("broken")); }));
    QVERIFY(!trap.test(156, [] { return false; }));
    QCOMPARE(dialogs.messages.size(), 1);
}

QTEST_GUILESS_MAIN(ErrorTrapTest)
#include "tst_errortrap.moc"
