/*
 * Keeps a lazily created single manager that maps list items to tool widgets. Registered widgets
 * belong to it: they are deleted when their row is removed or when the manager is destroyed.
 */
#include "Analyzer/SFileObjectManager.h"

#include "Analyzer/SAnalyzerWidgets.h"

#include <QListWidget>

namespace {
SFileObjectManager *s_manager = nullptr;
}

SFileObjectManager *SFileObjectManager::instance()
{
    if (!s_manager)
        s_manager = new SFileObjectManager;
    return s_manager;
}

void SFileObjectManager::destroyInstance()
{
    delete s_manager;
    s_manager = nullptr;
}

SFileObjectManager::~SFileObjectManager()
{
    // Tool widgets own the entries' metric trees.
    const auto widgets = m_map.values();
    for (SToolWidget *w : widgets)
        delete w;
    if (s_manager == this)
        s_manager = nullptr;
}

void SFileObjectManager::add(QListWidgetItem *item, SToolWidget *toolWidget)
{
    if (item && toolWidget)
        m_map.insert(item, toolWidget);
}

SToolWidget *SFileObjectManager::toolWidgetAt(int row) const
{
    // The QPointer reads null once the list widget is destroyed, so a late call ends here.
    if (!m_listWidget || row < 0 || row >= m_listWidget->count())
        return nullptr;
    return m_map.value(m_listWidget->item(row), nullptr);
}

void SFileObjectManager::slotRemoveFileInfo(QListWidgetItem *item)
{
    if (m_map.isEmpty() || !m_map.contains(item))
        return;
    if (SToolWidget *toolWidget = m_map.value(item)) {
        const int index = toolWidget->fileIndex();
        // Emitted before the delete, so directly connected slots still get a live widget.
        emit closeGraphTabs(toolWidget);
        delete toolWidget;
        for (SToolWidget *other : std::as_const(m_map)) {
            // Closes the gap in the indices: removing 1 from 0, 1, 2, 3 turns 2 and 3 into 1 and
            // 2. The deleted widget is still in the map here, so it must be skipped before any
            // call on it.
            if (other != toolWidget && other->fileIndex() > index)
                other->setFileIndex(other->fileIndex() - 1);
        }
    }
    m_map.remove(item);
}
