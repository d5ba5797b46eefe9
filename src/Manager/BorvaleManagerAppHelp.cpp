// The manager's help search and documentation links: the search strip of
// its toolbar, the help viewer's filter, the documents "helpmenu.ini" lists,
// the protocol model library menu, the web help, the documentation folder,
// the maker's web pages and the keyboard shortcuts.
#include "Manager/BorvaleManagerApp.h"

#include "Framework/BUFMainWindow.h"
#include "Framework/BUFUrlOpener.h"
#include "Help/BHCAdvancedHelpDialog.h"
#include "Manager/SMessageBox.h"
#include "Manager/StartUp.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SKeyHelpDialog.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHelpEngine>
#include <QHelpIndexModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QUrl>

#ifndef KELIO_PRODUCT_PAGE_URL
// The #ifndef around each of these defaults lets the build supply its own value. A replacement has
// to be a plain string literal too, since QStringLiteral and QLatin1String are applied to the
// macros below.
#define KELIO_PRODUCT_PAGE_URL "https://www.kelio-networks.example/products/download"
#endif
#ifndef KELIO_MODEL_LIBRARY_PAGE_URL
#define KELIO_MODEL_LIBRARY_PAGE_URL "https://www.kelio-networks.example/products/model-libraries"
#endif
#ifndef KELIO_SUPPORT_PAGE_URL
#define KELIO_SUPPORT_PAGE_URL "https://support.kelio-networks.example/knowledge-base"
#endif
#ifndef KELIO_SUPPORT_EMAIL
#define KELIO_SUPPORT_EMAIL "support@kelio-networks.example"
#endif

namespace {
// updateDynamicMenu() and processDynamicMenuChoice() both compare the menu name they are given
// with this one and ignore other menus.
const QLatin1String kProtocolModelMenu("MAN.MT.ProtocolModelLibs");
const QLatin1String kTitle("Kelio");

// Once a visualizer with a GUI exists, its own batch flag decides, even where the start-up switch
// says otherwise; the switch counts only until then.
bool isBatchRun()
{
    if (SVisualizerApp *visualizer = SVisualizerApp::existingInstance(); visualizer && visualizer->gui())
        return visualizer->gui()->isBatchMode();
    return kelioSwitches().batch;
}

// The wait cursor for the time a document or page is handed to the desktop,
// restored on every way out.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Override cursors form a stack, so each set needs exactly one restore; a copy would restore a
    // second time and take off somebody else's cursor.
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// A name of "helpmenu.ini" as a path inside the documentation folder, or
// empty when it leads out of it or names no file there.
QString documentInside(const QString &documentation, const QString &value)
{
    // Backslashes go first, so that the checks below see "..\x.pdf" as "../x.pdf" on every
    // platform.
    QString relative = value;
    relative.replace(u'\\', u'/');
    if (relative.isEmpty() || relative.contains(QChar(u'\0')) || QDir::isAbsolutePath(relative))
        return {};
    // Cleaning resolves inner steps before the test: "guides/../../x.pdf" becomes "../x.pdf" and
    // is refused, while "guides/../a.pdf" becomes "a.pdf" and passes. A name such as "..notes.pdf"
    // passes as well, because only a whole ".." step leads out.
    const QString clean = QDir::cleanPath(relative);
    if (clean == QLatin1String(".") || clean == QLatin1String("..") || clean.startsWith(QLatin1String("../")))
        return {};
    // The folder is joined without a separator, so callers must pass it with its trailing slash. A
    // directory of that name does not count as a document.
    const QString path = documentation + relative;
    return QFileInfo(path).isFile() ? path : QString();
}

QString documentationFolder()
{
    return kelioHome() + QStringLiteral("/documentation/");
}

// Checks nothing itself: it relies on readHelpMenuSettings() having let only names inside the
// folder into the map. The map keeps names as the settings file spells them, so backslashes are
// turned here again.
QString documentPath(const QString &file)
{
    QString path = documentationFolder() + file;
    path.replace(u'\\', u'/');
    return path;
}
} // namespace

