#include "Visualizer/Scene/SDecodedModelStore.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3dsModelResource.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QDateTime>
#include <QFileInfo>
#include <QOpenGLContext>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {
QOpenGLContextGroup *currentShareGroup()
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? context->shareGroup() : nullptr;
}

struct StoreState
{
    std::map<S3dsDecodedModel::Key, std::weak_ptr<S3dsDecodedModel>> models;
    quint64 reads = 0;
    // GL names of models that went while their group was not current.
    struct Pending
    {
        QPointer<QOpenGLContextGroup> group;
        std::vector<unsigned int> lists;
        std::vector<unsigned int> textures;
    };
    std::vector<Pending> pending;
};

StoreState &storeState()
{
    // Never destroyed: a model may go after the exit handlers have run.
    static StoreState &state = *new StoreState;
    return state;
}

// What the error log holds so far; reading a file may add to it.
qsizetype errorLogSize()
{
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        return app->gui()->errorLogMessages().size();
    return 0;
}

QStringList errorLogSince(qsizetype before)
{
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        return app->gui()->errorLogMessages().mid(before);
    return {};
}
} // namespace

// ---- one decoded model ----------------------------------------------------------

S3dsDecodedModel::~S3dsDecodedModel()
{
    SDecodedModelStore::forget(this);
    QOpenGLContextGroup *current = currentShareGroup();
    std::vector<unsigned int> textures;
    for (STexture &texture : m_textures) {
        if (!texture.hasTexture())
            continue;
        if (current && current == m_textureGroup) {
            texture.release();
            continue;
        }
        // Deleting now would hit whatever the current group calls by that
        // name; a group already gone took its textures with it.
        if (m_textureGroup)
            textures.push_back(texture.textureName());
        texture.detach();
    }
    if (!textures.empty())
        SDecodedModelStore::deleteLater(m_textureGroup, {}, textures);
    for (ListSet &set : m_listSets) {
        if (set.group.isNull())
            continue;
        std::vector<unsigned int> lists;
        for (unsigned int list : set.lists) {
            if (list != 0)
                lists.push_back(list);
        }
        if (set.group == current) {
            for (unsigned int list : lists)
                glDeleteLists(list, 1);
        } else if (!lists.empty()) {
            SDecodedModelStore::deleteLater(set.group, lists, {});
        }
    }
}

const STexture &S3dsDecodedModel::texture(int slot) const
{
    static const STexture none;
    if (slot < 0 || slot >= kTextureSlots)
        return none;
    return m_textures[size_t(slot)];
}

void S3dsDecodedModel::load(const QString &file)
{
    const qsizetype logged = errorLogSize();
    m_textureGroup = currentShareGroup();
    if (!S3dsReader::read(file, m_model)) {
        m_messages = errorLogSince(logged);
        return;
    }
    for (int i = 0; i < m_model.materials.size(); ++i) {
        S3dsMaterial &material = m_model.materials[i];
        material.textureSlot = -1;
        // Only ten slots: the materials after the tenth draw untextured.
        if (material.textureFile.isEmpty() || i >= kTextureSlots)
            continue;
        const QString path = S3DSObjectResource::textureFilePath(file, material.textureFile);
        if (S3DSObjectResource::readsAsTga(material.textureFile))
            m_textures[size_t(i)].loadTga(path);
        else
            m_textures[size_t(i)].load(path);
        material.textureSlot = i;
    }
    // A texture that could not be read is reported for every model showing it.
    m_messages = errorLogSince(logged);
}

double S3dsDecodedModel::modelScale(const S3dsModel &model)
{
    return model.span > 0.0 && std::isfinite(model.span) ? kModelSpan / model.span : 1.0;
}

void S3dsDecodedModel::draw(int step)
{
    SDecodedModelStore::collectGarbage();
    if (const unsigned int compiled = list(step))
        glCallList(compiled);
    else
        sendTriangles(step);
}

