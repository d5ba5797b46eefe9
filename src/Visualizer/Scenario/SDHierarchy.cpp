#include "Visualizer/Scenario/SDHierarchy.h"

SDHierarchy::SDHierarchy(int kind)
    : m_kind(kind)
{
}