// Has to run before slotSearchTextInManual() and slotSetSearchCompleter(), which use m_searchField
// without a null test. The field, the button and the menu belong to the strip through their
// parents, so their plain pointers are good only while the strip lives.
void BorvaleManagerApp::buildSearchStrip()
{
    m_searchStrip = new QWidget;
    auto *panel = new QFrame(m_searchStrip);
    panel->setFixedHeight(24);
    panel->setAutoFillBackground(true);
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    QPalette white = panel->palette();
    // A palette keeps separate colours for each group; with one left out, the panel would lose its
    // white when the window turns inactive or disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        white.setColor(group, QPalette::Window, Qt::white);
        white.setColor(group, QPalette::Button, Qt::white);
    }
    panel->setPalette(white);

    auto *icon = new QLabel(panel);
    // No separators are added here, so appResourceDirectory() has to bring the slash at both ends.
    icon->setPixmap(QPixmap(kelioHome() + appResourceDirectory() + QStringLiteral("zoom_jd.png")));
    icon->setFixedSize(22, 22);
    icon->setScaledContents(true);

    m_searchField = new QLineEdit(panel);
    m_searchField->setMinimumWidth(200);
    m_searchField->setToolTip(QStringLiteral("Search Text in Manual"));
    // The panel draws the sunken frame round icon, field and button together, so the field has
    // none of its own.
    m_searchField->setFrame(false);

    // The filter of the help viewer's manuals, beside the field it filters.
    m_searchFilterButton = new QPushButton(panel);
    m_searchFilterButton->setFlat(true);
    m_searchFilterButton->setFixedWidth(16);
    m_searchFilterMenu = new QMenu(m_searchFilterButton);
    m_searchFilterButton->setMenu(m_searchFilterMenu);
    auto *group = new QActionGroup(m_searchFilterMenu);
    group->setExclusive(true);
    // slotSearchFilterChanged() recognises a choice by these texts, so a renamed entry must be
    // renamed in its table too.
    for (const char *name : {"User Manual", "API Reference", "Command Reference"}) {
        QAction *action = m_searchFilterMenu->addAction(QLatin1String(name));
        action->setCheckable(true);
        group->addAction(action);
        connect(action, &QAction::triggered, this, &BorvaleManagerApp::slotSearchFilterChanged);
    }
    QAction *all = m_searchFilterMenu->addAction(QStringLiteral("All Manuals"));
    all->setCheckable(true);
    // setChecked() emits toggled(), not triggered(), so preselecting this entry does not call the
    // filter slot.
    all->setChecked(true);
    group->addAction(all);
    connect(all, &QAction::triggered, this, &BorvaleManagerApp::slotSearchFilterChanged);

    auto *panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    panelLayout->addWidget(icon);
    panelLayout->addWidget(m_searchField);
    panelLayout->addWidget(m_searchFilterButton);
    panelLayout->addSpacing(10);

    auto *stripLayout = new QHBoxLayout(m_searchStrip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->setSpacing(0);
    // The stretch takes the spare width and so keeps the panel at the right end of the toolbar.
    stripLayout->addStretch(100);
    stripLayout->addWidget(panel);
    // A window of its own, never shown, until a toolbar takes it.
    m_searchStrip->setWindowFlags(m_searchStrip->windowFlags() | Qt::ToolTip);

    connect(m_searchField, &QLineEdit::returnPressed, this, &BorvaleManagerApp::slotSearchTextInManual);
}

void BorvaleManagerApp::slotShowAdvancedHelp(QString text, QWidget *widget)
{
    // Asked before instance(), so that a batch run never reaches the help dialog.
    if (isBatchRun())
        return;
    BHCAdvancedHelpDialog::instance()->showHelpForKeyword(text, widget);
}

void BorvaleManagerApp::slotSearchTextInManual()
{
    slotShowAdvancedHelp(m_searchField->text(), nullptr);
}

// May be called again, for instance when the help index has changed: each call builds a new
// completer and retires the old one. Without a database or an engine the new completer has no
// model and offers nothing.
void BorvaleManagerApp::slotSetSearchCompleter()
{
    auto *completer = new QCompleter(m_searchField);
    if (isHelpDatabasePresent()) {
        if (QHelpEngine *engine = BHCAdvancedHelpDialog::instance()->helpEngine()) {
            completer->setModel(engine->indexModel());
            // This promises the completer a sorted model, which lets it search by halving instead
            // of scanning. It takes effect only together with the case-insensitive matching set
            // below.
            completer->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
        }
    }
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    // The line edit may let its old completer go while taking the new one;
    // a guarded pointer tells whether it is still there to be deleted.
    const QPointer<QCompleter> old = m_searchField->completer();
    m_searchField->setCompleter(completer);
    // Only a completer owned by the field is deleted; one with another parent is left to that
    // parent. Deletion waits for the event loop, in case the old completer is still delivering a
    // signal.
    if (old && old->parent() == m_searchField)
        old->deleteLater();
}

