#pragma once

#include "ConfigFileParser/AddressMap.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class S3DVisualizerScenario;
struct NodeInput;

// The loader of one ".config" file: caches it into its parameter store,
// groups the lines by name, indexes them for the file layer and numbers the
// network declarations in the address map.
class SFileInputHandler : public QObject
{
    Q_OBJECT

public:
    explicit SFileInputHandler(const QString &configFilePath, QObject *parent = nullptr);
    ~SFileInputHandler() override;

    // Loads the file into scenario; false on failure (reported here).
    virtual bool loadConfigurationFiles(S3DVisualizerScenario *scenario);

    // Reorders the cached lines so that the lines of one name stand together
    // (names in code-unit order, a name's later lines first); the SUBNET,
    // LINK and ATM-LINK slots keep the declarations in file order.
    bool groupLinesByName();
    // Maps each name to the first slot of its (last) run in the file layer's
    // index; the index is not emptied first.
    bool buildParameterIndex();

    const QString &configFilePath() const { return m_configFilePath; }
    NodeInput *nodeInput() const { return m_nodeInput.get(); }
    const AddressMap &addressMap() const { return m_addressMap; }
    const AddressMapNodeList &nodeIds() const { return m_nodeIds; }

    // One slot of the store, as it is (texts are not copied).
    struct LineRecord
    {
        char *rawLine = nullptr;
        char *prefixGroup = nullptr;
        char *qualifier = nullptr;
        char *name = nullptr;
        int32_t instance = -1;
        char *value = nullptr;
    };

private:
    QString m_configFilePath;
    std::unique_ptr<NodeInput> m_nodeInput;
    AddressMap m_addressMap;
    AddressMapNodeList m_nodeIds;
    std::vector<LineRecord> m_linesByName;
};
