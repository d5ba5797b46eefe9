#include "Help/BHCAdvancedHelpDialog.h"

#include "Framework/BUFMainWindow.h"
#include "Help/BHCHelpViewer.h"
#include "Help/BHCWebWidget.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/StartUp.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpEngine>
#include <QHelpFilterData>
#include <QHelpFilterEngine>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchResultWidget>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include <algorithm>
#include <utility>

namespace {
QPointer<BHCAdvancedHelpDialog> s_dialog;

const QLatin1String kDatabaseFolder("/documentation/HelpResource/Database");
const QLatin1String kCollectionName("BorvaleMainHelp.qhc");
const QLatin1String kMainHelpFile("BorvaleMainHelp.qch");
const QLatin1String kUnfiltered("Unfiltered");
const QLatin1String kFiltersInserted("UnfilteredFilterInserted");

// The named filters and the documentation component (the help file's virtual
// folder) each selects. The collection build defines them too; a collection
// that lacks one gets it once, with "Unfiltered".
struct NamedFilter
{
    const char *name;
    const char *component;
};
constexpr NamedFilter kNamedFilters[] = {
    {"User-Manual", "usermanual"},
    {"Command-Config", "commandconfig"},
    {"API", "api"},
};

const char *const kNoDocumentPage =
    "<html><body><p>The Help Agent was unable to find any relevant document. For information on the model, "
    "parameter, or feature you are interested in, please use the HTML Help or search the Documentation PDF "
    "Portfolio. </p><p>You can access the HTML Help from Help > Documentation HTML. You can open the "
    "documentation folder where the Documentation PDF Portfolio is located from Help > Documentation "
    "Folder.</p></body></html>";

// The characters the full-text query language gives a meaning, in the order
// they are escaped: the backslash first, so the escapes added for the others
// are not doubled.
constexpr char16_t kSpecialCharacters[] = u"\\+-!():^[]{}~";

bool isSpecial(QChar c)
{
    for (char16_t s : kSpecialCharacters) {
        if (s && c == QChar(s))
            return true;
    }
    return false;
}

QString databaseFolder()
{
    return kelioHome() + kDatabaseFolder;
}
} // namespace

BHCAdvancedHelpDialog *BHCAdvancedHelpDialog::instance()
{
    if (!s_dialog)
        s_dialog = new BHCAdvancedHelpDialog;
    if (BUFMainWindow *window = BUFMainWindow::existingInstance())
        window->stackUnder(s_dialog);
    // Raising a window that is not shown would do nothing but cost a call
    // into the window system.
    if (s_dialog->isVisible())
        s_dialog->raise();
    return s_dialog;
}

BHCAdvancedHelpDialog *BHCAdvancedHelpDialog::existingInstance()
{
    return s_dialog;
}

BHCAdvancedHelpDialog::BHCAdvancedHelpDialog()
    : QDialog(nullptr)
{
    setObjectName(QStringLiteral("BHCAdvancedHelpDialog"));
    setWindowFlags(windowFlags() | Qt::Tool);
    // Without a help database the dialog stays empty and ignores requests;
    // with one, the engine and the widgets are made on first need.
}

BHCAdvancedHelpDialog::~BHCAdvancedHelpDialog() = default;

void BHCAdvancedHelpDialog::releaseHelpEngine()
{
    if (!s_dialog || !s_dialog->m_helpEngine)
        return;
    if (s_dialog->m_searchEngine) {
        s_dialog->m_searchEngine->cancelSearching();
        s_dialog->m_searchEngine->cancelIndexing();
    }
    // Deleting the engine waits for its threads.
    delete std::exchange(s_dialog->m_helpEngine, nullptr);
}

QString BHCAdvancedHelpDialog::userCollectionFile()
{
    const QString source = databaseFolder() + u'/' + kCollectionName;
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isFile())
        return {};
    const QString userFolder = BorvaleManagerApp::userFilePath(QString());
    if (userFolder.isEmpty())
        return {};
    const QString helpFolder = QDir::cleanPath(userFolder + QStringLiteral("/help"));
    if (!QDir().mkpath(helpFolder))
        return {};
    const QString copy = helpFolder + u'/' + kCollectionName;
    const QFileInfo copyInfo(copy);
    // The installation stays read-only: the engine writes its filters, its
    // registrations and its full-text index into the user's copy, which a
    // newer installation replaces.
    if (!copyInfo.isFile() || copyInfo.lastModified() < sourceInfo.lastModified()) {
        QFile::remove(copy);
        if (!QFile::copy(source, copy))
            return {};
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                        | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    return copy;
}

