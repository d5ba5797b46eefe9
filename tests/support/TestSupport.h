#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

class BorvaleManagerApp;
class S3DVisualizerScenario;
class SNode3D;

// A test that needs a GL context skips without one, except in a run that
// promises one (KELIO_REQUIRE_GL=1, as CI sets): there a missing context is
// a failure rather than a pass that checked nothing.
#define KELIO_SKIP_WITHOUT_GL()                                                                          \
    do {                                                                                                 \
        if (qEnvironmentVariableIntValue("KELIO_REQUIRE_GL") == 1)                                      \
            QFAIL("No OpenGL context, and KELIO_REQUIRE_GL=1 requires one");                            \
        QSKIP("No OpenGL context (run under Xvfb with GLX)");                                          \
    } while (false)

class SAbstractPoint;

namespace KelioTest {

// One message box as the program showed it.
struct ShownBox
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QList<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    Qt::WindowFlags flags;
};

// Records every box the program shows and answers it: with the queued
// answers first, then with the fallback answer.
class BoxRecorder
{
public:
    explicit BoxRecorder(int fallback = QMessageBox::Ok);
    ~BoxRecorder();
    BoxRecorder(const BoxRecorder &) = delete;
    BoxRecorder &operator=(const BoxRecorder &) = delete;

    void queueAnswer(int answer) { m_answers.append(answer); }
    const QList<ShownBox> &boxes() const { return m_boxes; }
    void clear() { m_boxes.clear(); }

private:
    QList<ShownBox> m_boxes;
    QList<int> m_answers;
    int m_fallback;
};

// The installation tree the build staged (data/ plus bin/).
QString stageDir();
// The program the build staged.
QString stagedProgram();

// Starts the framework and the manager as the entry point does, then opens
// the visualizer mode; the code viewer first when asked. The manager lives
// as long as the framework.
BorvaleManagerApp *startVisualizer(bool openCodeViewFirst = false);

// A new scenario added to the visualizer and made current.
S3DVisualizerScenario *openScenario();
// Waits for the visualizer's current scenario to be the one read from path,
// as after File > Open, whose load runs from the event loop; null when it
// never comes.
S3DVisualizerScenario *openedScenario(const QString &path);
// Removes every scenario the visualizer holds, the last opened first.
void closeAll();
// A plain device added to the scenario's root hierarchy.
SNode3D *addDevice(S3DVisualizerScenario *scenario);
// Joins two elements as the link tool does (a link with its own network on
// the scenario's root hierarchy); false when no network could be given.
bool joinWithLink(S3DVisualizerScenario *scenario, SAbstractPoint *a, SAbstractPoint *b);
// Reads the staged parameter catalogue, then points KELIO_HOME where no
// simulator is, so that loads run without the simulator's pre-parse.
void loadCatalogueWithoutSimulator();

// A temporary HOME for the duration of a test object.
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
};

} // namespace KelioTest
