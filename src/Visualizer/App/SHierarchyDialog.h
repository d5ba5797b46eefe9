#pragma once

#include <QDialog>
#include <QPointer>

class SHierarchy;

// The window of a nested hierarchy: a modeless top-level dialog around the
// hierarchy's split view. The hierarchy creates it on first opening, keeps
// it and deletes it with itself.
class SHierarchyDialog : public QDialog
{
    Q_OBJECT
public:
    SHierarchyDialog(QWidget *parent, SHierarchy *hierarchy);

    SHierarchy *hierarchy() const { return m_hierarchy.data(); }

public slots:
    // Every close of the window passes here; the user's close is never
    // undone by a later mode or tab switch.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QPointer<QWidget> m_parent;
    QPointer<SHierarchy> m_hierarchy;
};
