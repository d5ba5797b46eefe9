/*
 * Answers what the framework asks of a mode, partly from an XML description that guiDocument reads
 * once and keeps. The layout and the initialized flag are stored here, while being active is not
 * stored but worked out from the framework's current mode. raisePage and startBlinkingPage share
 * one path: findCollapsiblePage turns a widget into its page and region, and the main window's
 * region then acts on that page.
 */
#include "Framework/BUFAppService.h"

#include "Framework/BUFApplication.h"
#include "Framework/BUFCollapsiblePane.h"
#include "Framework/BUFGUILayout.h"
#include "Framework/BUFMainWindow.h"
#include "Framework/BUFUIFramework.h"

#include <QWidget>

struct BUFAppService::Private
{
    bool main = false;
    std::unique_ptr<BUFGUILayout> layout;
    QDomDocument document;
    bool documentRead = false;
    bool initialized = false;
};

BUFAppService::BUFAppService(bool isMain)
    : d(std::make_unique<Private>())
{
    d->main = isMain;
}

BUFAppService::~BUFAppService() = default;

QString BUFAppService::name() const
{
    // The description is read on first use, whichever answer asks first.
    return const_cast<BUFAppService *>(this)->guiDocument().documentElement().attribute(QStringLiteral("name"));
}

QString BUFAppService::version() const
{
    // The cast is needed because the first guiDocument call fills the cache. A missing attribute
    // gives an empty string.
    return const_cast<BUFAppService *>(this)->guiDocument().documentElement().attribute(QStringLiteral("version"));
}

QString BUFAppService::title() const
{
    return QStringLiteral("Kelio");
}

QString BUFAppService::displayName() const
{
    const QString text = const_cast<BUFAppService *>(this)->guiDocument().documentElement().attribute(
        QStringLiteral("displayName"));
    return text.isEmpty() ? name() : text;
}

QString BUFAppService::shortName() const
{
    // A shorter name comes back whole; Simulator becomes Simu.
    return name().left(4);
}

bool BUFAppService::isMain() const
{
    return d->main;
}

BUFGUILayout *BUFAppService::guiLayout()
{
    return d->layout.get();
}

BUFGUILayout *BUFAppService::guiLayout() const
{
    return d->layout.get();
}

QDomDocument BUFAppService::guiDocument()
{
    if (!d->documentRead) {
        // A file that is not well-formed leaves the document empty; the read
        // is never tried again either way.
        d->documentRead = true;
        const QString text = readGuiDescription();
        if (!text.isNull() && !d->document.setContent(text))
            d->document.clear();
    }
    // The returned document shares its nodes with the stored one, so edits made through it show up
    // in later calls.
    return d->document;
}

bool BUFAppService::isInitialized() const
{
    return d->initialized;
}

bool BUFAppService::isActive() const
{
    const BUFApplication *active = BUFUIFramework::instance()->activeApp();
    return active && static_cast<const BUFAppService *>(active) == this;
}

void BUFAppService::setInitialized(bool initialized)
{
    d->initialized = initialized;
}

void BUFAppService::setGuiLayout(BUFGUILayout *layout)
{
    // Takes ownership and deletes the previous layout, so pointers handed out earlier by guiLayout
    // become invalid.
    d->layout.reset(layout);
}

// Gives null when the widget is not among the layout's own widgets, even if it sits inside a page.
QWidget *BUFAppService::findCollapsiblePage(QWidget *widget, int *alignment) const
{
    if (alignment)
        *alignment = -1;
    if (!widget || !d->layout || !d->layout->widgets().contains(widget))
        return nullptr;
    const QList<QWidget *> pages = d->layout->allCollapsiblePages();
    QWidget *page = nullptr;
    // Starts at the widget itself, so a page finds itself, and stops at the nearest page going up.
    for (QWidget *w = widget; w && !page; w = w->parentWidget()) {
        if (pages.contains(w))
            page = w;
    }
    if (!page)
        return nullptr;
    if (alignment) {
        // If none of these regions lists the page, it is still returned, with the alignment left
        // at -1.
        for (int region : {BUFRegion::LLeft, BUFRegion::Left, BUFRegion::Right, BUFRegion::Top, BUFRegion::Bottom}) {
            if (d->layout->collapsiblePages(region).contains(page)) {
                *alignment = region;
                break;
            }
        }
    }
    return page;
}

QString BUFAppService::appResourcePath(const QString &fileName) const
{
    return BUFUIFramework::instance()->appResourcePath(static_cast<const BUFApplication *>(this), fileName);
}

bool BUFAppService::raisePage(QWidget *widget)
{
    int alignment = -1;
    QWidget *page = findCollapsiblePage(widget, &alignment);
    BUFMainWindow *window = BUFUIFramework::instance()->mainWindow();
    if (!page || !window)
        return false;
    if (BUFCollapsibleRegion *region = window->collapsibleRegion(alignment))
        region->raisePage(page);
    // True means that the page and the window were found, whether or not the window has a region
    // for that alignment.
    return true;
}

// Uses the same lookup and result as raisePage; the colour name is passed on as given.
bool BUFAppService::startBlinkingPage(QWidget *widget, const QString &colorName)
{
    int alignment = -1;
    QWidget *page = findCollapsiblePage(widget, &alignment);
    BUFMainWindow *window = BUFUIFramework::instance()->mainWindow();
    if (!page || !window)
        return false;
    if (BUFCollapsibleRegion *region = window->collapsibleRegion(alignment))
        region->startBlinkingPagePane(page, colorName);
    return true;
}