QHelpEngine *BHCAdvancedHelpDialog::helpEngine()
{
    if (!m_engineTried)
        setupHelpEngine();
    return m_helpEngine;
}

void BHCAdvancedHelpDialog::setupHelpEngine()
{
    m_engineTried = true;
    if (!BorvaleManagerApp::isHelpDatabasePresent())
        return;
    const QString collection = userCollectionFile();
    if (collection.isEmpty())
        return;
    auto *engine = new QHelpEngine(collection, this);
    engine->setUsesFilterEngine(true);
    if (!engine->setupData()) {
        delete engine;
        return;
    }
    m_helpEngine = engine;
    qAddPostRoutine(&BHCAdvancedHelpDialog::releaseHelpEngine);
    const QString database = databaseFolder();
    repairRegistrations(database);

    if (engine->customValue(kFiltersInserted).toInt() != 1) {
        QHelpFilterEngine *filters = engine->filterEngine();
        filters->setFilterData(kUnfiltered, QHelpFilterData());
        const QStringList existing = filters->filters();
        for (const NamedFilter &named : kNamedFilters) {
            if (existing.contains(QLatin1String(named.name)))
                continue;
            QHelpFilterData data;
            data.setComponents({QLatin1String(named.component)});
            filters->setFilterData(QLatin1String(named.name), data);
        }
        engine->setCustomValue(kFiltersInserted, 1);
        {
            const QSignalBlocker blocker(engine);
            filters->setActiveFilter(kUnfiltered);
        }
        engine->setupData();
    }

    const QFileInfoList helpFiles =
        QDir(database).entryInfoList({QStringLiteral("*.qch")}, QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &file : helpFiles) {
        if (file.fileName() != kMainHelpFile)
            registerDocumentationIfNeeded(file.absoluteFilePath());
    }
    if (!m_wantedFilter.isEmpty())
        engine->filterEngine()->setActiveFilter(m_wantedFilter);
    // Indexing and searching run on threads of QtHelp's own; a program that
    // ends must not leave them working on a collection that goes away.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (m_searchEngine) {
            m_searchEngine->cancelSearching();
            m_searchEngine->cancelIndexing();
        }
    });
}

void BHCAdvancedHelpDialog::registerDocumentationIfNeeded(const QString &file)
{
    const QString ns = QHelpEngineCore::namespaceName(file);
    if (ns.isEmpty() || m_helpEngine->registeredDocumentations().contains(ns))
        return;
    m_helpEngine->registerDocumentation(file);
}

void BHCAdvancedHelpDialog::repairRegistrations(const QString &database)
{
    // The collection names its help files relative to itself; in the user's
    // copy those names lead nowhere until they point back at the installation.
    const QStringList namespaces = m_helpEngine->registeredDocumentations();
    for (const QString &ns : namespaces) {
        const QString current = m_helpEngine->documentationFileName(ns);
        if (QFileInfo(current).isFile())
            continue;
        const QString installed = database + u'/' + QFileInfo(current).fileName();
        if (!QFileInfo(installed).isFile())
            continue;
        m_helpEngine->unregisterDocumentation(ns);
        m_helpEngine->registerDocumentation(installed);
    }
}

