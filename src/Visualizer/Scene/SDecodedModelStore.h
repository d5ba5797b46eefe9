#pragma once

#include "Visualizer/Scene/S3dsReader.h"
#include "Visualizer/Scene/STexture.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <tuple>
#include <vector>

class QOpenGLContextGroup;

// One chunked mesh file as read and made ready to draw: the decoded model,
// its material textures and the display lists compiled from it. Every
// resource that shows the file holds the same one, so thousands of devices
// of one model read, upload and compile it once; it goes with the last of
// them. What a resource draws of it (its level-of-detail step) is chosen per
// draw.
class S3dsDecodedModel
{
public:
    static constexpr int kTextureSlots = 10;
    static constexpr int kSteps = 7;
    // Display units a model's largest extent is drawn across, before the
    // view's own scaling: its size comes from its model dimension, not from
    // the units it was made in. Twenty is what a model one unit across was
    // drawn at; much more and a crowded scenario's models hide its links.
    static constexpr double kModelSpan = 20.0;
    // The factor that draws the model at that span; 1 for a model with no
    // extent.
    static double modelScale(const S3dsModel &model);

    // What the store finds this model by: the resolved path, the file's size
    // and modification time when it was read, and the share group its
    // textures were made in.
    struct Key
    {
        QString path;
        qint64 size = -1;
        qint64 modified = -1;
        QOpenGLContextGroup *group = nullptr;
        friend bool operator<(const Key &a, const Key &b)
        {
            return std::tie(a.path, a.size, a.modified, a.group) < std::tie(b.path, b.size, b.modified, b.group);
        }
    };

    S3dsDecodedModel(const S3dsDecodedModel &) = delete;
    S3dsDecodedModel &operator=(const S3dsDecodedModel &) = delete;
    ~S3dsDecodedModel();

    const S3dsModel &model() const { return m_model; }
    // What reading the file and its textures wrote to the error log, said
    // again for each further resource that takes this model.
    const QStringList &messages() const { return m_messages; }
    const STexture &texture(int slot) const;

    // Draws every step-th object, from the list compiled for the current
    // share group when one can be had.
    void draw(int step);
    // Display lists compiled so far in the current context's share group.
    int compiledListCount() const;

private:
    friend class SDecodedModelStore;
    S3dsDecodedModel() = default;

    void load(const QString &file);
    unsigned int list(int step);
    void sendTriangles(int step);

    Key m_key;
    S3dsModel m_model;
    QStringList m_messages;
    std::array<STexture, kTextureSlots> m_textures;
    // The group the textures were made in, which is where they are deleted.
    QPointer<QOpenGLContextGroup> m_textureGroup;

    struct ListSet
    {
        QPointer<QOpenGLContextGroup> group;
        std::array<unsigned int, kSteps> lists{};
    };
    std::vector<ListSet> m_listSets;
};

// The decoded model files alive in the process, found by the file's
// resolved path, size and modification time: a file edited on disk is read
// afresh, an unchanged one is shared. The store holds its entries weakly, so
// it never keeps a model its resources have let go. GUI thread only.
class SDecodedModelStore
{
public:
    // The model of the file as it is on disk now, read (in the current GL
    // context, which gets its textures) unless a live one is unchanged.
    // `fresh` tells whether this call read it.
    static std::shared_ptr<S3dsDecodedModel> acquire(const QString &file, bool *fresh = nullptr);
    // Models alive now.
    static int liveCount();
    // Files read since the start of the process.
    static quint64 readCount();
    // Deletes what models that went while another share group was current
    // left in the current group. Every draw of a model runs it.
    static void collectGarbage();

private:
    friend class S3dsDecodedModel;
    static void forget(const S3dsDecodedModel *model);
    static void deleteLater(QOpenGLContextGroup *group, const std::vector<unsigned int> &lists,
                            const std::vector<unsigned int> &textures);
};
