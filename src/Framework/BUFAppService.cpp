#include "Framework/BUFAppService.h"

#include "Framework/BUFApplication.h"
#include "Framework/BUFGUILayout.h"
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
    return const_cast<BUFAppService *>(this)->guiDocument().documentElement().attribute(QStringLiteral("version"));
}

QString BUFAppService::title() const
{
    return QStringLiteral("Kelio");
}

QString BUFAppService::shortName() const
{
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
    d->layout.reset(layout);
}

QWidget *BUFAppService::pageHolding(QWidget *widget) const
{
    if (!widget || !d->layout)
        return nullptr;
    const QList<QWidget *> pages = d->layout->allCollapsiblePages();
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (pages.contains(w))
            return w;
    }
    return nullptr;
}

bool BUFAppService::raisePage(QWidget *widget)
{
    QWidget *page = pageHolding(widget);
    if (!page)
        return false;
    BUFUIFramework::instance()->raisePage(page);
    return true;
}

bool BUFAppService::startBlinkingPage(QWidget *widget, const QString &colorName)
{
    QWidget *page = pageHolding(widget);
    if (!page)
        return false;
    BUFUIFramework::instance()->startBlinkingPage(page, colorName);
    return true;
}
