#include "Framework/BUFGUILoader.h"

#include "Framework/BUFApplication.h"

void buildGuiFromDescription(BUFApplication *app, const QDomDocument &document)
{
    Q_UNUSED(app)
    Q_UNUSED(document)
}
