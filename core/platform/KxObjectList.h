#pragma once
// An ordered list that owns its items: deleting, replacing or clearing an item
// frees it, and freeing the list frees them all. Readers get plain pointers that
// stay valid until the item is removed from the list.
#include "core/platform/KxError.h"

#include <QString>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace kx {

template <typename T>
class TObjectList
{
    using Storage = std::vector<std::unique_ptr<T>>;

public:
    // Iterates the items as plain pointers: `for (TChar *c : list)`.
    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T *;
        using difference_type = std::ptrdiff_t;
        using pointer = T *const *;
        using reference = T *;

        const_iterator() = default;
        explicit const_iterator(typename Storage::const_iterator it) : m_it(it) {}
        T *operator*() const { return m_it->get(); }
        const_iterator &operator++()
        {
            ++m_it;
            return *this;
        }
        const_iterator operator++(int)
        {
            auto old = *this;
            ++m_it;
            return old;
        }
        difference_type operator-(const const_iterator &other) const { return m_it - other.m_it; }
        bool operator==(const const_iterator &other) const = default;

    private:
        typename Storage::const_iterator m_it;
    };

    TObjectList() = default;
    TObjectList(const TObjectList &) = delete;
    TObjectList &operator=(const TObjectList &) = delete;

    int Count() const { return static_cast<int>(m_items.size()); }
    const_iterator begin() const { return const_iterator(m_items.cbegin()); }
    const_iterator end() const { return const_iterator(m_items.cend()); }

    // Appends the item and returns its index.
    int Add(std::unique_ptr<T> item)
    {
        m_items.push_back(std::move(item));
        return Count() - 1;
    }

    // Inserts before `index` (0..Count); another index is a programming error.
    void Insert(int index, std::unique_ptr<T> item)
    {
        if (index < 0 || index > Count())
            throw EKXError(QStringLiteral("List index out of bounds (%1)").arg(index));
        m_items.insert(m_items.begin() + index, std::move(item));
    }

    // The item at `index`, nullptr outside the list.
    T *GetItem(int index) const { return InRange(index) ? m_items[index].get() : nullptr; }

    // Replaces and frees the item at `index`. Outside the list nothing changes and
    // the offered item is handed back, so the caller still owns it.
    [[nodiscard]] std::unique_ptr<T> SetItem(int index, std::unique_ptr<T> item)
    {
        if (!InRange(index))
            return item;
        m_items[index] = std::move(item);
        return nullptr;
    }

    // Frees and removes the item at `index`; nothing outside the list.
    void Delete(int index)
    {
        if (InRange(index))
            m_items.erase(m_items.begin() + index);
    }

    void Clear() { m_items.clear(); }

private:
    bool InRange(int index) const { return index >= 0 && index < Count(); }

    Storage m_items;
};

} // namespace kx
