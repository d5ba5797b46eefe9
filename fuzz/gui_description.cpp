// Any bytes as a mode's GUI description: read the way a mode reads its file
// and built into a fresh main window on the offscreen platform. Nothing may
// crash, hang or overrun, and after the build:
// - a description that is not well-formed has built nothing;
// - no widget sits deeper than the loader's nesting cap, counted in boxes
//   between it and its page;
// - no menu holds itself, directly or through other menus.
#include "Framework/BUFApplication.h"
#include "Framework/BUFGUILayout.h"
#include "Framework/BUFGUILoader.h"
#include "Framework/BUFMainWindow.h"
#include "Framework/BUFUIFramework.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// As deep as the loader reads boxes.
constexpr int kMaxBoxes = 32;

class FuzzMode : public BUFApplication
{
    Q_OBJECT
public:
    explicit FuzzMode(QByteArray bytes)
        : BUFApplication(false)
        , m_bytes(std::move(bytes))
    {
    }

    // As a mode reads its description file.
    QString loadGuiDescription() override { return QString::fromLatin1(m_bytes); }
    QString appResourceDirectory() const override { return QStringLiteral("/gui/icons/Fuzz"); }
    bool init() override { return true; }
    bool close() override { return true; }
    bool activate() override { return true; }
    bool deactivate() override { return true; }
    QWidget *fetchWidget(const QString &name, QWidget *parent) override
    {
        ++fetched;
        int boxes = 0;
        for (QWidget *w = parent; w && !w->inherits("BUFSimpleBox1"); w = w->parentWidget())
            ++boxes;
        if (boxes > kMaxBoxes)
            std::abort();
        return new QLabel(name, parent);
    }
    void updateDynamicMenu(const QString &, QMenu *) override {}
    void processDynamicMenuChoice(const QString &, int, const QString &) override {}
    QString errMsg() const override { return {}; }

    int fetched = 0;

public slots:
    void slotAct() {}
    void slotToggle(bool) {}
    void slotGroup(QAction *) {}

private:
    QByteArray m_bytes;
};

bool holdsItself(QMenu *menu)
{
    QList<QMenu *> pending;
    QSet<QMenu *> seen;
    for (QAction *a : menu->actions()) {
        if (QMenu *child = a->menu<QMenu *>())
            pending.append(child);
    }
    while (!pending.isEmpty()) {
        QMenu *m = pending.takeLast();
        if (m == menu)
            return true;
        if (seen.contains(m))
            continue;
        seen.insert(m);
        for (QAction *a : m->actions()) {
            if (QMenu *child = a->menu<QMenu *>())
                pending.append(child);
        }
    }
    return false;
}

bool builtNothing(const FuzzMode &mode)
{
    BUFGUILayout *layout = mode.guiLayout();
    return mode.fetched == 0 && layout->actions().isEmpty() && layout->actionGroups().isEmpty()
           && layout->menus().isEmpty() && layout->toolBars().isEmpty() && layout->widgets().isEmpty()
           && layout->menuBarEntries().isEmpty() && layout->allCollapsiblePages().isEmpty() && !layout->workspace();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_gui_description";
    static char *argv[] = {name, nullptr};
    // An installation of just the folders the framework checks; the icons a
    // description names are looked for there and never found.
    static QTemporaryDir installation;
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        for (const char *sub : {"/gui/icons/Fuzz", "/gui/icons/3Dvisualizer", "/gui/icons/3Dmodels"})
            QDir().mkpath(installation.path() + QLatin1String(sub));
        qputenv("KELIO_HOME", QFile::encodeName(installation.path()));
        auto *a = new QApplication(argc, argv);
        BUFUIFramework::instance();
        return a;
    }();
    Q_UNUSED(app)

    auto mode = std::make_unique<FuzzMode>(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QDomDocument document = mode->guiDocument();
    const bool wellFormed = !document.isNull() && document.hasChildNodes();
    buildGuiFromDescription(mode.get(), document);

    if (!wellFormed && !builtNothing(*mode))
        std::abort();
    for (QMenu *menu : mode->guiLayout()->menus()) {
        if (holdsItself(menu))
            std::abort();
    }

    // The window goes with everything built into it, so memory stays flat
    // from one input to the next.
    mode.reset();
    delete BUFMainWindow::existingInstance();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

#include "gui_description.moc"
