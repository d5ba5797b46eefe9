/*
 * Builds a tool box with one page per network layer, each page a tree of protocols with their
 * metrics, merged from several statistics files. For each file the layer names are put in a fixed
 * order, then the protocols of each layer, and the rows are added to the page that an earlier file
 * may already have created. Raw layer and protocol names are stored in item data next to the
 * translated text, so matching and later lookups do not depend on the language.
 */
#include "Analyzer/SMetricTree.h"

#include <QCoreApplication>
#include <QHash>
#include <QHeaderView>
#include <QToolBox>
#include <QTreeWidget>

namespace SMetricTree {

namespace {

QString translated(const QString &text)
{
    // Returns the text itself when there is no translation, so names unknown to the translator
    // pass through unchanged.
    return QCoreApplication::translate("SAnalyzerApp", text.toUtf8().constData());
}

} // namespace

// Moves the known layers to the front in the listed order, ignoring case, by swapping each into
// the next front slot. The displaced name goes to the vacated place, so unknown layers can change
// their relative order: "A", "B", "MAC" becomes "MAC", "B", "A".
void orderLayerNames(QStringList &layers)
{
    static const char *const known[] = {"Application", "Transport", "Network", "MAC", "Physical"};
    int front = 0;
    for (const char *name : known) {
        const QString wanted = QLatin1String(name);
        int q = -1;
        for (int i = 0; i < layers.size(); ++i) {
            if (layers[i].compare(wanted, Qt::CaseInsensitive) == 0) {
                q = i;
                break;
            }
        }
        // A missing layer takes no slot, so the next known one moves up.
        if (q < 0)
            continue;
        layers.swapItemsAt(front, q);
        ++front;
    }
}

// Lists each client protocol directly followed by its server. The result holds plain pointers to
// metric maps and owns none of them, so the protocol map must outlive it.
QList<QPair<QString, const StatMetricMap *>> orderProtocols(const StatProtocolMap &protocols)
{
    QList<QPair<QString, const StatMetricMap *>> out;
    QSet<QString> listed;
    const auto append = [&](const QString &name) {
        out.append({name, protocols.find(name)});
        listed.insert(name);
    };
    for (const QString &name : protocols.keys()) {
        QStringList parts = name.split(QLatin1Char(' '));
        // split returns at least one part even for an empty name, so last() is valid here.
        const QString last = parts.last();
        if (last.compare(QLatin1String("Client"), Qt::CaseInsensitive) == 0) {
            append(name);
            parts.removeLast();
            // "TCP Client" loses its last word and becomes "TCP Server", which is added only if
            // the map has it.
            const QString partner = parts.join(QLatin1Char(' ')) + QLatin1String(" Server");
            if (protocols.contains(partner))
                append(partner);
        } else if (last.compare(QLatin1String("Server"), Qt::CaseInsensitive) != 0) {
            // Names without either suffix, including the empty name, keep their place in key
            // order.
            append(name);
        } else if (!listed.contains(name)) {
            // Reached by server names; those already added behind their client are not listed
            // again.
            append(name);
        }
    }
    return out;
}

// The box is returned without a parent, so the caller takes ownership. The same mode selects the
// layer list and the table, which keeps the two consistent.
QToolBox *buildMetricToolBox(const QList<SStatFileData *> &entry, int mode,
                             const std::function<void(QTreeWidget *)> &wireTree)
{
    auto *box = new QToolBox;
    QHash<QString, QTreeWidget *> pages;
    QHash<QTreeWidget *, QList<QTreeWidgetItem *>> protocolItems;
    QHash<QTreeWidgetItem *, QList<QTreeWidgetItem *>> metricItems;

    for (const SStatFileData *file : entry) {
        if (!file)
            continue;
        QStringList layers = mode == 1 ? file->layersByAddress : file->layersByNode;
        orderLayerNames(layers);
        const StatTable &table = file->table(mode);
        for (const QString &layer : std::as_const(layers)) {
            static const StatProtocolMap none;
            const StatProtocolMap *protocols = table.protocols(layer);
            // A layer that is listed but has no protocols still gets its page, with an empty tree.
            if (!protocols)
                protocols = &none;
            // Pages are shared between files by raw layer name. The first file sets the page
            // order, and layers found only in later files are appended.
            QTreeWidget *tree = pages.value(layer);
            const bool isNew = !tree;
            if (isNew) {
                tree = new QTreeWidget;
                tree->setColumnCount(1);
                tree->header()->hide();
                tree->setSortingEnabled(false);
                // Called once per tree, before any rows exist, so the caller's connections are in
                // place while it is filled.
                if (wireTree)
                    wireTree(tree);
                pages.insert(layer, tree);
            }
            const auto *names = file->metricNames.find(layer);
            for (const auto &[protocol, metrics] : orderProtocols(*protocols)) {
                Q_UNUSED(metrics)
                QTreeWidgetItem *protocolItem = nullptr;
                for (QTreeWidgetItem *item : std::as_const(protocolItems[tree])) {
                    // An empty protocol is shown as "General" and never matched.
                    if (!protocol.isEmpty() && item->data(0, RawProtocolRole).toString() == protocol) {
                        protocolItem = item;
                        break;
                    }
                }
                if (!protocolItem) {
                    protocolItem = new QTreeWidgetItem(tree);
                    protocolItem->setText(0, protocol.isEmpty() ? translated(QStringLiteral("General"))
                                                                : translated(protocol));
                    protocolItem->setToolTip(0, protocol);
                    protocolItem->setData(0, RawLayerRole, layer);
                    protocolItem->setData(0, RawProtocolRole, protocol);
                    protocolItems[tree].append(protocolItem);
                }
                const QStringList *metricNames = names ? names->find(protocol) : nullptr;
                // The protocol row stays even when the file names no metrics for it.
                if (!metricNames)
                    continue;
                for (const QString &metric : *metricNames) {
                    bool found = false;
                    for (QTreeWidgetItem *item : std::as_const(metricItems[protocolItem])) {
                        // Metric names are shown untranslated, so the text itself identifies a
                        // metric that an earlier file already added.
                        if (item->text(0) == metric) {
                            found = true;
                            break;
                        }
                    }
                    if (found)
                        continue;
                    auto *metricItem = new QTreeWidgetItem(protocolItem);
                    metricItem->setText(0, metric);
                    metricItem->setToolTip(0, metric);
                    metricItem->setData(0, RawLayerRole, layer);
                    metricItem->setData(0, RawProtocolRole, protocol);
                    metricItems[protocolItem].append(metricItem);
                }
            }
            if (isNew) {
                const QString title = layer.isEmpty() ? translated(QStringLiteral("Miscellaneous")) : translated(layer);
                // addItem makes the box the owner of the tree. A page reused for a later file is
                // already in the box and must not be added twice.
                const int index = box->addItem(tree, title);
                box->setItemToolTip(index, QStringLiteral("%1 %2").arg(title, QStringLiteral("layer")));
            }
        }
    }
    return box;
}

} // namespace SMetricTree
