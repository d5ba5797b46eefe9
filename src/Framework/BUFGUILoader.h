#pragma once

#include <QtXml/QDomDocument>

class BUFApplication;

// Builds a mode's actions, menus, toolbars, workspace and pane pages from its
// GUI description into the mode's BUFGUILayout.
void buildGuiFromDescription(BUFApplication *app, const QDomDocument &document);