void BHCAdvancedHelpDialog::buildWidgets()
{
    if (m_webWidget || !m_helpEngine)
        return;
    m_searchPending = false;
    m_searchEngine = m_helpEngine->searchEngine();
    m_resultWidget = m_searchEngine->resultWidget();
    connect(m_searchEngine, &QHelpSearchEngine::indexingStarted, this, [this] { m_indexing = true; });
    connect(m_searchEngine, &QHelpSearchEngine::indexingFinished, this, [this] {
        m_indexing = false;
        // A search asked for while the index was being built runs on the
        // finished index, not on a half-written one.
        if (!m_queryAfterIndexing.isEmpty()) {
            const QStringList words = std::exchange(m_queryAfterIndexing, {});
            m_searchEngine->search(words.join(u' '));
        }
    });
    m_indexing = true;
    m_searchEngine->reindexDocumentation();

    m_webWidget = new BHCWebWidget(this, QString(), m_helpEngine);

    auto *layout = new QVBoxLayout(this);
    auto *topRow = new QHBoxLayout;
    m_titleLabel = new QLabel(this);
    m_titleLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_closeButton = new QToolButton(this);
    m_closeButton->setIcon(QIcon(QStringLiteral(":/graphclose.png")));
    m_closeButton->setFixedSize(20, 20);
    m_closeButton->setToolTip(QStringLiteral("Close help"));
    topRow->addWidget(m_titleLabel);
    topRow->addWidget(m_closeButton);
    layout->addLayout(topRow);

    auto *navigation = new QHBoxLayout;
    auto makeButton = [this](const char *icon, const char *tip) {
        auto *button = new QToolButton(this);
        button->setIcon(QIcon(QLatin1String(icon)));
        button->setFixedSize(24, 24);
        button->setToolTip(QLatin1String(tip));
        return button;
    };
    m_backButton = makeButton(":/previous.png", "Back");
    m_backButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left));
    m_backButton->setEnabled(false);
    m_forwardButton = makeButton(":/next.png", "Forward");
    m_forwardButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right));
    m_forwardButton->setEnabled(false);
    m_findButton = makeButton(":/find.png", "Find in Text");
    m_findButton->setShortcut(QKeySequence::Find);
    navigation->addWidget(m_backButton);
    navigation->addWidget(m_forwardButton);
    navigation->addWidget(m_findButton);
    navigation->addStretch(100);
    layout->addLayout(navigation);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    // The results' page bar ("1 - 8 of 8 hits") would show through to the
    // dialog's dark gradient: it gets the plain window colours.
    m_resultWidget->setAutoFillBackground(true);
    m_resultWidget->setPalette(QApplication::palette());
    m_splitter->addWidget(m_resultWidget);
    m_splitter->addWidget(m_webWidget);
    // The pages take every pixel the rows above leave.
    layout->addWidget(m_splitter, 1);

    BHCHelpViewer *viewer = m_webWidget->viewer();
    connect(m_resultWidget, &QHelpSearchResultWidget::requestShowLink, m_webWidget,
            qOverload<const QUrl &>(&BHCWebWidget::slotSetUrl));
    connect(m_closeButton, &QToolButton::clicked, this, &BHCAdvancedHelpDialog::slotAccept);
    connect(m_backButton, &QToolButton::clicked, viewer, &BHCHelpViewer::backward);
    connect(m_forwardButton, &QToolButton::clicked, viewer, &BHCHelpViewer::forward);
    connect(m_findButton, &QToolButton::clicked, m_webWidget, &BHCWebWidget::slotShowTextSearch);
    connect(viewer, &BHCHelpViewer::forwardAvailable, this, &BHCAdvancedHelpDialog::slotUpdateNavigationItems);
    connect(viewer, &BHCHelpViewer::backwardAvailable, this, &BHCAdvancedHelpDialog::slotUpdateNavigationItems);
    connect(viewer, &BHCHelpViewer::sourceChanged, this, &BHCAdvancedHelpDialog::slotUpdateNavigationItems);
    connect(m_searchEngine, &QHelpSearchEngine::searchingFinished, this, &BHCAdvancedHelpDialog::slotSearchFinished);

    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QDialog { background-color: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 0,stop: 0 "
                                 "rgb(255, 255, 255, 255), stop: 0.8 rgba(80, 115, 130, 255));}"));
    m_savedGeometry = QRect();
}

void BHCAdvancedHelpDialog::showHelpForKeyword(const QString &text, QWidget *caller)
{
    if (!helpEngine())
        return;
    buildWidgets();
    if (!m_searchEngine)
        return;
    // A colon splits keyword and anchor only after at least one character.
    const qsizetype colon = text.indexOf(u':');
    const QString keyword = colon > 0 ? text.left(colon) : text;
    const QString anchor = colon > 0 ? text.mid(colon + 1) : QString();
    const QString title = QStringLiteral("Results for: [%1]").arg(text);

    QList<QHelpLink> links = m_helpEngine->documentsForKeyword(keyword);
    // The first page is the first by title, whatever order the engine lists.
    std::stable_sort(links.begin(), links.end(),
                     [](const QHelpLink &a, const QHelpLink &b) { return a.title < b.title; });
    if (links.isEmpty())
        startSearch(splitQuery(escapeQuery(keyword)));
    m_highlightText = anchor.isEmpty() ? keyword : anchor;

    BHCHelpViewer *viewer = m_webWidget->viewer();
    viewer->setHtml(QString());
    if (!links.isEmpty()) {
        m_resultWidget->hide();
        m_webWidget->slotSetUrl(links.constFirst().url, true);
    } else {
        m_resultWidget->show();
        viewer->setHtml(QLatin1String(kNoDocumentPage));
    }

    if (isVisible())
        close();
    setParent(nullptr);
    setWindowFlags(windowFlags() | Qt::Tool);

    QScreen *screen = nullptr;
    if (BUFMainWindow *window = BUFMainWindow::existingInstance())
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        const float width = float(area.width()) * 0.6f;
        const float height = float(area.height()) * 0.6f;
        resize(int(width), int(height));
        move(area.x() + int((float(area.width()) - width) * 0.5f),
             area.y() + int((float(area.height()) - height) * 0.5f));
    }
    setModal(caller != nullptr);
    m_closeButton->hide();
    setWindowTitle(title);
    m_titleLabel->setText(QString());
    if (!m_savedGeometry.isNull())
        setGeometry(m_savedGeometry);
    show();
}

