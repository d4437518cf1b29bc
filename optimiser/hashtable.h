#pragma once
// A hash table from text keys to owned value buffers, with nodes taken from blocks and
// chains kept in ascending byte order of the keys. The keys are not copied: each must stay
// alive while it is in the table (the usual way is to keep it inside its value buffer).

#include <cstdint>
#include <cstring>
#include <new>

template <class T>
class CrazyHashTable {
public:
    // An initial size below 8 is taken as 128; the bucket count is the power of two just
    // above it. With autoGrow the buckets double whenever the entries reach their number.
    explicit CrazyHashTable(uint32_t initialSize = 128, bool autoGrow = true) : autoGrow_(autoGrow)
    {
        if (initialSize < 8) initialSize = 128;
        buckets_ = 1;
        while (buckets_ <= initialSize) buckets_ <<= 1;
        mask_ = buckets_ - 1;
        blockSize_ = buckets_;
        heads_ = new Node*[buckets_]();
        AddBlock();
    }
    CrazyHashTable(const CrazyHashTable&) = delete;
    CrazyHashTable& operator=(const CrazyHashTable&) = delete;
    ~CrazyHashTable()
    {
        ClearAll();
        while (blocks_) {
            Block* prev = blocks_->prev;
            delete[] reinterpret_cast<char*>(blocks_);
            blocks_ = prev;
        }
        delete[] heads_;
    }

    T* FindKey(const char* key) const
    {
        for (Node* n = heads_[Hash(key) & mask_]; n; n = n->next) {
            const int c = std::strcmp(n->key, key);
            if (c == 0) return n->value;
            if (c > 0) break;
        }
        return nullptr;
    }

    // The value, or null when the key is there already (nothing changes then).
    T* InsertKey(const char* key, T* value)
    {
        if (!free_) AddBlock();
        if (autoGrow_ && count_ >= buckets_) Grow();
        Node** link = &heads_[Hash(key) & mask_];
        while (*link && std::strcmp((*link)->key, key) < 0) link = &(*link)->next;
        if (*link && std::strcmp((*link)->key, key) == 0) return nullptr;
        Node* n = free_;
        free_ = n->next;
        n->key = key;
        n->value = value;
        n->next = *link;
        *link = n;
        ++count_;
        return value;
    }

    // Frees every value and empties the table; its blocks and buckets stay.
    void ClearAll()
    {
        for (uint32_t b = 0; b < buckets_; ++b) {
            while (Node* n = heads_[b]) {
                heads_[b] = n->next;
                delete[] n->value;
                n->next = free_;
                free_ = n;
            }
        }
        count_ = 0;
    }

    uint32_t BucketCount() const { return buckets_; }
    uint32_t Count() const { return count_; }

private:
    struct Node {
        Node* next;
        T* value;
        const char* key;
    };
    struct Block {
        Block* prev;
    };

    static uint32_t Hash(const char* key)
    {
        uint32_t h = 0;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); *p; ++p) h = h * 47 + *p;
        return h;
    }

    void AddBlock()
    {
        char* raw = new char[sizeof(Block) + sizeof(Node) * blockSize_];
        Block* block = reinterpret_cast<Block*>(raw);
        block->prev = blocks_;
        blocks_ = block;
        Node* nodes = reinterpret_cast<Node*>(raw + sizeof(Block));
        for (uint32_t k = 0; k < blockSize_; ++k) {
            nodes[k].next = free_;
            free_ = &nodes[k];
        }
    }

    void Grow()
    {
        Node** grown = new (std::nothrow) Node*[size_t(buckets_) * 2]();
        if (!grown) {
            autoGrow_ = false;  // go on with the buckets there are
            return;
        }
        const uint32_t old = buckets_;
        mask_ = mask_ * 2 + 1;
        Node** tails[2];
        for (uint32_t i = 0; i < old; ++i) {
            // Nodes keep their order, so each new chain stays sorted.
            tails[0] = &grown[i];
            tails[1] = &grown[i + old];
            for (Node* n = heads_[i]; n;) {
                Node* next = n->next;
                const int side = (Hash(n->key) & mask_) == i ? 0 : 1;
                n->next = nullptr;
                *tails[side] = n;
                tails[side] = &n->next;
                n = next;
            }
        }
        delete[] heads_;
        heads_ = grown;
        buckets_ = old * 2;
    }

    Node** heads_ = nullptr;
    uint32_t mask_ = 0;
    uint32_t buckets_ = 0;
    Node* free_ = nullptr;
    Block* blocks_ = nullptr;
    uint32_t blockSize_ = 0;
    uint32_t count_ = 0;
    bool autoGrow_;
};
