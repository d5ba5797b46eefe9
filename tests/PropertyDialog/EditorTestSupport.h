#pragma once

// What the value editor tests share: a container that records what an
// editor reports, and a variable made from one catalogue element.

#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Editors/SSDAbstractPropEditorWidgetContainer.h"
#include "Visualizer/Elements/SModVariableEntry.h"

#include <QDomDocument>
#include <QStringList>

#include <memory>

namespace KelioTest {

// Stands in for the dialog an editor reports to: keeps the values.
class RecordingContainer : public SSDAbstractPropEditorWidgetContainer
{
public:
    void valueChanged(SVariable *, SModVariableEntry *entry) override
    {
        values.append(entry->value);
        delete entry;
    }
    QStringList values;
};

// A variable described by the element text, shown under the name.
inline std::unique_ptr<SVariable> catalogueVariable(const QString &element, const QString &name)
{
    QDomDocument document;
    document.setContent(element);
    auto variable = std::make_unique<SVariable>();
    variable->setDescription(document.documentElement());
    variable->setName(name);
    return variable;
}

} // namespace KelioTest
