#pragma once
// Small owning containers and guards shared by every part of the program.

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

// Growable array of owned pointers. Appending to a full array makes room for 256
// pointers when it was empty and doubles it otherwise; clearing deletes every item.
template <class T>
class ivector {
public:
    ivector() = default;
    ivector(const ivector&) = delete;
    ivector& operator=(const ivector&) = delete;
    ~ivector() { clear(); }

    void push_back(T* item)
    {
        if (count_ == capacity_) {
            size_t room = capacity_ == 0 ? 256 : capacity_ * 2;
            T** grown = new T*[room];
            if (count_) std::memcpy(grown, items_, count_ * sizeof(T*));
            delete[] items_;
            items_ = grown;
            capacity_ = room;
        }
        items_[count_++] = item;
    }
    void clear()
    {
        for (size_t i = 0; i < count_; ++i) delete items_[i];
        delete[] items_;
        items_ = nullptr;
        count_ = capacity_ = 0;
    }
    size_t size() const { return count_; }
    size_t capacity() const { return capacity_; }
    bool empty() const { return count_ == 0; }
    T* operator[](size_t i) const { return items_[i]; }
    T** begin() const { return items_; }
    T** end() const { return items_ + count_; }

private:
    T** items_ = nullptr;
    size_t count_ = 0;
    size_t capacity_ = 0;
};

// Owning pointer freed at scope end.
template <class T>
class autoPtr {
public:
    explicit autoPtr(T* p = nullptr) : p_(p) {}
    autoPtr(const autoPtr&) = delete;
    autoPtr& operator=(const autoPtr&) = delete;
    ~autoPtr() { delete p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    T* get() const { return p_; }
    T* release() { T* p = p_; p_ = nullptr; return p; }
    void reset(T* p = nullptr) { if (p != p_) { delete p_; p_ = p; } }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_;
};

// Scope guard over a one-byte busy flag: set while the guarded operation runs,
// cleared on every way out. A caller that finds the flag set should do nothing.
class TNotReent {
public:
    explicit TNotReent(bool& flag) : flag_(flag), entered_(!flag) { if (entered_) flag_ = true; }
    TNotReent(const TNotReent&) = delete;
    TNotReent& operator=(const TNotReent&) = delete;
    ~TNotReent() { if (entered_) flag_ = false; }
    // False when the flag was already set, i.e. the operation is running further up the stack.
    bool entered() const { return entered_; }

private:
    bool& flag_;
    bool entered_;
};
