#pragma once

#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"

#include <QList>
#include <QPointer>
#include <QSet>

// The page of the Array Editor: the element parameters of one array
// parameter, shown for the indices selected in the editor's list. An edit
// is recorded once for every selected index.
class SSDArrayPropertyDialogWidget : public SSDPropertyDialogWidget
{
    Q_OBJECT

public:
    // description is the array parameter's catalogue element, whose children
    // are the parameters of one index.
    SSDArrayPropertyDialogWidget(SVariable *arrayVariable, QWidget *parent, QWidget *owner,
                                 const QDomNode &description, const QString &componentKey);
    ~SSDArrayPropertyDialogWidget() override;

    SVariable *arrayVariable() const { return m_arrayVariable.data(); }

    void clearSelectedArrayIndices();
    void addSelectedArrayIndex(int index);
    const QList<int> &selectedArrayIndices() const { return m_selectedIndices; }

    bool differsAcrossArraySelection(const QString &key, const QString &defaultValue,
                                     SAbstractComponent *component) override;
    // Fans the edit out to every selected index; the entry is taken over.
    void valueChanged(SVariable *variable, SModVariableEntry *entry) override;

    // The staged value of key at index, when there is one.
    bool findStagedArrayValue(const QString &key, int index, QString &value) const;

    // Validates and writes the pending edits; false leaves them pending.
    bool applyArrayEdits();
    // Forgets pending edits and staged values without writing.
    void discardArrayEdits();
    // Warns in the log about a listened channel frequency; always true.
    bool checkChannelFrequencies();
    // Whether the channel at index (and those after it) may be removed,
    // asking the user when one of them is listened to.
    bool confirmRemoveArrayIndex(int index);
    // The same, asking no question already in asked (each one asked is
    // added), for a removal of several indices agreed to one by one.
    bool confirmRemoveArrayIndex(int index, QSet<QString> &asked);
    // Forgets pending edits and staged values of indices that are gone, so
    // that Apply does not bring them back.
    void forgetArrayIndices(const QSet<int> &indices);

signals:
    void signalArrayPropertiesChanged(bool changed);

private:
    void stageValue(int index, const QString &key, const QString &value);

    QPointer<SVariable> m_arrayVariable;
    QList<int> m_selectedIndices;
};