void BorvaleManagerApp::slotSearchFilterChanged()
{
    if (!isHelpDatabasePresent())
        return;
    // sender() is null when the slot is called directly rather than by a menu action; that counts
    // as "All Manuals".
    const auto *action = qobject_cast<const QAction *>(sender());
    const QString name = action ? action->text() : QStringLiteral("All Manuals");
    if (isBatchRun())
        return;
    BHCAdvancedHelpDialog *help = BHCAdvancedHelpDialog::instance();
    using FilterSlot = void (BHCAdvancedHelpDialog::*)(bool);
    // Pairs each menu text with the help dialog slot that applies it. The slots take a checked
    // state, hence the true in the call below.
    static const struct
    {
        const char *name;
        FilterSlot slot;
    } filters[] = {
        {"User Manual", &BHCAdvancedHelpDialog::slotUserManualReferenceClicked},
        {"API Reference", &BHCAdvancedHelpDialog::slotAPIReferenceClicked},
        {"Command Reference", &BHCAdvancedHelpDialog::slotCommandReferenceClicked},
        {"All Manuals", &BHCAdvancedHelpDialog::slotAllReferenceClicked},
    };
    for (const auto &filter : filters) {
        // A text that matches no row leaves the viewer's filter as it was.
        if (name.compare(QLatin1String(filter.name), Qt::CaseInsensitive) == 0) {
            (help->*filter.slot)(true);
            return;
        }
    }
}

// Works on the installation it is given and touches no member, so it can be run on any folder. The
// values are file names as written in the settings, not full paths; documentPath() completes them.
// A missing settings file gives an empty map.
QMap<QString, QString> BorvaleManagerApp::readHelpMenuSettings(const QString &installation)
{
    QMap<QString, QString> documents;
    const QString documentation = installation + QStringLiteral("/documentation/");
    QSettings settings(installation + QStringLiteral("/gui/settings/helpmenu.ini"), QSettings::IniFormat);
    // The stored key gets a leading underscore, so "portfolio" becomes "_portfolio". That keeps
    // fixed documents apart from model libraries in the one map, and updateDynamicMenu() skips
    // keys by that mark. An absent key reads as an empty value, which documentInside() refuses.
    for (const char *key : {"usersguide", "trd_usersguide", "portfolio"}) {
        const QString value = settings.value(QLatin1String(key)).toString();
        if (!documentInside(documentation, value).isEmpty())
            documents.insert(u'_' + QLatin1String(key), value);
    }
    // QSettings takes the count from "model/size" and numbers entries from 1 in the file, so index
    // 0 here reads "model/1/name". Without a size the count is 0 and the loop does not run. When
    // two entries share a name, the later one replaces the earlier.
    const int count = settings.beginReadArray(QStringLiteral("model"));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        const QString name = settings.value(QStringLiteral("name")).toString();
        const QString file = settings.value(QStringLiteral("file")).toString();
        // A nameless entry could never be chosen from the menu.
        if (!name.isEmpty() && !documentInside(documentation, file).isEmpty())
            documents.insert(name, file);
    }
    settings.endArray();
    return documents;
}

void BorvaleManagerApp::loadHelpMenuSettings()
{
    // The whole map is replaced, so documents dropped from the settings disappear and iterators
    // into the old map become invalid.
    m_helpDocuments = readHelpMenuSettings(kelioHome());
}

void BorvaleManagerApp::openWithDesktop(const QUrl &url, const QString &failure)
{
    bool opened = false;
    {
        // The inner block ends the wait cursor before the warning opens; otherwise the user would
        // face a modal box under a wait cursor.
        const WaitCursor wait;
        opened = BUFUrlOpener::open(url);
    }
    if (!opened) {
        SMessageBox::warning(BUFMainWindow::existingInstance(), kTitle,
                             failure + QLatin1Char('\n') + BUFUrlOpener::failureReason(url), QMessageBox::Ok);
    }
}

void BorvaleManagerApp::openFixedDocument(const QString &key, bool reload)
{
    if (reload)
        loadHelpMenuSettings();
    // A key the map lacks turns into "notfound.pdf". Unless the folder holds a file of that name,
    // the test below fails and the product page opens instead. The same test catches a document
    // removed since the map was read.
    const QString path = documentPath(m_helpDocuments.value(key, QStringLiteral("notfound.pdf")));
    if (QFileInfo(path).isFile())
        openWithDesktop(QUrl::fromLocalFile(path), QStringLiteral("Cannot open help file."));
    else
        slotVisitProductPage();
}

void BorvaleManagerApp::slotBorvaleUserGuide()
{
    openFixedDocument(QStringLiteral("_usersguide"), true);
}

void BorvaleManagerApp::slotTRDUserGuide()
{
    openFixedDocument(QStringLiteral("_trd_usersguide"), true);
}

void BorvaleManagerApp::slotPortfolio()
{
    openFixedDocument(QStringLiteral("_portfolio"), true);
}

void BorvaleManagerApp::slotReleaseNotes()
{
    openFixedDocument(QStringLiteral("_release_notes"), false);
}