// Thousands of devices share one model: replaying a compiled list costs far
// less than sending every vertex again.
unsigned int S3dsDecodedModel::list(int step)
{
    QOpenGLContextGroup *group = currentShareGroup();
    if (!group || step < 0 || step >= kSteps)
        return 0;
    m_listSets.erase(std::remove_if(m_listSets.begin(), m_listSets.end(),
                                    [](const ListSet &set) { return set.group.isNull(); }),
                     m_listSets.end());
    auto set = std::find_if(m_listSets.begin(), m_listSets.end(),
                            [group](const ListSet &candidate) { return candidate.group == group; });
    if (set == m_listSets.end()) {
        m_listSets.push_back(ListSet{group, {}});
        set = m_listSets.end() - 1;
    }
    unsigned int &compiled = set->lists[size_t(step)];
    if (compiled != 0)
        return compiled;
    // A list cannot be compiled while another is being compiled.
    GLint compiling = 0;
    glGetIntegerv(GL_LIST_INDEX, &compiling);
    if (compiling != 0)
        return 0;
    compiled = glGenLists(1);
    if (compiled == 0)
        return 0;
    glNewList(compiled, GL_COMPILE);
    sendTriangles(step);
    glEndList();
    return compiled;
}

int S3dsDecodedModel::compiledListCount() const
{
    QOpenGLContextGroup *group = currentShareGroup();
    int count = 0;
    for (const ListSet &set : m_listSets) {
        if (!group || set.group != group)
            continue;
        count += int(std::count_if(set.lists.begin(), set.lists.end(), [](unsigned int list) { return list != 0; }));
    }
    return count;
}

// The objects' triangles go out in as few primitives as their textures
// allow: a primitive stays open from one object to the next while the
// texture state stays the same (untextured vertices carry their own colour),
// so a compiled model replays as one draw rather than one per object.
void S3dsDecodedModel::sendTriangles(int step)
{
    const int objects = int(m_model.objects.size());
    // The open primitive: -1 none, -2 untextured, else the bound slot.
    int open = -1;
    const auto begin = [&open](int state) {
        if (open != -1)
            glEnd();
        glBegin(GL_TRIANGLES);
        open = state;
    };
    const auto bind = [this](int slot) { m_textures[size_t(slot)].bind(); };
    glPushMatrix();
    const double scale = modelScale(m_model);
    glScaled(scale, scale, scale);
    for (int o = 0; o < objects; o += std::max(step, 1)) {
        const S3dsObject &object = m_model.objects[o];
        const int slot = object.material >= 0 && object.material < m_model.materials.size()
                             ? m_model.materials[object.material].textureSlot
                             : -1;
        const bool objectTextured = object.textured && slot >= 0;
        if (objectTextured) {
            if (open != slot) {
                if (open != -1)
                    glEnd();
                open = -1;
                glEnable(GL_TEXTURE_2D);
                bind(slot);
                begin(slot);
            }
        } else if (open != -2) {
            if (open != -1)
                glEnd();
            open = -1;
            glDisable(GL_TEXTURE_2D);
            glColor3ub(255, 255, 255);
            begin(-2);
        } else {
            glColor3ub(255, 255, 255);
        }
        // Texture binds are not allowed inside a primitive: the triangles
        // are cut where a face needs another slot.
        for (const S3dsFace &face : object.faces) {
            const bool validMaterial = face.material >= 0 && face.material < m_model.materials.size();
            bool textured = false;
            if (object.textured) {
                const int faceSlot = validMaterial ? m_model.materials[face.material].textureSlot : -1;
                textured = faceSlot >= 0 && faceSlot < kTextureSlots;
                if (textured && faceSlot != open) {
                    glEnd();
                    open = -1;
                    glEnable(GL_TEXTURE_2D);
                    bind(faceSlot);
                    begin(faceSlot);
                } else if (!textured && open != -2) {
                    glEnd();
                    open = -1;
                    glDisable(GL_TEXTURE_2D);
                    begin(-2);
                }
                if (textured)
                    glColor3ub(255, 255, 255);
            }
            for (int index : face.index) {
                glNormal3fv(object.normals.constData() + index * 3);
                if (textured) {
                    if (index < object.texCoordCount())
                        glTexCoord2fv(object.texCoords.constData() + index * 2);
                    else
                        glTexCoord2f(0.0f, 0.0f);
                } else if (validMaterial) {
                    glColor3ubv(m_model.materials[face.material].color);
                } else {
                    glColor3ub(255, 255, 255);
                }
                glVertex3fv(object.vertices.constData() + index * 3);
            }
        }
    }
    if (open != -1)
        glEnd();
    glPopMatrix();
}

