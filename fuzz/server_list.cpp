// Server list texts through the node-list correction and the server set-up
// of a property page, on devices 1, 2, 4 and 5, switch 6, ATM device 7 and
// an application whose own id is 3. The correction keeps only tokens of
// the text, in order, and drops every standalone id that cannot serve;
// the set-up gives a node at most one server and never expands a range
// wider than IO_MaxRangeIds (the run's timeout would catch it).
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SATM.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Feeds one input through two steps of a property page and aborts when a result breaks a rule. A
// fixture built on the first call holds a scenario, an application and the page's server list
// variable, and later inputs reuse it. The input is first corrected in place; if that changed it,
// the result is compared token by token with the original. Then both the raw and the corrected
// text go through the server set-up, and the server applications on the nodes are counted. Nothing
// is torn down between inputs, so state left by one input is still there for the next.
struct ServerListFixture
{
    S3DVisualizerScenario *scenario = nullptr;
    SApplicationLink *application = nullptr;
    SSDPropertyDialogWidget *page = nullptr;
    SVariable *variable = nullptr;
    QList<SAbstractPoint *> nodes;
};

// Creates the parent folders first, because QFile does not make missing directories when it opens
// a file for writing. If the open fails, nothing is written and no error is raised.
void serverListWrite(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

// Function statics are initialised in the order they are written, on the first call only. That
// order matters: the environment and the catalogue files must exist before QApplication starts and
// before the fixture loads the catalogue. Later calls return the same pointer.
ServerListFixture *serverListFixture()
{
    static int argc = 1;
    static char name[] = "fuzz_server_list";
    static char *argv[] = {name, nullptr};
    static QTemporaryDir *home = [] {
        auto *dir = new QTemporaryDir;
        qputenv("HOME", dir->path().toUtf8());
        qputenv("KELIO_HOME", dir->path().toUtf8());
        // Must be set before QApplication is constructed, since Qt picks its platform plugin
        // there; offscreen lets widgets exist without a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        const QString settings = dir->path() + QStringLiteral("/gui/settings/");
        serverListWrite(settings + QStringLiteral("master.xml"),
                        "<?xml version=\"1.0\"?><root><category name=\"Node\"/></root>");
        QDir().mkpath(settings + QStringLiteral("protocol_models"));
        // Declares the property type FuzzApp with the single list variable under test. The fixture
        // later looks up its dialog by this name and its variable by this key, so the spellings
        // must match.
        serverListWrite(settings + QStringLiteral("components/app.cmp"),
                        "<root><category name=\"Fuzz Application\" propertytype=\"FuzzApp\">"
                        "<variable key=\"LIST-OF-SERVERS\" name=\"Servers\" type=\"Text\" default=\"[Required]\"/>"
                        "</category></root>");
        // Gives the catalogue a server type of its own; the count at the end of each run looks for
        // this same property type.
        serverListWrite(settings + QStringLiteral("components/httpd.cmp"),
                        "<root><category name=\"HTTP Server\" propertytype=\"HTTPD-SINGLEHOST\">"
                        "<variable key=\"SOURCE\" name=\"Source\" type=\"Text\" default=\"\"/></category></root>");
        return dir;
    }();
    static QApplication *app = new QApplication(argc, argv);
    Q_UNUSED(home)
    Q_UNUSED(app)
    static ServerListFixture *fixture = [] {
        auto *made = new ServerListFixture;
        SDomDocumentHolder::instance()->loadAllXmlFiles();
        SDomDocumentHolder::instance()->slotLoadingFinished();
        SVisualizerApp *visualizer = SVisualizerApp::instance();
        made->scenario = new S3DVisualizerScenario;
        visualizer->addScenario(made->scenario);
        visualizer->setCurrentIndex(visualizer->indexOfScenario(made->scenario));
        SHierarchy *root = made->scenario->rootHierarchy();
        root->setSplitView(new QWidget);
        root->createScene();
        for (int id : {1, 2, 4, 5}) {
            auto *device = new SNode3D(id, root);
            made->scenario->addNode(device);
            made->nodes.append(device);
        }
        // The switch and the ATM device join the node list too, so the final server count covers
        // them although their ids 6 and 7 may not stay in a list as standalone ids.
        auto *sw = new SSwitch3D(6, root);
        made->scenario->addSwitch(sw);
        made->nodes.append(sw);
        auto *atm = new SATM(7, root);
        made->scenario->addNode(atm);
        made->nodes.append(atm);
        made->application = new SApplicationLink(made->nodes.at(0), made->nodes.at(1), QString());
        made->application->setPropertyType(QStringLiteral("FuzzApp"));
        // Id 3 is deliberately missing from the device ids, so a standalone 3 in a corrected list
        // can only mean the application's own id slipped through.
        made->application->setId(3);
        made->scenario->addApplicationLink(made->application);
        SSDPropertyDialog *dialog =
            SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("FuzzApp"));
        // A missing dialog or variable means the fixture itself is broken, so it aborts at once
        // rather than letting every input pass without testing anything.
        if (!dialog)
            std::abort();
        dialog->setComponent(made->application);
        made->page = dialog->page();
        const QList<SVariable *> *variables = made->page->variablesOfKey(QStringLiteral("LIST-OF-SERVERS"));
        if (!variables || variables->isEmpty())
            std::abort();
        made->variable = variables->first();
        return made;
    }();
    return fixture;
}

