#pragma once

#include <QtXml/QDomDocument>

class BUFApplication;
class BUFGUILayout;

// Builds a mode's actions, menus, toolbars, workspace and pane pages from its
// GUI description into the mode's registry. Whatever cannot be resolved is
// skipped; nothing is reported.
void buildGuiFromDescription(BUFGUILayout *layout, const QDomDocument &document);
void buildGuiFromDescription(BUFApplication *app, const QDomDocument &document);