void BorvaleManagerApp::updateDynamicMenu(const QString &menuName, QMenu *menu)
{
    // Reloaded before the name is looked at, so a request for any dynamic menu refreshes the map
    // that processDynamicMenuChoice() later reads.
    loadHelpMenuSettings();
    if (menuName != kProtocolModelMenu || !menu)
        return;
    // QMap's order is QString's: by UTF-16 code unit, capitals first.
    for (auto it = m_helpDocuments.cbegin(); it != m_helpDocuments.cend(); ++it) {
        if (it.key().startsWith(u'_'))
            continue;
        // The text must stay the map key unchanged, because processDynamicMenuChoice() looks the
        // chosen text up in the same map. Entries are appended; whatever the menu already holds
        // stays.
        QAction *action = menu->addAction(it.key());
        action->setStatusTip(QStringLiteral("Open ") + it.key() + QStringLiteral(" Protocol Model Library "));
    }
}

void BorvaleManagerApp::processDynamicMenuChoice(const QString &menuName, int id, const QString &text)
{
    // The text alone identifies the choice, so it does not matter if positions have shifted since
    // the menu was filled.
    Q_UNUSED(id)
    if (menuName != kProtocolModelMenu || text.isEmpty())
        return;
    // A name the map lacks would otherwise name the documentation folder
    // itself.
    const auto entry = m_helpDocuments.constFind(text);
    const QString path = entry == m_helpDocuments.cend() ? QString() : documentPath(entry.value());
    if (!path.isEmpty() && QFileInfo(path).isFile())
        openWithDesktop(QUrl::fromLocalFile(path), QStringLiteral("Cannot open Protocol Model Library documentation ."));
    else
        slotVisitProductPage();
}

void BorvaleManagerApp::slotLaunchWebHelp()
{
    const QString folder = kelioHome() + QStringLiteral("/documentation");
    // The folder is listed rather than asked for one fixed name, so "WebHelp" or "WEBHELP" is
    // found on a case-sensitive file system too.
    const QStringList entries = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString &entry : entries) {
        if (entry.compare(QLatin1String("webhelp"), Qt::CaseInsensitive) == 0) {
            const QString page = folder + u'/' + entry + QStringLiteral("/index.html");
            // The first matching folder settles the search: without its index.html the loop ends
            // and the "not found" warning follows.
            if (!QFileInfo(page).isFile())
                break;
            // The page is there: a failure is the desktop's, and said so.
            openWithDesktop(QUrl::fromLocalFile(page),
                            QStringLiteral("Cannot open %1.").arg(QDir::toNativeSeparators(page)));
            // Returns even when opening failed, since openWithDesktop() has already shown its own
            // warning.
            return;
        }
    }
    SMessageBox::warning(BUFMainWindow::existingInstance(), kTitle,
                         QStringLiteral("Documentation not found. Contact ") + QLatin1String(KELIO_SUPPORT_EMAIL)
                             + QStringLiteral(" for help."),
                         QMessageBox::Ok);
}

void BorvaleManagerApp::slotDocumentationFolder()
{
    const QString folder = kelioHome() + QStringLiteral("/documentation");
    openWithDesktop(QUrl::fromLocalFile(folder), QStringLiteral("Cannot open %1.").arg(QDir::toNativeSeparators(folder)));
}

void BorvaleManagerApp::slotFAQ()
{
    openWithDesktop(QUrl(QStringLiteral(KELIO_SUPPORT_PAGE_URL)),
                QStringLiteral("Cannot open online documentation website."));
}

// Also the fallback of openFixedDocument() and processDynamicMenuChoice() when a document is not
// on disk.
void BorvaleManagerApp::slotVisitProductPage()
{
    openWithDesktop(QUrl(QStringLiteral(KELIO_PRODUCT_PAGE_URL)),
                QStringLiteral("Cannot open online documentation website."));
}

void BorvaleManagerApp::slotVisitModelLibraryPage()
{
    openWithDesktop(QUrl(QStringLiteral(KELIO_MODEL_LIBRARY_PAGE_URL)),
                QStringLiteral("Cannot open online model library webpage."));
}

void BorvaleManagerApp::slotKeyboardShortcuts()
{
    // exec() runs its own event loop, so this slot can be called again while the dialog is open;
    // the second call ends here.
    if (m_keyHelpDialog)
        return;
    auto *dialog = new SKeyHelpDialog(BUFMainWindow::existingInstance());
    // The guarded pointer forgets the dialog when it is destroyed.
    m_keyHelpDialog = dialog;
    // The dialog is destroyed on closing, so nothing after exec() may use the local pointer.
    // m_keyHelpDialog is null again by then, and the next call builds a new dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->exec();
}
