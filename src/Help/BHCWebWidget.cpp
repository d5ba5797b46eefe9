/*
 * Joins the page view to the find bar and decides which page a request opens. Setting an address
 * makes the viewer emit loadFinished before setSource returns, and the slot behind it searches the
 * new page for m_searchText. That text must therefore be set or cleared before the address is. It
 * is separate from the text typed in the bar, which is searched for on each edit and by the step
 * buttons. Both kinds of search end in find(), which works from the viewer's cursor.
 */
#include "Help/BHCWebWidget.h"

#include "Help/BHCFindInWebWidget.h"
#include "Help/BHCHelpViewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QHelpEngineCore>
#include <QHelpLink>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QColor kNotFound(255, 102, 102);
} // namespace

BHCWebWidget::BHCWebWidget(QWidget *parent, const QString &home, QHelpEngineCore *engine)
    : QFrame(parent)
    , m_viewer(new BHCHelpViewer(engine))
    , m_findContainer(new QWidget(this))
    , m_findWidget(nullptr)
    , m_helpEngine(engine)
{
    // The pictures of the find bar and the dialog live in the core library.
    Q_INIT_RESOURCE(helpviewer);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    // The viewer was built without a parent; adding it to the layout makes this panel its parent
    // and owner.
    layout->addWidget(m_viewer);
    layout->addWidget(m_findContainer);

    const QUrl homeUrl(home);
    if (!m_viewer->homeUrl().isValid() && homeUrl.isValid() && !homeUrl.isEmpty()) {
        m_viewer->setHomeUrl(homeUrl);
        // loadFinished is connected further down, so loading the home page starts no search.
        m_viewer->setSource(homeUrl);
    }

    m_findWidget = new BHCFindInWebWidget(m_findContainer);
    auto *containerLayout = new QVBoxLayout(m_findContainer);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    containerLayout->addWidget(m_findWidget);
    const QSize hint = m_findWidget->minimumSizeHint();
    m_findContainer->setMinimumSize(hint.width(), hint.height());
    // Its own plain background: the dialog around it is a dark gradient, on
    // which the bar's labels could not be read.
    m_findContainer->setAutoFillBackground(true);
    m_findContainer->setPalette(QApplication::palette());
    m_findContainer->setMaximumHeight(50);
    m_findContainer->hide();

    connect(m_findWidget->toolClose(), &QToolButton::clicked, m_findContainer, &QWidget::hide);
    connect(m_findWidget->toolNext(), &QToolButton::clicked, this, &BHCWebWidget::slotFindNext);
    connect(m_findWidget->editFind(), &QLineEdit::returnPressed, this, &BHCWebWidget::slotFindNext);
    connect(m_findWidget->editFind(), &QLineEdit::textChanged, this, &BHCWebWidget::slotFindCurrentText);
    connect(m_findWidget->toolPrevious(), &QToolButton::clicked, this, &BHCWebWidget::slotFindPrevious);
    connect(m_viewer, &BHCHelpViewer::loadFinished, this, &BHCWebWidget::slotLoadingFinisied);

    m_findWidget->editFind()->installEventFilter(this);
    installEventFilter(this);
    m_viewer->installEventFilter(this);
}

// With resetFind false the bar stays as it is and m_searchText survives, so the page about to load
// is searched for it.
void BHCWebWidget::slotSetUrl(const QUrl &url, bool resetFind)
{
    if (resetFind) {
        m_findContainer->hide();
        m_searchText.clear();
    }
    // The page comes from the collection (through the viewer's resources),
    // with its own address as base, so its links and images resolve there.
    m_viewer->setSource(url);
    m_viewer->setFocus();
}

// Prefers a page the collection's index lists for the keyword. The given address is used only when
// the index has none or the page it names is empty; the keyword is then searched for in that
// page's text.
void BHCWebWidget::slotSetUrl(const QUrl &url, const QString &keyword)
{
    const QList<QHelpLink> links = m_helpEngine ? m_helpEngine->documentsForIdentifier(keyword) : QList<QHelpLink>();
    if (!links.isEmpty()) {
        QList<QHelpLink> sorted = links;
        // One keyword may have several pages; the first by title wins, and equal titles keep the
        // engine's order. The comparison is case sensitive: "Zone" comes before "mesh".
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const QHelpLink &a, const QHelpLink &b) { return a.title < b.title; });
        m_searchText.clear();
        const QUrl first = sorted.constFirst().url;
        if (!m_helpEngine->fileData(first).isEmpty()) {
            m_viewer->setSource(first);
        } else {
            // Set before the page is, because the search for it runs inside the next call.
            m_searchText = keyword;
            slotSetUrl(url, false);
            if (!m_searchText.isEmpty())
                openFindBar(m_searchText);
        }
    } else {
        m_searchText = keyword;
        slotSetUrl(url, false);
        if (!m_searchText.isEmpty())
            openFindBar(m_searchText);
    }
    // openFindBar leaves the focus in the field; the page takes it back, so that keys act on the
    // page.
    m_viewer->setFocus();
}

