/*
 * Checks how SMessageBox builds and answers its boxes: which buttons and default it shows, what it
 * returns, which window flags it carries and how it behaves when nobody is there to answer. The
 * data slots fill tables, and the test slot of the same name runs once per row, reading the
 * columns back by name. A BoxRecorder stands in for the user: an answer is queued before the call
 * and the recorded box is inspected afterwards. Unattended mode and its sink are static settings,
 * so the test that switches them on also puts them back.
 */
#include "Manager/SMessageBox.h"
#include "support/TestSupport.h"

#include <QtTest>

using Button = QMessageBox::StandardButton;
using ButtonList = QList<QMessageBox::StandardButton>;
// Needed for the list to serve as a test data column, since such columns store their values by
// meta type.
Q_DECLARE_METATYPE(ButtonList)

class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void staticBoxes_data();
    void staticBoxes();
    void toStandardButton_data();
    void toStandardButton();
    void windowFlags();
    void unattendedBoxesAnswerThemselves();
};

void TestMessageBox::staticBoxes_data()
{
    // Each row must stream its values in this column order. Buttons travel as int because a row
    // may combine several flags, and press also takes -1, for a box closed without a button.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("press");
    QTest::addColumn<ButtonList>("shown");
    QTest::addColumn<int>("shownDefault");
    QTest::addColumn<int>("result");

    using B = QMessageBox;
    QTest::newRow("information Ok") << "information" << int(B::Ok) << int(B::NoButton) << int(B::Ok)
                                    << ButtonList{B::Ok} << int(B::NoButton) << int(B::Ok);
    // The default given here, No, is not among the buttons passed, which are Yes alone. The
    // expected outcome is a box with both buttons and no default: the fourth argument acts as a
    // second button.
    QTest::newRow("question old-style Yes, No") << "question" << int(B::Yes) << int(B::No) << int(B::No)
                                                << ButtonList{B::Yes, B::No} << int(B::NoButton) << int(B::No);
    QTest::newRow("question old-style returns standard Yes")
        << "question" << int(B::Yes) << int(B::No) << int(B::Yes) << ButtonList{B::Yes, B::No}
        << int(B::NoButton) << int(B::Yes);
    // Here No is part of the button set, so it is a real default, yet for a question the box is
    // expected to report none. Compare the critical row with Cancel below, where the default is
    // kept.
    QTest::newRow("question Yes|No default No is not honoured")
        << "question" << int(B::Yes | B::No) << int(B::No) << int(B::Yes) << ButtonList{B::Yes, B::No}
        << int(B::NoButton) << int(B::Yes);
    QTest::newRow("information Ok default Ok is not honoured")
        << "information" << int(B::Ok) << int(B::Ok) << int(B::Ok) << ButtonList{B::Ok} << int(B::NoButton)
        << int(B::Ok);
    // No default is asked for, and the warning is expected to pick Save by itself. The list order
    // here does not matter, because the test sorts both sides.
    QTest::newRow("warning Save|Discard|Cancel defaults to Save")
        << "warning" << int(B::Save | B::Discard | B::Cancel) << int(B::NoButton) << int(B::Discard)
        << ButtonList{B::Save, B::Cancel, B::Discard} << int(B::Save) << int(B::Discard);
    QTest::newRow("critical Ok|Cancel default Cancel")
        << "critical" << int(B::Ok | B::Cancel) << int(B::Cancel) << int(B::Ok) << ButtonList{B::Ok, B::Cancel}
        << int(B::Cancel) << int(B::Ok);
    // Ok has the accept role and No the no role, so Ok becomes the default although none was
    // passed.
    QTest::newRow("warning Ok|No first accepting button")
        << "warning" << int(B::Ok | B::No) << int(B::NoButton) << int(B::No) << ButtonList{B::Ok, B::No}
        << int(B::Ok) << int(B::No);
    // Yes carries the yes role, not the accept role, so no default is picked here. The answer is
    // Cancel even though the box has no Cancel button, so callers must be ready for a value they
    // did not offer.
    QTest::newRow("closed without a button reads as Cancel")
        << "warning" << int(B::Yes | B::No) << int(B::NoButton) << -1 << ButtonList{B::Yes, B::No}
        << int(B::NoButton) << int(B::Cancel);
    // Same rule as the old-style question: Cancel lies outside the set, so it is added as a second
    // button and not made the default.
    QTest::newRow("critical old-style Ok, Cancel") << "critical" << int(B::Ok) << int(B::Cancel) << int(B::Cancel)
                                                   << ButtonList{B::Ok, B::Cancel} << int(B::NoButton)
                                                   << int(B::Cancel);
}