// Splits on runs of commas and white space and drops empty pieces: "1,, 2 thru 4" gives 1, 2,
// thru, 4. An empty text gives an empty list.
QStringList serverListTokens(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

bool serverListIsThru(const QString &token)
{
    return token.compare(QLatin1String("thru"), Qt::CaseInsensitive) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ServerListFixture *f = serverListFixture();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    // The correction rewrites its argument, so it works on a copy and the original stays available
    // for the comparison.
    QString value = text;
    f->page->correctNodeList(f->application, f->variable, value, true);
    if (value != text) {
        // Only whole tokens leave, the rest keep their order.
        const QStringList before = serverListTokens(text);
        const QStringList after = serverListTokens(value);
        // Walks both lists once to prove the result is a subsequence. With 1 3 2 before and 1 2
        // after, 1 matches at index 0, 3 is skipped and 2 matches at index 2. With 2 1 after, 2
        // matches at index 2, nothing is left for 1, and the run aborts.
        qsizetype at = 0;
        for (const QString &token : after) {
            while (at < before.size() && before.at(at) != token)
                ++at;
            if (at == before.size())
                std::abort();
            ++at;
        }
        // A standalone id left names a device that can serve.
        for (qsizetype i = 0; i < after.size(); ++i) {
            const QString &token = after.at(i);
            // Only plain digit runs are ids: toInt would also read "11" out
            // of "11" followed by NUL characters, which the list keeps as text.
            static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
            if (!digits.match(token).hasMatch())
                continue;
            bool ok = false;
            const int id = token.toInt(&ok);
            // A number next to "thru" is a range end and is exempt: in "1 thru 6" both 1 and 6
            // pass, while a lone 6 aborts. The index tests keep the neighbour lookups inside the
            // list.
            const bool ranged = (i > 0 && serverListIsThru(after.at(i - 1)))
                || (i + 1 < after.size() && serverListIsThru(after.at(i + 1)));
            // A digit run too large for int leaves ok false and is accepted as plain text.
            if (ok && !ranged && id != 1 && id != 2 && id != 4 && id != 5)
                std::abort();
        }
    }

    // Two set-ups in a row on the same nodes also show whether a repeated call adds a second
    // server.
    f->page->ensureServerApplications(text);
    f->page->ensureServerApplications(value);
    for (SAbstractPoint *node : std::as_const(f->nodes)) {
        int servers = 0;
        for (SAbstractLink *application : node->applicationLinks())
            if (application && application->propertyType() == QLatin1String("HTTPD-SINGLEHOST"))
                ++servers;
        if (servers > 1)
            std::abort();
    }
    return 0;
}
