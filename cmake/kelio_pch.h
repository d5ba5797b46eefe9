// Precompiled once for the core library and reused by the test executables.
#pragma once
#ifdef __cplusplus
#include <QtCore/QtCore>
#include <QtGui/QtGui>
#include <QtWidgets/QtWidgets>
#include <QtXml/QDomDocument>
#include <QtXml/QDomElement>
#endif
