#pragma once

#include "Framework/BUFAppInterface.h"

#include <memory>

class QColor;

// Answers the common part of BUFAppInterface from the mode's GUI description.
class BUFAppService : public BUFAppInterface
{
public:
    explicit BUFAppService(bool isMain);
    ~BUFAppService() override;

    QString name() const override;
    QString version() const override;
    QString title() const override;
    QString shortName() const override;
    bool isMain() const override;
    BUFGUILayout *guiLayout() override;
    BUFGUILayout *guiLayout() const override;
    QDomDocument guiDocument() override;
    bool isInitialized() const override;
    bool isActive() const override;

    // Raises (or makes blink) the collapsible page of this mode that holds the
    // widget; false when no page of this mode holds it.
    bool raisePage(QWidget *widget);
    bool startBlinkingPage(QWidget *widget, const QString &colorName);
    // The collapsible page of this mode that holds one of the mode's
    // description widgets, and its region (BUFRegion); null when none does.
    QWidget *findCollapsiblePage(QWidget *widget, int *alignment = nullptr) const;
    QString appResourcePath(const QString &fileName) const;

    QString titleText() const { return m_titleText; }
    // The mode's own name for the user (the about box lists the modes by
    // it): the description's "displayName", else its "name".
    QString displayName() const;

protected:
    // Reads the raw description text; a null text when it cannot be read.
    virtual QString readGuiDescription() = 0;
    void setInitialized(bool initialized);
    void setTitleTextValue(const QString &text) { m_titleText = text; }
    // The registry is made by the concrete mode once it is fully constructed,
    // because the registry keeps a pointer to the mode as BUFApplication.
    void setGuiLayout(BUFGUILayout *layout);

private:

    struct Private;
    std::unique_ptr<Private> d;
    QString m_titleText;
};