void BHCAdvancedHelpDialog::startSearch(const QStringList &words)
{
    m_lastQuery = words;
    m_searchPending = true;
    if (m_indexing) {
        m_queryAfterIndexing = words.isEmpty() ? QStringList{QString()} : words;
        return;
    }
    m_searchEngine->search(words.join(u' '));
}

QString BHCAdvancedHelpDialog::escapeQuery(const QString &text)
{
    QString stripped;
    stripped.reserve(text.size());
    for (QChar c : text) {
        if (!isSpecial(c))
            stripped.append(c);
    }
    if (stripped.trimmed().isEmpty())
        return stripped;
    // One pass gives what replacing each character in turn gives, because the
    // backslash, escaped first, is never added twice.
    QString escaped;
    escaped.reserve(text.size() * 2);
    for (QChar c : text) {
        if (isSpecial(c))
            escaped.append(u'\\');
        escaped.append(c);
    }
    return escaped;
}

QStringList BHCAdvancedHelpDialog::splitQuery(const QString &escaped)
{
    // A phrase runs from a quote to the next one. A phrase met again is
    // dropped where it stands, so it is listed once; the text around it then
    // joins, as when every copy of it is cut out. Each character is looked at
    // once, so long queries stay linear.
    QStringList words;
    QSet<QString> seen;
    QString rest;
    rest.reserve(escaped.size());
    const qsizetype size = escaped.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = escaped.at(i);
        if (c != u'"') {
            rest.append(c);
            ++i;
            continue;
        }
        const qsizetype close = escaped.indexOf(u'"', i + 1);
        if (close < 0) {
            // An open phrase at the end loses its quote.
            rest.append(QStringView(escaped).mid(i + 1));
            break;
        }
        const QString phrase = escaped.mid(i, close - i + 1);
        if (!seen.contains(phrase)) {
            seen.insert(phrase);
            words.append(phrase);
        }
        i = close + 1;
    }
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    words.append(rest.split(blanks, Qt::SkipEmptyParts));
    return words;
}

void BHCAdvancedHelpDialog::slotSearchFinished(int hits)
{
    if (m_searchPending && hits != 0 && m_searchEngine) {
        const QList<QHelpSearchResult> results = m_searchEngine->searchResults(0, hits);
        if (!results.isEmpty()) {
            m_highlightText.remove(u'"');
            m_webWidget->slotSetUrl(results.constFirst().url(), m_highlightText);
        }
    }
    m_searchPending = false;
}

void BHCAdvancedHelpDialog::setFilter(const QString &name)
{
    m_wantedFilter = name;
    if (m_helpEngine)
        m_helpEngine->filterEngine()->setActiveFilter(name);
}

void BHCAdvancedHelpDialog::slotUserManualReferenceClicked(bool)
{
    setFilter(QStringLiteral("User-Manual"));
}

void BHCAdvancedHelpDialog::slotAPIReferenceClicked(bool)
{
    setFilter(QStringLiteral("API"));
}

void BHCAdvancedHelpDialog::slotCommandReferenceClicked(bool)
{
    setFilter(QStringLiteral("Command-Config"));
}

void BHCAdvancedHelpDialog::slotAllReferenceClicked(bool)
{
    setFilter(kUnfiltered);
}

void BHCAdvancedHelpDialog::slotSetHelpUnfiltered()
{
    m_wantedFilter = kUnfiltered;
    if (!m_helpEngine)
        return;
    const QSignalBlocker blocker(m_helpEngine);
    m_helpEngine->filterEngine()->setActiveFilter(kUnfiltered);
}

void BHCAdvancedHelpDialog::slotUpdateNavigationItems()
{
    if (!m_webWidget)
        return;
    m_forwardButton->setEnabled(m_webWidget->viewer()->isForwardAvailable());
    m_backButton->setEnabled(m_webWidget->viewer()->isBackwardAvailable());
}

void BHCAdvancedHelpDialog::slotAccept()
{
    // Accepting hides without a close event; the place is kept all the same.
    m_savedGeometry = geometry();
    accept();
}

void BHCAdvancedHelpDialog::closeEvent(QCloseEvent *event)
{
    m_savedGeometry = geometry();
    QDialog::closeEvent(event);
}

void BHCAdvancedHelpDialog::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void BHCAdvancedHelpDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}
