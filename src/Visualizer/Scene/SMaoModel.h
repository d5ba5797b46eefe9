#pragma once

#include "Visualizer/Scene/S3DResource.h"
#include "Visualizer/Scene/STexture.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <array>
#include <memory>

using SMaoMatrix = std::array<double, 16>;

struct SMaoFace
{
    int vertex[3] = {0, 0, 0};
    int texCoord[3] = {0, 0, 0};
    // The material name the face gives, as an index into the model's
    // faceMaterialNames: a model names few materials over many faces.
    int material = 0;
};

struct SMaoInfluence
{
    int count = 0;
    int bone[10] = {};
    double weight[10] = {};
};

struct SMaoObject
{
    int id = 0;
    bool bone = false;
    bool skinned = false;
    SMaoMatrix base{};
    QVector<double> vertices;  // x, y, z
    QVector<double> texCoords; // u, v
    QVector<SMaoFace> faces;
    QVector<double> normals; // one per vertex
    QVector<SMaoMatrix> keyframes;
    // Skin block: (bone id, bind matrix) records and one influence list per vertex.
    QVector<QPair<int, SMaoMatrix>> skinRecords;
    QVector<SMaoInfluence> influences;

    int vertexCount() const { return int(vertices.size() / 3); }
};

struct SMaoMaterial
{
    QString name;
    double color[3] = {1.0, 1.0, 1.0};
    bool textured = false;
    QString textureFile;
};

struct SMaoModel
{
    double version = 0.0;
    int frameCount = 1;
    QVector<SMaoObject> objects;
    QVector<SMaoMaterial> materials;
    // Every distinct material name the faces give, in order of first use.
    QVector<QString> faceMaterialNames;

    const QString &faceMaterial(const SMaoFace &face) const { return faceMaterialNames.at(face.material); }
    // Per face material name, the first material of that name (exact
    // letter case), or -1 when the file has none.
    QVector<int> materialsOfFaceNames() const;
};

struct SMaoBone
{
    int id = 0;
    QVector<SMaoMatrix> matrices;
    QVector<SMaoMatrix> normalMatrices;
};

namespace SMaoReader {
enum class Result { Ok, Damaged };
// Decodes a whole file held in memory; every count, index and name is
// checked against what was read, and a damaged file leaves the model empty.
// `wrongVersion` tells whether the version was not 5.1 (read all the same).
Result parse(const QByteArray &data, SMaoModel &model, QString *fault = nullptr, bool *wrongVersion = nullptr);
// Bone matrices of the skeleton, in the objects' order.
QVector<SMaoBone> buildBones(const SMaoModel &model);
SMaoMatrix multiply(const SMaoMatrix &a, const SMaoMatrix &b);
// Transpose of the inverse; the identity for a singular matrix.
SMaoMatrix normalMatrix(const SMaoMatrix &m);
SMaoMatrix identity();
// The three picture files beside a model.
QString pictureFile(const QString &modelFile, int mode);
} // namespace SMaoReader

// A binary model drawn through the resource cache (kind 6). Key text: the
// model file and an animation flag, separated by a tab.
class S3DMaoObjectResource : public S3DResource
{
    Q_OBJECT
public:
    S3DMaoObjectResource(int userScene, int userIndex, const QString &text);
    ~S3DMaoObjectResource() override;

    void draw(int mode, double value) override;
    void setAttribute(const QString &text) override;
    QString answerQuery(const QString &key) const override;

    QString modelFile() const { return m_modelFile; }
    bool animated() const { return m_animated; }
    bool modelLoaded() const { return m_modelLoaded; }
    const SMaoModel &model() const { return m_model; }
    const QVector<SMaoBone> &bones() const { return m_bones; }
    int keyframeIndex() const { return m_keyframe; }
    int frameCounter() const { return m_counter; }
    // Moves the animation on as one perspective draw does.
    void advance();
    // The matrix the static path applies to an object at the current index.
    SMaoMatrix staticMatrix(int object) const;
    // Loads the model file; the messages come after the paint.
    void loadModel();

private:
    void readKey(const QString &text);
    void compileLists();
    void freeLists();
    void drawAnimated();
    void drawPicture(int mode);
    void reportOnce(const QString &message);

    QString m_modelFile;
    bool m_animated = false;
    bool m_modelLoaded = false;
    bool m_pictureLoaded[3] = {false, false, false};
    STexture m_pictures[3];
    SMaoModel m_model;
    struct TextureEntry
    {
        QString name;
        std::unique_ptr<STexture> texture;
    };
    QVector<std::shared_ptr<TextureEntry>> m_textureTable;
    // Per face material name its material, per material its texture entry;
    // -1 for none.
    QVector<int> m_materialOfName;
    QVector<int> m_textureOfMaterial;
    unsigned int m_firstList = 0;
    QVector<SMaoBone> m_bones;
    int m_counter = 0;
    int m_keyframe = 0;
};
