// The program left as a new user leaves it, in a fresh home folder: two
// statistics files open in the analyzer, two changed scenarios in the
// designer, File > Exit from the manager, and every question answered with a
// real click, the save questions only after a few seconds. Nothing may come
// up over a question and swallow its answer.

#include "support/TestSupport.h"

#include "Analyzer/SAnalyzerApp.h"
#include "CodeView/SCVFileListView.h"
#include "CodeView/SCodeViewApp.h"
#include "CodeView/SCustomTextEdit.h"
#include "CodeView/SCustomizedTextEditorWithFind.h"
#include "Framework/BUFGUILayout.h"
#include "Framework/BUFMainWindow.h"
#include "Framework/BUFUIFramework.h"
#include "Manager/BorvaleManagerApp.h"
#include "PacketTracer/SPacketTracerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Clicks a button of the box the way the user does: a press and release
// delivered to the box's window, which the toolkit refuses while another
// modal window blocks it.
void clickThroughWindow(QMessageBox *box, QMessageBox::StandardButton which)
{
    QAbstractButton *button = box->button(which);
    if (!button || !box->windowHandle())
        return;
    QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {}, button->mapTo(box, button->rect().center()));
}

} // namespace

class TestExit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cancelAtTheLastQuestionClosesNothing();
    void exitTakesEveryAnswer();

private:
    QString changedScenario(const QString &name);

    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    QTemporaryDir m_work;
    BorvaleManagerApp *m_manager = nullptr;
    SVisualizerApp *m_app = nullptr;
    QStringList m_dialogAnswers;
};

void TestExit::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    QVERIFY(m_work.isValid());
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    {
        KelioTest::BoxRecorder boxes;
        m_manager = KelioTest::startVisualizer();
        QVERIFY(boxes.boxes().isEmpty());
    }
    m_app = SVisualizerApp::existingInstance();
    QVERIFY(m_app);
    SVisualizerApp::setFileDialogRunner([this](bool, const QString &, const QString &, const QString &) {
        return m_dialogAnswers.isEmpty() ? QString() : m_dialogAnswers.takeFirst();
    });
}

// A scenario saved once under the name, then changed again; its path.
QString TestExit::changedScenario(const QString &name)
{
    m_app->slotNewScenarioFile();
    S3DVisualizerScenario *scenario = m_app->currentScenario();
    if (!scenario)
        return {};
    KelioTest::addDevice(scenario);
    scenario->setModified(true);
    m_dialogAnswers = {m_work.filePath(name + QStringLiteral(".config"))};
    if (!m_app->slotSaveFileAs() || scenario->isModified())
        return {};
    KelioTest::addDevice(scenario);
    scenario->setModified(true);
    return scenario->fileName();
}

void TestExit::cancelAtTheLastQuestionClosesNothing()
{
    m_manager->slotOpenAnalyzer();
    SAnalyzerApp *analyzer = SAnalyzerApp::existingInstance();
    QSignalSpy finished(analyzer, &SAnalyzerApp::loadFinished);
    analyzer->loadStatFiles({KelioTest::stageDir() + QLatin1String("/scenarios/analyzer-sample/run1.stat")});
    QVERIFY(finished.wait(20000));
    m_manager->slotOpenPacketTracer();
    SPacketTracerApp *tracer = SPacketTracerApp::existingInstance();
    tracer->slotFileOpen(KelioTest::stageDir() + QLatin1String("/scenarios/tracer/tracer-sample.trace"));
    QCOMPARE(tracer->tabCount(), 1);
    // The code viewer opened last: closing goes from the last mode opened
    // back, so its question comes after the other modes' turn.
    QStringList texts;
    for (const QString &name : {QStringLiteral("first.txt"), QStringLiteral("second.txt")}) {
        texts << m_work.filePath(name);
        QFile file(texts.last());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("saved\n");
        file.close();
        m_manager->openInTextEditor(texts.last());
        SCustomTextEdit *edit = SCodeViewApp::existingInstance()->editor()->currentTextEdit();
        QVERIFY(edit);
        edit->insertPlainText(QStringLiteral("unsaved "));
        QVERIFY(edit->isModified());
    }
    SCodeViewApp *viewer = SCodeViewApp::existingInstance();

    {
        KelioTest::BoxRecorder boxes(QMessageBox::Cancel);
        boxes.queueAnswer(QMessageBox::Discard);
        BUFUIFramework::instance()->cleanup();
        QCOMPARE(boxes.boxes().size(), 2);
    }
    QCOMPARE(analyzer->entryCount(), 1);
    QCOMPARE(tracer->tabCount(), 1);
    QCOMPARE(viewer->fileList()->openFilePaths(), texts);
    for (const SCustomTextEdit *edit : viewer->editor()->textEdits())
        QVERIFY(edit->isModified());
    QVERIFY(BUFUIFramework::instance()->mainWindow()->isVisible());

    // The Discard given before the Cancel is not taken as said: closing
    // asks about both files again.
    {
        KelioTest::BoxRecorder boxes(QMessageBox::Discard);
        QVERIFY(viewer->fileList()->closeAllFiles());
        QCOMPARE(boxes.boxes().size(), 2);
    }
    for (const QString &text : std::as_const(texts))
        QCOMPARE(contentOf(text), QByteArray("saved\n"));
    tracer->slotFileClose();
    analyzer->slotCloseAllStatFile();
    QCOMPARE(analyzer->entryCount(), 0);
}

