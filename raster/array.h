#pragma once
// The makers' value arrays: `array` grows by a fixed number of records at a time and
// checks every index; `sarray` keeps its records sorted by key and finds or inserts.

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

// An index at or past the record count.
class arrayException : public std::out_of_range {
public:
    arrayException(size_t count, size_t index)
        : std::out_of_range("array index " + std::to_string(index) + " out of range (count " +
                            std::to_string(count) + ")"),
          Count(count), Index(index)
    {
    }
    size_t Count;
    size_t Index;
};

template <class T>
class array {
public:
    explicit array(size_t growBy = 4096) : growBy_(growBy ? growBy : 1) {}

    size_t count() const { return items_.size(); }
    size_t capacity() const { return items_.capacity(); }
    bool empty() const { return items_.empty(); }

    T& operator[](size_t i) { check(i); return items_[i]; }
    const T& operator[](size_t i) const { check(i); return items_[i]; }

    void add(const T& item) { insert(items_.size(), item); }
    // Inserts before position i (i == count appends).
    void insert(size_t i, const T& item)
    {
        if (i > items_.size()) throw arrayException(items_.size(), i);
        if (items_.size() == items_.capacity()) items_.reserve(items_.capacity() + growBy_);
        items_.insert(items_.begin() + std::ptrdiff_t(i), item);
    }
    void remove(size_t i) { check(i); items_.erase(items_.begin() + std::ptrdiff_t(i)); }
    void clear() { items_.clear(); }

    T* begin() { return items_.data(); }
    T* end() { return items_.data() + items_.size(); }
    const T* begin() const { return items_.data(); }
    const T* end() const { return items_.data() + items_.size(); }

private:
    void check(size_t i) const
    {
        if (i >= items_.size()) throw arrayException(items_.size(), i);
    }

    std::vector<T> items_;
    size_t growBy_;
};

// Records sorted by T::SortKey() in ascending order.
template <class T>
class sarray : public array<T> {
public:
    using array<T>::array;

    // Index of the record whose key equals probe's; probe itself is inserted at its sorted
    // place when there is none.
    size_t findOrInsert(const T& probe)
    {
        const auto key = probe.SortKey();
        T* first = this->begin();
        T* at = std::lower_bound(first, this->end(), key,
                                       [](const T& item, const decltype(key)& k) { return item.SortKey() < k; });
        size_t i = size_t(at - first);
        if (i == this->count() || (*this)[i].SortKey() != key) this->insert(i, probe);
        return i;
    }

    // Index of the record with this key, or -1.
    std::ptrdiff_t find(decltype(std::declval<const T&>().SortKey()) key) const
    {
        const T* first = this->begin();
        const T* at = std::lower_bound(first, this->end(), key,
                                       [](const T& item, const decltype(key)& k) { return item.SortKey() < k; });
        if (at == this->end() || at->SortKey() != key) return -1;
        return at - first;
    }

private:
    // Records stay sorted only through findOrInsert.
    using array<T>::add;
    using array<T>::insert;
};