void BHCWebWidget::openFindBar(const QString &text)
{
    QLineEdit *edit = m_findWidget->editFind();
    // Filling the field would search at once; the search after the page
    // load is the one that counts.
    {
        const QSignalBlocker blocker(edit);
        edit->setText(text);
    }
    // The blocked signal would have updated the buttons as well; without this call they could stay
    // disabled beside a filled field.
    m_findWidget->slotUpdateButtons();
    m_findContainer->show();
    edit->selectAll();
    edit->setFocus();
}

// Runs after links followed in the page too, so a keyword is searched for on one page after
// another until a request clears it.
void BHCWebWidget::slotLoadingFinisied(bool ok)
{
    if (ok && !m_searchText.isEmpty())
        find(m_searchText, false);
}

// The search starts at the viewer's cursor, or at the edge of its selection, and a hit becomes the
// new selection, so repeated calls step from hit to hit.
bool BHCWebWidget::find(const QString &text, bool forward)
{
    QLineEdit *edit = m_findWidget->editFind();
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Active, QPalette::Base, Qt::white);

    QTextDocument::FindFlags flags;
    if (!forward)
        flags |= QTextDocument::FindBackward;
    if (m_findWidget->checkCase()->isChecked())
        flags |= QTextDocument::FindCaseSensitively;

    m_findWidget->labelWrapped()->hide();
    bool found = m_viewer->find(text, flags);
    if (!found) {
        // Once more from the far end of the page.
        const QTextCursor before = m_viewer->textCursor();
        // With hits at 40 and 900 and the second one selected, a forward search finds nothing
        // more, restarts at the top and selects the one at 40. A page's only hit is found again in
        // the same way, with the wrap notice shown.
        QTextCursor wrap(m_viewer->document());
        wrap.movePosition(forward ? QTextCursor::Start : QTextCursor::End);
        m_viewer->setTextCursor(wrap);
        found = m_viewer->find(text, flags);
        if (found) {
            m_findWidget->labelWrapped()->show();
        } else {
            // A failed search gives back the old cursor and selection, so the reader's place is
            // not lost to the jump.
            m_viewer->setTextCursor(before);
            palette.setColor(QPalette::Active, QPalette::Base, kNotFound);
        }
    }
    // This does not open the container around the bar: after a page load the search can run while
    // the bar stays out of sight.
    if (!m_findWidget->isVisible())
        m_findWidget->show();
    edit->setPalette(palette);
    return found;
}

void BHCWebWidget::slotFindNext()
{
    find(m_findWidget->editFind()->text(), true);
}

void BHCWebWidget::slotFindPrevious()
{
    find(m_findWidget->editFind()->text(), false);
}

void BHCWebWidget::slotFindCurrentText(const QString &text)
{
    find(text, false);
}

// Keeps the last text and selects it, so typing replaces it; Ctrl+F and the slash key empty the
// field instead.
void BHCWebWidget::slotShowTextSearch()
{
    m_findContainer->show();
    m_findWidget->editFind()->selectAll();
    m_findWidget->editFind()->setFocus();
}

bool BHCWebWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == m_viewer) {
        // Backspace is used up even when there is no earlier page to go back to.
        if (key->key() == Qt::Key_Backspace) {
            if (m_viewer->isBackwardAvailable())
                m_viewer->backward();
            return true;
        }
        // The modifiers must be exactly Ctrl; Ctrl+Shift+F is passed on.
        if (key->key() == Qt::Key_F && key->modifiers() == Qt::ControlModifier) {
            m_findContainer->show();
            m_findWidget->editFind()->clear();
            m_findWidget->editFind()->setFocus();
            return true;
        }
    } else if (watched == m_findWidget->editFind()) {
        if (key->key() == Qt::Key_Escape) {
            m_findContainer->hide();
            m_viewer->setFocus();
            // Passed on, the key would reach the dialog and close the whole
            // help viewer instead of the find bar.
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void BHCWebWidget::keyPressEvent(QKeyEvent *event)
{
    // Tests the typed character, not the key, so it works wherever the keyboard layout puts the
    // slash. Once the bar is open, a slash arriving here gets the default handling.
    if (m_findContainer->isHidden() && event->text().startsWith(u'/')) {
        m_findContainer->show();
        m_findWidget->editFind()->clear();
        m_findWidget->editFind()->setFocus();
        return;
    }
    QFrame::keyPressEvent(event);
}
