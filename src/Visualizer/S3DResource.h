#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

struct SVector3;

// Heavy drawable data that several scene objects share (a model, a terrain
// mesh, a texture set). The resource cache owns every resource and counts
// its users; a user is the pair (scene id, object serial).
class S3DResource : public QObject
{
    Q_OBJECT
public:
    // The requester becomes the first user; the kind is stored by the
    // subclass constructor.
    S3DResource(int userScene, int userIndex, const QString &text);
    ~S3DResource() override;

    virtual void draw(int mode, double value) = 0;
    // Takes the text as the new key and reloads from it.
    virtual void setAttribute(const QString &text) = 0;

    // Answers a key of a model query ("Dir_Vec", "Model_Dimension"); empty
    // when the resource has nothing to say.
    virtual QString answerQuery(const QString &key) const;
    // The ground under a point, for terrain resources; false elsewhere.
    virtual bool groundPoint(const SVector3 &point, SVector3 &ground, SVector3 &normal) const;

    int kind() const { return m_kind; }
    QString text() const { return m_text; }
    bool isValid() const { return m_valid; }
    int userCount() const { return m_userCount; }
    const QList<QPair<int, int>> &users() const { return m_users; }
    bool hasUser(int userScene, int userIndex) const;

    // Used by the cache only.
    void addUser(int userScene, int userIndex);
    // Removes the first listed pair equal to the user; a user that is not
    // listed changes nothing, so a resource still drawn is never freed by
    // a stray release. Returns whether a user was removed.
    bool removeUser(int userScene, int userIndex);
    // The user as "<scene> <index>"; malformed text removes nothing.
    bool removeUser(const QString &userText);

protected:
    void setKind(int kind) { m_kind = kind; }
    void setText(const QString &text) { m_text = text; }
    void setValid(bool valid) { m_valid = valid; }

private:
    int m_userCount = 0;
    QList<QPair<int, int>> m_users;
    int m_kind = -1;
    QString m_text;
    bool m_valid = true;
};
