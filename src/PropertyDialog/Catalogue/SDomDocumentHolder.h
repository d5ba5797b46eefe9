#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QDomDocument;
class QDomElement;
class QDomNode;

// Loads and holds the parameter catalogue: the master document with every
// protocol model merged into it, and one component description per element
// type key. Loaded once, on the GUI thread, when the visualizer starts.
class SDomDocumentHolder : public QObject
{
    Q_OBJECT

public:
    struct LogEntry
    {
        QString message;
        bool error = false;
    };

    static SDomDocumentHolder *instance();
    static SDomDocumentHolder *existingInstance();
    ~SDomDocumentHolder() override;

    // Loads every catalogue file under KELIO_HOME; reports only through the
    // error log. A second load replaces what the first one kept.
    void loadAllXmlFiles();

    // The master document after the merges; null until a load has parsed
    // "master.xml".
    QDomDocument *masterDocument() const { return m_master; }
    // The component description stored under an element type key (exact
    // text), or null.
    QDomDocument *getComponentDocument(const QString &key) const;
    // Every stored element type key, sorted, so that whatever walks them
    // does so in the same order on every run.
    QStringList componentKeys() const;
    // What the last load wrote to the error log, in order.
    const QList<LogEntry> &loadMessages() const { return m_messages; }

    // The master element named by a "+"-joined category path, or a null node.
    QDomElement resolveRefPath(const QString &path) const;
    // The search behind resolveRefPath and the merge: whether the whole path
    // matched; element is the match (null on failure) and matchedCount the
    // number of leading parts found.
    bool findPathElement(const QString &path, QDomElement &element, int &matchedCount) const;
    // Merges one protocol-model document into the master document; source
    // names the file in warnings.
    void mergeProtocolModel(const QDomDocument &document, const QString &source = QString());

    // Element-name test of the catalogue vocabulary: letter case ignored.
    static bool isTag(const QDomNode &node, const QString &tag);

    // Writes to the error log (and to this holder's message list).
    void reportToErrorLog(const QString &message, bool error);

    static QString parseErrorMessage(const QString &path, const QString &error, int line, int column);

public slots:
    // Loads the catalogue, builds every element type's dialog, then emits
    // signalLoadingFinished.
    void slotLoadAllXmlFiles();
    // Builds the dialog of every stored element type key in sorted key order
    // and registers its condition dependents, then emits signalLoadingFinished.
    void slotLoadingFinished();

signals:
    void signalLoadingFinished();

private:
    SDomDocumentHolder();
    SDomDocumentHolder(const SDomDocumentHolder &) = delete;
    SDomDocumentHolder &operator=(const SDomDocumentHolder &) = delete;

    void retireDocuments();
    // Reads and parses one file; logs and answers false when it cannot.
    bool readDocument(const QString &path, QDomDocument &document);

    QDomDocument *m_master = nullptr;
    QHash<QString, QDomDocument *> m_components;
    // Documents of an earlier load: dialogs built from them may still hold
    // their elements, so they stay until the holder goes.
    QList<QDomDocument *> m_retired;
    QList<LogEntry> m_messages;
};
