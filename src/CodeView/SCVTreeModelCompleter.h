#pragma once

#include <QCompleter>

// A completer over a tree whose levels are separated by a text in the typed
// path: with a blank, "KEY val" completes the values under KEY.
class SCVTreeModelCompleter : public QCompleter
{
    Q_OBJECT
    Q_PROPERTY(QString separator READ separator WRITE setSeparator)
public:
    explicit SCVTreeModelCompleter(QObject *parent = nullptr);

    QString separator() const { return m_separator; }
    QStringList splitPath(const QString &path) const override;
    QString pathFromIndex(const QModelIndex &index) const override;

public slots:
    void setSeparator(const QString &separator) { m_separator = separator; }

private:
    QString m_separator;
};