void TestExit::exitTakesEveryAnswer()
{
    m_manager->slotOpenAnalyzer();
    SAnalyzerApp *analyzer = SAnalyzerApp::existingInstance();
    QVERIFY(analyzer);
    for (const char *name : {"run1.stat", "run2.stat"}) {
        QSignalSpy finished(analyzer, &SAnalyzerApp::loadFinished);
        analyzer->loadStatFiles(
            {KelioTest::stageDir() + QLatin1String("/scenarios/analyzer-sample/") + QLatin1String(name)});
        QVERIFY(finished.wait(20000));
        QVERIFY(finished.first().first().toBool());
    }
    QCOMPARE(analyzer->entryCount(), 2);

    const QString kept = changedScenario(QStringLiteral("kept"));
    const QString dropped = changedScenario(QStringLiteral("dropped"));
    QVERIFY(!kept.isEmpty() && !dropped.isEmpty());
    const QByteArray keptBefore = contentOf(kept);
    const QByteArray droppedBefore = contentOf(dropped);
    QVERIFY(!keptBefore.isEmpty() && !droppedBefore.isEmpty());

    // Every box the exit shows is answered by a click: the exit question at
    // once, the first save question after five seconds (longer than a
    // progress dialog waits before it shows itself), the next one soon.
    QStringList asked;
    QList<QPointer<QMessageBox>> seen;
    bool rescuing = false;
    QTimer watcher;
    watcher.setInterval(50);
    connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box || !box->isVisible() || seen.contains(box))
                continue;
            seen.append(box);
            asked << box->text();
            const bool exitQuestion = box->text() == QLatin1String("Are you sure you want to exit?");
            const QMessageBox::StandardButton answer = exitQuestion ? QMessageBox::Yes
                : box->text().contains(QLatin1String("kept")) ? QMessageBox::Save
                                                              : QMessageBox::Discard;
            if (rescuing) {
                box->button(answer)->click();
                continue;
            }
            const int delay = exitQuestion ? 100 : asked.size() == 2 ? 5000 : 300;
            QPointer<QMessageBox> guard(box);
            QTimer::singleShot(delay, box, [guard, answer] {
                if (guard)
                    clickThroughWindow(guard, answer);
            });
        }
    });
    watcher.start();

    // An answer that never arrives: note what sits over the question, then
    // answer past the toolkit so that the test ends instead of hanging.
    QStringList onTop;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [&] {
        rescuing = true;
        if (QWidget *modal = QApplication::activeModalWidget())
            onTop << modal->windowTitle();
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *progress = qobject_cast<QProgressDialog *>(widget); progress && progress->isVisible())
                progress->cancel();
        }
        for (const QPointer<QMessageBox> &box : std::as_const(seen)) {
            if (box && box->isVisible()) {
                QAbstractButton *button = box->button(QMessageBox::Discard);
                if (!button)
                    button = box->button(QMessageBox::Yes);
                if (button)
                    button->click();
            }
        }
    });
    watchdog.start(30000);

    BUFMainWindow *window = BUFUIFramework::instance()->mainWindow();
    QAction *exitAction = m_manager->guiLayout()->action(QStringLiteral("MAN.MN.Quit"));
    QVERIFY(exitAction && exitAction->isEnabled());
    QEventLoop loop;
    QTimer::singleShot(0, exitAction, &QAction::trigger);
    const int status = loop.exec();
    watcher.stop();
    watchdog.stop();

    QVERIFY2(onTop.isEmpty(), qPrintable(QStringLiteral("no answer taken; on top: ") + onTop.join(QLatin1String(" | "))));
    QCOMPARE(status, 0);
    QVERIFY(!window->isVisible());
    QCOMPARE(asked.size(), 3);
    QCOMPARE(asked.first(), QStringLiteral("Are you sure you want to exit?"));
    QVERIFY(contentOf(kept) != keptBefore);
    QCOMPARE(contentOf(dropped), droppedBefore);
    QCOMPARE(analyzer->entryCount(), 0);
}

QTEST_MAIN(TestExit)
#include "tst_exit.moc"
