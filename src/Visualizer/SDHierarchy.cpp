/*
 * Builds a hierarchy object that just stores its kind.
 */
#include "Visualizer/SDHierarchy.h"

SDHierarchy::SDHierarchy(int kind)
    : m_kind(kind)
{
}
