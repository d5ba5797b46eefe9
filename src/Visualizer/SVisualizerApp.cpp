/*
 * Manages the single application object, its list of open scenarios and the clipboard. instance()
 * creates the object on demand, while existingInstance() only looks, so code running during
 * teardown can ask without creating it. The current scenario is kept as an index into the list,
 * and currentScenario() turns an index that is out of range or marked as closing into null. The
 * look-ups by path make a match current through setCurrentIndex(). Several application hooks are
 * fixed answers that do no work.
 */
#include "Visualizer/SVisualizerApp.h"

#include "Visualizer/S3DGui.h"
#include "Visualizer/S3DVisualizerScenario.h"
#include "Visualizer/SAbstractComponent.h"

namespace {
SVisualizerApp *s_instance = nullptr;
}

SVisualizerApp *SVisualizerApp::instance()
{
    if (!s_instance)
        s_instance = new SVisualizerApp;
    return s_instance;
}

SVisualizerApp *SVisualizerApp::existingInstance()
{
    return s_instance;
}

// The shared pointer is set only after this constructor returns. While S3DGui is being built it
// must use the pointer passed to it: existingInstance() still gives null, and instance() would
// start a second construction.
SVisualizerApp::SVisualizerApp()
    : BUFApplication(false)
    , m_gui(new S3DGui(this))
{
}

SVisualizerApp::~SVisualizerApp()
{
    // Only the registered object clears the pointer, after which existingInstance() reports null
    // again.
    if (s_instance == this)
        s_instance = nullptr;
}

QString SVisualizerApp::appResourceDirectory() const
{
    return QStringLiteral("/gui/icons/3Dvisualizer");
}

QString SVisualizerApp::fetchXMLFile() const
{
    return QStringLiteral("Visualizer.xml");
}

bool SVisualizerApp::init()
{
    return true;
}

bool SVisualizerApp::close()
{
    return true;
}

bool SVisualizerApp::activate()
{
    return true;
}

bool SVisualizerApp::deactivate()
{
    return true;
}

QWidget *SVisualizerApp::fetchWidget(const QString &name, QWidget *parent)
{
    Q_UNUSED(name)
    Q_UNUSED(parent)
    return nullptr;
}

void SVisualizerApp::updateDynamicMenu(const QString &menuName, QMenu *menu)
{
    Q_UNUSED(menuName)
    Q_UNUSED(menu)
}

void SVisualizerApp::processDynamicMenuChoice(const QString &menuName, int id, const QString &text)
{
    Q_UNUSED(menuName)
    Q_UNUSED(id)
    Q_UNUSED(text)
}

QString SVisualizerApp::errMsg() const
{
    return {};
}

bool SVisualizerApp::runBatchScenario()
{
    return false;
}

// ---- scenario list -------------------------------------------------------

S3DVisualizerScenario *SVisualizerApp::currentScenario() const
{
    // The range check covers an empty list and one that has shrunk since the index was set. A
    // scenario being closed is still in the list but no longer offered as current.
    if (m_currentIndex < 0 || m_currentIndex >= m_scenarios.size() || m_currentIndex == m_closingIndex)
        return nullptr;
    return m_scenarios.at(m_currentIndex);
}

// Gives -1 when the scenario is not in the list.
int SVisualizerApp::indexOfScenario(S3DVisualizerScenario *scenario) const
{
    return int(m_scenarios.indexOf(scenario));
}

// Adding does not make the scenario current; that takes a separate setCurrentIndex() call.
void SVisualizerApp::addScenario(S3DVisualizerScenario *scenario)
{
    if (scenario)
        m_scenarios.append(scenario);
}

void SVisualizerApp::removeScenario(S3DVisualizerScenario *scenario)
{
    if (!scenario)
        return;
    // The list and the previous-scenario pointer let go before the delete, so code run by the
    // scenario's destructor cannot find it here. A scenario whose simulator is running is taken
    // off the list but not deleted.
    m_scenarios.removeAll(scenario);
    if (m_previousScenario == scenario)
        m_previousScenario = nullptr;
    // A scenario that is already tearing itself down only leaves the list;
    // deleting it here as well would delete it twice.
    if (!scenario->isSimulatorRunning() && !scenario->isBeingDestroyed())
        delete scenario;
}

void SVisualizerApp::setCurrentIndex(int index)
{
    m_currentIndex = index;
    // Choosing an index also lifts the closing mark, without which currentScenario() could go on
    // answering null for it.
    m_closingIndex = -1;
}

bool SVisualizerApp::anyScenarioModified() const
{
    for (const S3DVisualizerScenario *scenario : m_scenarios)
        if (scenario->isModified())
            return true;
    return false;
}

// Searches from the newest scenario back, and the first name with the prefix decides. With
// "untitled_1", "untitled_4" and "lan" the result is 5; if the rest of that name is no number, or
// no name matches, it is 1.
int SVisualizerApp::nextUntitledNumber() const
{
    const QString prefix = QStringLiteral("untitled_");
    for (qsizetype i = m_scenarios.size() - 1; i >= 0; --i) {
        QString path = m_scenarios.at(i)->fileName();
        if (!path.startsWith(prefix))
            continue;
        path.remove(prefix);
        bool ok = false;
        const int number = path.toInt(&ok);
        return ok ? number + 1 : 1;
    }
    return 1;
}

bool SVisualizerApp::activateOpenScenario(const QString &path)
{
    const QList<S3DVisualizerScenario *> scenarios = m_scenarios;
    for (qsizetype i = 0; i < scenarios.size(); ++i) {
        if (scenarios.at(i)->fileName().compare(path, Qt::CaseInsensitive) != 0)
            continue;
        setCurrentIndex(int(i));
        // The match becomes current in either case, but during a batch experiment the answer is
        // still false, so false does not prove that the path is not open.
        return !m_batchExperimentRunning;
    }
    return false;
}

// Compares trace file paths, ignoring case, and unlike activateOpenScenario() reports every match
// as true.
bool SVisualizerApp::activateOpenAnimation(const QString &path)
{
    const QList<S3DVisualizerScenario *> scenarios = m_scenarios;
    for (qsizetype i = 0; i < scenarios.size(); ++i) {
        if (scenarios.at(i)->traceFilePath().compare(path, Qt::CaseInsensitive) != 0)
            continue;
        setCurrentIndex(int(i));
        return true;
    }
    return false;
}

void SVisualizerApp::clearClipboard()
{
    // Both member lists are emptied before anything is deleted, so code triggered by a deletion
    // sees an empty clipboard and no dangling entries.
    const QList<SAbstractComponent *> components = m_clipboardComponents;
    const QList<SAbstractComponent *> hierarchies = m_clipboardHierarchies;
    m_clipboardComponents.clear();
    m_clipboardHierarchies.clear();
    for (SAbstractComponent *c : components) {
        const int t = c->type();
        // Components of type 3 and 13 to 19 are deleted, and below, hierarchies of type 0 to 7.
        // Others only leave the clipboard: a component of type 12 lives on, one of type 13 does
        // not.
        if (t == 3 || (t >= 13 && t <= 19))
            delete c;
    }
    for (SAbstractComponent *c : hierarchies) {
        const int t = c->type();
        if (t >= 0 && t <= 7)
            delete c;
    }
}