// ---- the store ------------------------------------------------------------------

std::shared_ptr<S3dsDecodedModel> SDecodedModelStore::acquire(const QString &file, bool *fresh)
{
    collectGarbage();
    // A new look at the file each time: an edit since the last read must
    // show. A missing file is still one key, so its failure is shared too.
    const QFileInfo info(file);
    const bool exists = info.exists();
    QString path = exists ? info.canonicalFilePath() : QString();
    if (path.isEmpty())
        path = info.absoluteFilePath();
    const qint64 size = exists ? info.size() : -1;
    const qint64 modified = exists ? info.lastModified().toMSecsSinceEpoch() : -1;
    // Texture names belong to the group that made them.
    QOpenGLContextGroup *group = currentShareGroup();
    const S3dsDecodedModel::Key key{path, size, modified, group};

    StoreState &state = storeState();
    const auto it = state.models.try_emplace(key).first;
    if (std::shared_ptr<S3dsDecodedModel> live = it->second.lock()) {
        // A group at the address of one that is gone is another group.
        if (live->m_textureGroup == group) {
            if (fresh)
                *fresh = false;
            return live;
        }
    }
    std::shared_ptr<S3dsDecodedModel> made(new S3dsDecodedModel);
    made->m_key = key;
    // Messages name the file as this first request spelled it.
    made->load(file);
    ++state.reads;
    it->second = made;
    if (fresh)
        *fresh = true;
    return made;
}

void SDecodedModelStore::forget(const S3dsDecodedModel *model)
{
    StoreState &state = storeState();
    const auto it = state.models.find(model->m_key);
    // Only an entry that nothing holds any more: a newer read of the same
    // file under the same key has replaced it.
    if (it != state.models.end() && it->second.expired())
        state.models.erase(it);
}

void SDecodedModelStore::deleteLater(QOpenGLContextGroup *group, const std::vector<unsigned int> &lists,
                                     const std::vector<unsigned int> &textures)
{
    StoreState &state = storeState();
    auto it = std::find_if(state.pending.begin(), state.pending.end(),
                           [group](const StoreState::Pending &p) { return p.group == group; });
    if (it == state.pending.end()) {
        state.pending.push_back(StoreState::Pending{group, {}, {}});
        it = state.pending.end() - 1;
    }
    it->lists.insert(it->lists.end(), lists.begin(), lists.end());
    it->textures.insert(it->textures.end(), textures.begin(), textures.end());
}

void SDecodedModelStore::collectGarbage()
{
    StoreState &state = storeState();
    if (state.pending.empty())
        return;
    QOpenGLContextGroup *current = currentShareGroup();
    state.pending.erase(std::remove_if(state.pending.begin(), state.pending.end(),
                                       [current](const StoreState::Pending &p) {
                                           // A group that is gone took its names with it.
                                           if (p.group.isNull())
                                               return true;
                                           if (p.group != current)
                                               return false;
                                           for (unsigned int list : p.lists)
                                               glDeleteLists(list, 1);
                                           if (!p.textures.empty())
                                               glDeleteTextures(GLsizei(p.textures.size()), p.textures.data());
                                           return true;
                                       }),
                        state.pending.end());
}

int SDecodedModelStore::liveCount()
{
    // An entry goes with its model, so every entry is alive.
    return int(storeState().models.size());
}

quint64 SDecodedModelStore::readCount()
{
    return storeState().reads;
}
