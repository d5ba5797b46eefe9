/*
 * Parses the XML files under the stage folder's gui/settings, gathers their "variable" elements
 * and turns each into an SVariable. All the work happens in the constructor, in a fixed order:
 * collect the elements, append renamed clones, then build the objects from the complete element
 * list. After that, list() only hands out pointers. The object owns the variables behind them, so
 * it must outlive everything that keeps one.
 */
#pragma once

// The parameters the property dialogs would hold for the shipped catalogue:
// every page-level "variable" element of the installation's settings, first
// of each key, with its options; copies with renamed keys make it larger.

#include "PropertyDialog/Catalogue/SVariable.h"

#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QSet>

#include <memory>
#include <vector>

class CatalogueVariables
{
public:
    explicit CatalogueVariables(int copies = 1)
    {
        QDirIterator files(QStringLiteral(KELIO_STAGE_DIR "/gui/settings"), QDir::Files, QDirIterator::Subdirectories);
        QStringList paths;
        while (files.hasNext())
            paths << files.next();
        // Directory iteration has no guaranteed order. Sorting makes the same file win on each run
        // when a key occurs in several files.
        paths.sort();
        for (const QString &path : std::as_const(paths)) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            auto doc = std::make_unique<QDomDocument>();
            if (!doc->setContent(&file))
                continue;
            collect(doc->documentElement());
            m_docs.push_back(std::move(doc));
        }
        // Taken before the loop appends, so that clones are made from the originals only: with
        // copies = 3, key K gives K, K-C1 and K-C2, and 10 elements become 30.
        const qsizetype base = m_elements.size();
        for (int copy = 1; copy < copies; ++copy) {
            for (qsizetype i = 0; i < base; ++i) {
                QDomElement clone = m_elements.at(i).cloneNode(true).toElement();
                clone.setAttribute(QStringLiteral("key"),
                                   clone.attribute(QStringLiteral("key")) + QStringLiteral("-C%1").arg(copy));
                m_elements << clone;
            }
        }
        for (const QDomElement &e : std::as_const(m_elements)) {
            auto v = std::make_unique<SVariable>();
            v->setDescription(e);
            if (e.attribute(QStringLiteral("type")).compare(QLatin1String("Selection"), Qt::CaseInsensitive) == 0) {
                for (QDomElement o = e.firstChildElement(QStringLiteral("option")); !o.isNull();
                     o = o.nextSiblingElement(QStringLiteral("option"))) {
                    auto *option = new SVariableOption;
                    option->value = o.attribute(QStringLiteral("value"));
                    v->addOption(option);
                }
            }
            m_list << v.get();
            m_owned.push_back(std::move(v));
        }
    }
    const QList<SVariable *> &list() const { return m_list; }

private:
    // Walks depth first in document order. It does not descend into a variable or an option, so a
    // variable nested in one is not collected. Elements without a key share the empty key, so only
    // the first of them is kept.
    void collect(const QDomElement &parent)
    {
        for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (e.tagName() == QLatin1String("variable")) {
                const QString key = e.attribute(QStringLiteral("key"));
                if (!m_keys.contains(key)) {
                    m_keys.insert(key);
                    m_elements << e;
                }
            } else if (e.tagName() != QLatin1String("option")) {
                collect(e);
            }
        }
    }

    std::vector<std::unique_ptr<QDomDocument>> m_docs;
    QList<QDomElement> m_elements;
    QSet<QString> m_keys;
    // Plain pointers into m_owned, in the same order.
    QList<SVariable *> m_list;
    std::vector<std::unique_ptr<SVariable>> m_owned;
};
