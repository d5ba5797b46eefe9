#pragma once

#include <QList>
#include <QtGlobal>

#include <algorithm>
#include <iterator>
#include <vector>

class S3DObject;

// The drawing order of a scene's objects. Views age transient objects and
// take them out one at a time while they walk the list, so removing (and
// inserting) by index must not shift the whole tail each time: the list keeps
// a gap at the place of the last change, and a change costs the distance
// from the previous one (appending while the gap sits at the end is O(1)).
class S3DSceneObjectList
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = S3DObject *;
        using difference_type = qsizetype;
        using pointer = S3DObject *const *;
        using reference = S3DObject *;

        const_iterator() = default;
        const_iterator(const S3DSceneObjectList *list, qsizetype index)
            : m_list(list),
              m_index(index)
        {
        }
        S3DObject *operator*() const { return m_list->at(m_index); }
        const_iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++m_index;
            return was;
        }
        bool operator==(const const_iterator &other) const { return m_index == other.m_index; }
        bool operator!=(const const_iterator &other) const { return m_index != other.m_index; }

    private:
        const S3DSceneObjectList *m_list = nullptr;
        qsizetype m_index = 0;
    };

    qsizetype size() const { return qsizetype(m_data.size()) - gap(); }
    bool isEmpty() const { return size() == 0; }
    S3DObject *at(qsizetype index) const { return m_data[slot(index)]; }

    void insert(qsizetype index, S3DObject *object)
    {
        if (gap() == 0)
            grow();
        moveGapTo(index);
        m_data[size_t(m_gapBegin++)] = object;
    }
    void removeAt(qsizetype index)
    {
        moveGapTo(index);
        ++m_gapEnd;
    }
    // Takes out, in one pass that keeps the order, every object for which
    // doomed(object) holds; returns them in order.
    template<typename P>
    QList<S3DObject *> takeIf(P doomed)
    {
        QList<S3DObject *> taken;
        moveGapTo(size());
        qsizetype kept = 0;
        for (qsizetype i = 0; i < m_gapBegin; ++i) {
            if (doomed(m_data[size_t(i)]))
                taken.append(m_data[size_t(i)]);
            else
                m_data[size_t(kept++)] = m_data[size_t(i)];
        }
        m_gapBegin = kept;
        return taken;
    }
    qsizetype indexOf(const S3DObject *object) const
    {
        for (qsizetype i = 0, n = size(); i < n; ++i)
            if (at(i) == object)
                return i;
        return -1;
    }
    // The same answer for an object listed once, found first where objects
    // were appended last.
    qsizetype lastIndexOf(const S3DObject *object) const
    {
        for (qsizetype i = size(); i > 0;)
            if (at(--i) == object)
                return i;
        return -1;
    }
    // Room for this many objects without growing on the way.
    void reserve(qsizetype count)
    {
        if (count > qsizetype(m_data.size()))
            grow(count);
    }
    void clear()
    {
        m_data.clear();
        m_gapBegin = m_gapEnd = 0;
    }

    QList<S3DObject *> toList() const
    {
        QList<S3DObject *> out;
        out.reserve(size());
        for (qsizetype i = 0; i < m_gapBegin; ++i)
            out.append(m_data[size_t(i)]);
        for (qsizetype i = m_gapEnd, n = qsizetype(m_data.size()); i < n; ++i)
            out.append(m_data[size_t(i)]);
        return out;
    }

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

private:
    size_t slot(qsizetype index) const { return size_t(index < m_gapBegin ? index : index + gap()); }
    qsizetype gap() const { return m_gapEnd - m_gapBegin; }
    void moveGapTo(qsizetype index)
    {
        const auto data = m_data.begin();
        if (index < m_gapBegin) {
            // [index, gapBegin) moves up behind the gap.
            std::move_backward(data + index, data + m_gapBegin, data + m_gapEnd);
            m_gapEnd -= m_gapBegin - index;
            m_gapBegin = index;
        } else if (index > m_gapBegin) {
            // The elements after the gap up to the index move down in front of it.
            const qsizetype count = index - m_gapBegin;
            std::move(data + m_gapEnd, data + m_gapEnd + count, data + m_gapBegin);
            m_gapBegin += count;
            m_gapEnd += count;
        }
    }
    void grow(qsizetype atLeast = 0)
    {
        const qsizetype count = size();
        const qsizetype capacity = std::max({qsizetype(16), count * 2, atLeast});
        std::vector<S3DObject *> data(size_t(capacity), nullptr);
        std::copy(m_data.begin(), m_data.begin() + m_gapBegin, data.begin());
        const qsizetype tail = qsizetype(m_data.size()) - m_gapEnd;
        std::copy(m_data.begin() + m_gapEnd, m_data.end(), data.end() - tail);
        m_data.swap(data);
        m_gapEnd = capacity - tail;
    }

    // [m_gapBegin, m_gapEnd) of m_data holds no object.
    std::vector<S3DObject *> m_data;
    qsizetype m_gapBegin = 0;
    qsizetype m_gapEnd = 0;
};