void TestMessageBox::staticBoxes()
{
    QFETCH(QString, kind);
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    QFETCH(int, press);
    QFETCH(ButtonList, shown);
    QFETCH(int, shownDefault);
    QFETCH(int, result);

    // The recorder has to exist, and hold its answer, before the call below, because the static
    // function returns only once the box has been answered.
    KelioTest::BoxRecorder boxes;
    boxes.queueAnswer(press);
    const auto flags = QMessageBox::StandardButtons(buttons);
    const auto def = Button(defaultButton);
    Button answer = QMessageBox::NoButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    if (kind == QLatin1String("information")) {
        answer = SMessageBox::information(nullptr, QStringLiteral("Kelio"), QStringLiteral("text"), flags, def);
        icon = QMessageBox::Information;
    } else if (kind == QLatin1String("question")) {
        answer = SMessageBox::question(nullptr, QStringLiteral("Kelio"), QStringLiteral("text"), flags, def);
        icon = QMessageBox::Question;
    } else if (kind == QLatin1String("warning")) {
        answer = SMessageBox::warning(nullptr, QStringLiteral("Kelio"), QStringLiteral("text"), flags, def);
        icon = QMessageBox::Warning;
    } else {
        // Takes every kind other than the three named above; in the table that is only "critical".
        answer = SMessageBox::critical(nullptr, QStringLiteral("Kelio"), QStringLiteral("text"), flags, def);
        icon = QMessageBox::Critical;
    }
    // Checked before first() is used, since a failed comparison leaves the test and an empty list
    // has no first element.
    QCOMPARE(boxes.boxes().size(), 1);
    const KelioTest::ShownBox &box = boxes.boxes().first();
    QCOMPARE(box.title, QStringLiteral("Kelio"));
    QCOMPARE(box.icon, icon);
    // The recorded order of buttons need not be that of the row, so both lists are sorted by enum
    // value. A missing, extra or doubled button still makes them differ.
    ButtonList sortedShown = box.buttons;
    std::sort(sortedShown.begin(), sortedShown.end());
    std::sort(shown.begin(), shown.end());
    QCOMPARE(sortedShown, shown);
    QCOMPARE(int(box.defaultButton), shownDefault);
    QCOMPARE(int(answer), result);
}

void TestMessageBox::toStandardButton_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("button");
    QTest::newRow("0") << 0 << int(QMessageBox::NoButton);
    QTest::newRow("Ok") << 1 << int(QMessageBox::Ok);
    QTest::newRow("Cancel") << 2 << int(QMessageBox::Cancel);
    // An old code with a flag bit above its low byte: 0x103 is 0x100 plus 3, and 3 is the old Yes.
    // In the next row 0x204 is 0x200 plus 4, the old No.
    QTest::newRow("Yes with default flag") << 0x103 << int(QMessageBox::Yes);
    QTest::newRow("No with escape flag") << 0x204 << int(QMessageBox::No);
    QTest::newRow("NoToAll") << 9 << int(QMessageBox::NoToAll);
    // A standard value can carry the same two flag bits: 0x4300 without 0x100 and 0x200 leaves
    // 0x4000, which is already a standard button and is returned as such.
    QTest::newRow("standard Yes with flag bits") << 0x4300 << 0x4000;
    // A low byte that matches no old button gives NoButton, not the number itself.
    QTest::newRow("unknown low byte") << 12 << int(QMessageBox::NoButton);
    QTest::newRow("standard Ok kept") << 0x400 << int(QMessageBox::Ok);
}

void TestMessageBox::toStandardButton()
{
    QFETCH(int, code);
    QFETCH(int, button);
    QCOMPARE(int(SMessageBox::toStandardButton(code)), button);
}

void TestMessageBox::windowFlags()
{
    // A dialog, a plain window and a tool window are asked for in turn; all must end with the same
    // flags, so what the caller passes has no influence.
    for (Qt::WindowFlags flags : {Qt::WindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
                                  Qt::WindowFlags(Qt::Window), Qt::WindowFlags(Qt::Tool)}) {
        SMessageBox box(QMessageBox::Information, QStringLiteral("Kelio"), QStringLiteral("t"), QMessageBox::Ok,
                        nullptr, flags);
        QCOMPARE(int(box.windowFlags()), 0x1803);
    }
    KelioTest::BoxRecorder boxes;
    // The static functions must give the box the same flags as the constructor does.
    SMessageBox::warning(nullptr, QStringLiteral("Kelio"), QStringLiteral("t"));
    QCOMPARE(int(boxes.boxes().first().flags), 0x1803);
}

void TestMessageBox::unattendedBoxesAnswerThemselves()
{
    QStringList sunk;
    SMessageBox::setUnattended(true);
    // The sink writes into the local list by reference, so it must not stay installed after this
    // function ends.
    SMessageBox::setUnattendedSink([&](const QString &title, const QString &text) { sunk << title + u'|' + text; });
    // With no default passed, the answer is the accepting button, Save, as for a warning shown to
    // a user.
    QCOMPARE(SMessageBox::warning(nullptr, QStringLiteral("Kelio"), QStringLiteral("w"),
                                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel),
             QMessageBox::Save);
    // An explicit default wins over the accepting button: Cancel is returned, not Ok.
    QCOMPARE(SMessageBox::critical(nullptr, QStringLiteral("Kelio"), QStringLiteral("c"),
                                   QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel),
             QMessageBox::Cancel);
    // A question gets its cancelling answer, whatever the default.
    QCOMPARE(SMessageBox::question(nullptr, QStringLiteral("Kelio"), QStringLiteral("q"),
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes),
             QMessageBox::No);
    // With Cancel in the set it is the cancelling answer, ahead of both Save and Discard. In the
    // question before, which had no Cancel, No took that part.
    QCOMPARE(SMessageBox::question(nullptr, QStringLiteral("Kelio"), QStringLiteral("q"),
                                   QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel),
             QMessageBox::Cancel);
    QCOMPARE(SMessageBox::information(nullptr, QStringLiteral("Error"), QStringLiteral("i")), QMessageBox::Ok);
    SMessageBox::setUnattended(false);
    // An empty function detaches the sink before the list it refers to is destroyed.
    SMessageBox::setUnattendedSink({});
    // Five calls must leave five entries in call order, so a box answered by itself is still
    // reported, once each.
    QCOMPARE(sunk, (QStringList{"Kelio|w", "Kelio|c", "Kelio|q", "Kelio|q", "Error|i"}));
}

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
