// Simulator-defined filter texts and the references drawn objects carry:
// whatever the records define and the user switches (pane buttons, menu
// items, the configure menu's copies), the pane's indexed answer equals a
// walk over its pages and widgets, and the record decoder's copy answers
// the same. One operation per input line:
//   a<0|1><filter text>   define a filter, initially off or on
//   q<reference>          ask
//   c<page|button>        click a button
//   t<page|button|item>   choose a menu item
//   m<n>                  fill a menu and choose its n-th entry
//   r                     remove the simulator's pages (a new live run)
#include "Visualizer/Monitoring/SRightAnimationFilterWidget.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/SimLink/SEventProcessor.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolBox>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

QWidget *pageOf(QToolBox *box, const QString &title)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i) == title)
            return box->widget(i);
    return nullptr;
}

QPushButton *buttonOf(QWidget *page, const QString &text)
{
    QLayout *layout = page ? page->layout() : nullptr;
    for (int i = 0; layout && i < layout->count(); ++i) {
        auto *button = qobject_cast<QPushButton *>(layout->itemAt(i)->widget());
        if (button && button->text() == text)
            return button;
    }
    return nullptr;
}

QAction *itemOf(QPushButton *button, const QString &text)
{
    QMenu *menu = button ? button->menu() : nullptr;
    for (QAction *item : menu ? menu->actions() : QList<QAction *>())
        if (item->text() == text)
            return item;
    return nullptr;
}

bool fixedForm(const QString &reference, const char *word)
{
    const QLatin1String w(word);
    return reference == w || reference.startsWith(w + QLatin1Char('|'));
}

// The answer of a walk over the pages, buttons and items.
bool walk(SRightAnimationFilterWidget &panel, const QString &reference)
{
    if (fixedForm(reference, "never"))
        return false;
    if (fixedForm(reference, "always"))
        return true;
    const QStringList parts = reference.split(QLatin1Char('|'));
    if (parts.size() < 2)
        return true;
    QPushButton *button = buttonOf(pageOf(panel.filterToolBox(), parts.at(0)), parts.at(1));
    if (!button)
        return true;
    if (!button->menu() || parts.size() < 3)
        return button->isChecked();
    QAction *item = itemOf(button, parts.at(2));
    return !item || item->isChecked();
}

S3DVisualizerScenario *scenario()
{
    static S3DVisualizerScenario *made = nullptr;
    if (made)
        return made;
    static int argc = 1;
    static char name[] = "fuzz_filter_texts";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    made = new S3DVisualizerScenario;
    return made;
}

void check(SRightAnimationFilterWidget &panel, const QString &reference)
{
    const bool answer = panel.isFilterEnabled(reference);
    if (answer != walk(panel, reference))
        std::abort();
    S3DVisualizerScenario *s = scenario();
    panel.syncLinkState(s);
    if (s->eventProcessor()->linkState()->isDynamicFilterEnabled(reference) != answer)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    scenario();
    const QStringList lines =
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).split(QLatin1Char('\n'));
    // A fresh pane each time: remembered states live as long as the pane.
    SRightAnimationFilterWidget panel;
    QStringList asked;
    int operations = 0;
    for (const QString &line : lines) {
        if (line.isEmpty() || ++operations > 200)
            continue;
        const QString rest = line.mid(1);
        const QStringList parts = rest.split(QLatin1Char('|'));
        switch (line.at(0).unicode()) {
        case 'a':
            panel.addDynamicFilter(rest.mid(1), QStringLiteral("tip"), rest.startsWith(QLatin1Char('1')));
            asked.append(rest.mid(1));
            break;
        case 'q': asked.append(rest); break;
        case 'c':
            if (parts.size() >= 2)
                // A press on a button with a menu opens the menu, modally.
                if (QPushButton *b = buttonOf(pageOf(panel.filterToolBox(), parts.at(0)), parts.at(1));
                    b && !b->menu())
                    b->click();
            asked.append(rest);
            break;
        case 't':
            if (parts.size() >= 3)
                if (QAction *item = itemOf(buttonOf(pageOf(panel.filterToolBox(), parts.at(0)), parts.at(1)),
                                           parts.at(2)))
                    item->trigger();
            asked.append(rest);
            break;
        case 'm': {
            QMenu menu;
            menu.addAction(QStringLiteral("anchor"));
            panel.fillDynamicFilterMenu(&menu);
            panel.fillDynamicFilterMenu(&menu);
            QList<QAction *> entries;
            for (QAction *top : menu.actions())
                if (QMenu *sub = top->menu())
                    entries += sub->actions();
            if (!entries.isEmpty())
                entries.at(qsizetype(uint(rest.toInt()) % uint(entries.size())))->trigger();
            break;
        }
        case 'r': panel.removeDynamicFilters(); break;
        default: break;
        }
        for (const QString &reference : std::as_const(asked))
            check(panel, reference);
        if (asked.size() > 64)
            asked.removeFirst();
    }
    return 0;
}
