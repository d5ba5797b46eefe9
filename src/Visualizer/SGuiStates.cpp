#include "Visualizer/SGuiStates.h"

SGuiStates::SGuiStates() = default;

SGuiStates::~SGuiStates() = default;

void SGuiStates::setCurrentToolsetItemDetail(const QString &detail)
{
    m_hasToolsetItemDetail = !detail.isEmpty();
    if (!detail.isEmpty())
        m_currentToolsetItemDetail = detail;
}
