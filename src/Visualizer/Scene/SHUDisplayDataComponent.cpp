#include "Visualizer/Scene/SHUDisplayDataComponent.h"

#include "Visualizer/Scene/S3DObject.h"

SHUDisplayDataComponent::SHUDisplayDataComponent() = default;

SHUDisplayDataComponent::~SHUDisplayDataComponent()
{
    delete m_symbol.data();
}

void SHUDisplayDataComponent::setSymbol(S3DObject *symbol)
{
    if (!symbol)
        return;
    // A second symbol replaces the first, which nothing else holds.
    if (m_symbol && m_symbol != symbol)
        delete m_symbol.data();
    m_symbol = symbol;
    m_hasSymbol = true;
}
