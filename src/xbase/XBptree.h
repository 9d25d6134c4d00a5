// The in-memory ordered map: a B+ tree of unique keys with one value each.
//
// Nodes have 2N+1 slots and hold N to 2N entries between operations (the
// root 1 to 2N). Three choices shape it:
//   - an inner node keeps, for each child, the greatest key of that child's
//     subtree (not separators between children);
//   - every node is linked to the previous and next node of its own level,
//     across parent boundaries, and an underfull node is repaired only with
//     these two neighbours: it borrows one entry from the fuller one or
//     dissolves itself into both;
//   - every node keeps the entry count of its subtree, so positional queries
//     cost one walk down.
// Nodes are counted objects held by QorPtr (a plain count: a tree belongs to
// one thread at a time). Keys need < and ==; keys and values are default
// constructed, copied, assigned and destroyed as values. Slots that an entry
// leaves are reset at once, so counted values are released promptly.
//
// Results are small codes (0 success), never exceptions.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "xbase/QorPtr.h"
#include "xbase/XDebug.h"

template <class K, class V, unsigned N> class XBptree
{
    static_assert(N >= 2, "a node must hold at least two entries");

public:
    enum : int32_t
    {
        kResult_Success = 0,
        kResult_OutOfMemory = 1,
        kResult_KeyNotFound = 2,
        kResult_KeyExists = 3,
        kResult_IndexOutOfRange = 4,
    };
    static constexpr uint32_t kSlots = 2 * N + 1;

    class Node;
    class Leaf;
    class Core;
    typedef QorPtr<Node> NodeRef;

    class Node
    {
    public:
        Node() : m_refs(0), m_count(0), m_total(0), m_keys() {}
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;
        virtual ~Node() {}
        virtual bool IsLeaf() const = 0;
        virtual int32_t Insert(const K& key, const V& value) = 0;
        virtual int32_t Split(NodeRef& sibling) = 0;
        virtual int32_t Remove(const K& key, V* pValue) = 0;
        virtual void Rebalance() = 0;

        void AddRef() { ++m_refs; }
        void Release()
        {
            if (--m_refs == 0)
                delete this;
        }

        // The first slot whose key is not less than the key sought.
        uint32_t Seek(const K& key) const
        {
            uint32_t i = 0;
            while (i < m_count && m_keys[i] < key)
                ++i;
            return i;
        }
        const K& GreatestKey() const { return m_keys[m_count - 1]; }

        uint32_t m_refs;
        uint32_t m_count;
        uint32_t m_total;
        K m_keys[kSlots];
    };

    class Leaf : public Node
    {
    public:
        Leaf() : m_values(), m_next(nullptr), m_prev(nullptr) {}
        ~Leaf() override { Unlink(this); }
        bool IsLeaf() const override { return true; }

        int32_t Insert(const K& key, const V& value) override
        {
            QOR_ASSERT(((m_next == 0) && (m_prev == 0)) || (Node::m_count > 0));
            uint32_t i = this->Seek(key);
            if (i < this->m_count && this->m_keys[i] == key)
                return kResult_KeyExists;
            if (this->m_count >= kSlots)
                return kResult_OutOfMemory; // over-full after a failed split
            Ops<Leaf>::ShiftUp(this, i, 1);
            this->m_keys[i] = key;
            m_values[i] = value;
            ++this->m_count;
            ++this->m_total;
            return kResult_Success;
        }

        int32_t Split(NodeRef& sibling) override { return Ops<Leaf>::Split(this, sibling); }

        int32_t Remove(const K& key, V* pValue) override
        {
            QOR_ASSERT(Node::m_count > 0);
            uint32_t i = this->Seek(key);
            if (i >= this->m_count || !(this->m_keys[i] == key))
                return kResult_KeyNotFound;
            if (pValue)
                *pValue = m_values[i];
            this->m_keys[i] = K();
            m_values[i] = V();
            Ops<Leaf>::ShiftDown(this, i + 1, 1);
            --this->m_count;
            --this->m_total;
            return kResult_Success;
        }

        void Rebalance() override { Ops<Leaf>::Rebalance(this); }

        // Entry slots.
        uint32_t Weight(uint32_t) const { return 1; }
        static void MoveSlot(Leaf* pTo, uint32_t uTo, Leaf* pFrom, uint32_t uFrom)
        {
            pTo->m_keys[uTo] = std::move(pFrom->m_keys[uFrom]);
            pFrom->m_keys[uFrom] = K();
            pTo->m_values[uTo] = std::move(pFrom->m_values[uFrom]);
            pFrom->m_values[uFrom] = V();
        }

        V m_values[kSlots];
        Leaf* m_next;
        Leaf* m_prev;
    };

    class Core : public Node
    {
    public:
        Core() : m_children(), m_next(nullptr), m_prev(nullptr) {}
        ~Core() override { Unlink(this); } // the child slots go after this
        bool IsLeaf() const override { return false; }

        int32_t Insert(const K& key, const V& value) override
        {
            QOR_ASSERT(Node::m_count > 0);
            if (this->m_count == 0)
                return kResult_KeyNotFound;
            // A key greater than every key goes to the last child.
            uint32_t i = 0;
            while (i + 1 < this->m_count && this->m_keys[i] < key)
                ++i;
            if (m_children[i]->m_count >= kSlots)
            {
                // Left over-full by an earlier failed split: split it first.
                int32_t r = SplitChild(i);
                if (r != kResult_Success)
                    return r;
                if (this->m_keys[i] < key)
                    ++i;
            }
            // A split failure deep down comes back after the entry was
            // stored; the totals and keys must count it all the same.
            const uint32_t uBefore = m_children[i]->m_total;
            int32_t r = m_children[i]->Insert(key, value);
            if (m_children[i]->m_total == uBefore)
                return r; // nothing stored
            ++this->m_total;
            if (this->m_keys[i] < key)
                this->m_keys[i] = key;
            if (m_children[i]->m_count > 2 * N)
            {
                int32_t rSplit = SplitChild(i);
                if (r == kResult_Success)
                    r = rSplit;
            }
            return r;
        }

        int32_t Split(NodeRef& sibling) override { return Ops<Core>::Split(this, sibling); }

        int32_t Remove(const K& key, V* pValue) override
        {
            QOR_ASSERT(Node::m_count > 0);
            const uint32_t i = this->Seek(key);
            if (i >= this->m_count)
                return kResult_KeyNotFound;
            Node* pChild = m_children[i].Get();

            // Take out of the totals every subtree that the child's repair
            // may change: its neighbours, here or under the neighbouring
            // inner nodes, and the child itself.
            Node* pLeft = nullptr;
            Core* pLeftOwner = nullptr;
            if (i > 0)
            {
                pLeft = m_children[i - 1].Get();
                this->m_total -= pLeft->m_total;
            }
            else if (m_prev)
            {
                pLeftOwner = m_prev;
                pLeft = m_prev->m_children[m_prev->m_count - 1].Get();
                m_prev->m_total -= pLeft->m_total;
            }
            Node* pRight = nullptr;
            Core* pRightOwner = nullptr;
            if (i + 1 < this->m_count)
            {
                pRight = m_children[i + 1].Get();
                this->m_total -= pRight->m_total;
            }
            else if (m_next)
            {
                pRightOwner = m_next;
                pRight = m_next->m_children[0].Get();
                m_next->m_total -= pRight->m_total;
            }
            this->m_total -= pChild->m_total;

            const int32_t r = pChild->Remove(key, pValue);
            if (pChild->m_count < N)
                pChild->Rebalance();

            // Put the totals back as they are now and refresh the greatest
            // keys of the three subtrees.
            if (pLeftOwner)
            {
                pLeftOwner->m_total += pLeft->m_total;
                pLeftOwner->m_keys[pLeftOwner->m_count - 1] = pLeft->GreatestKey();
            }
            else if (pLeft)
            {
                this->m_total += pLeft->m_total;
                this->m_keys[i - 1] = pLeft->GreatestKey();
            }
            if (pRightOwner)
            {
                pRightOwner->m_total += pRight->m_total;
                pRightOwner->m_keys[0] = pRight->GreatestKey();
            }
            else if (pRight)
            {
                this->m_total += pRight->m_total;
                this->m_keys[i + 1] = pRight->GreatestKey();
            }
            this->m_total += pChild->m_total;
            if (pChild->m_count > 0)
                this->m_keys[i] = pChild->GreatestKey();
            else
            {
                // The child dissolved into its neighbours: drop its slot,
                // which deletes it and unlinks it from its level.
                this->m_keys[i] = K();
                m_children[i] = nullptr;
                Ops<Core>::ShiftDown(this, i + 1, 1);
                --this->m_count;
            }
            return r;
        }

        void Rebalance() override { Ops<Core>::Rebalance(this); }

        uint32_t Weight(uint32_t i) const { return m_children[i]->m_total; }
        static void MoveSlot(Core* pTo, uint32_t uTo, Core* pFrom, uint32_t uFrom)
        {
            pTo->m_keys[uTo] = std::move(pFrom->m_keys[uFrom]);
            pFrom->m_keys[uFrom] = K();
            pTo->m_children[uTo] = std::move(pFrom->m_children[uFrom]);
        }

        // Splits the over-full child i and puts the new sibling after it.
        int32_t SplitChild(uint32_t i)
        {
            NodeRef sibling;
            int32_t r = m_children[i]->Split(sibling);
            if (r != kResult_Success)
                return r;
            Ops<Core>::ShiftUp(this, i + 1, 1);
            this->m_keys[i] = m_children[i]->GreatestKey();
            this->m_keys[i + 1] = sibling->GreatestKey();
            m_children[i + 1] = std::move(sibling);
            ++this->m_count;
            return kResult_Success;
        }

        NodeRef m_children[kSlots];
        Core* m_next;
        Core* m_prev;
    };

    class Iterator
    {
    public:
        Iterator() : m_leaf(nullptr), m_index(0) {}
        bool IsEnd() const { return m_leaf == nullptr; }
        void Next()
        {
            QOR_ASSERT(m_leaf != 0);
            if (!m_leaf)
                return;
            if (++m_index >= m_leaf->m_count)
            {
                m_index = 0;
                m_leaf = m_leaf->m_next;
            }
        }
        V GetValue() const
        {
            QOR_ASSERT(m_leaf != 0);
            return m_leaf ? m_leaf->m_values[m_index] : V();
        }
        // The key at the iterator's position.
        K GetKey() const
        {
            QOR_ASSERT(m_leaf != 0);
            return m_leaf ? m_leaf->m_keys[m_index] : K();
        }

        Leaf* m_leaf;
        uint32_t m_index;
    };

    XBptree() {}
    XBptree(const XBptree&) = delete;
    XBptree& operator=(const XBptree&) = delete;
    virtual ~XBptree() {}

    int32_t Insert(K key, V value)
    {
        if (!m_root)
        {
            Leaf* pLeaf = new (std::nothrow) Leaf;
            if (!pLeaf)
                return kResult_OutOfMemory;
            m_root = pLeaf;
        }
        if (m_root->m_count >= kSlots)
        {
            int32_t r = SplitRoot(); // left over-full by an earlier failure
            if (r != kResult_Success)
                return r;
        }
        int32_t r = m_root->Insert(key, value);
        if (m_root->m_count > 2 * N)
        {
            int32_t rSplit = SplitRoot();
            if (r == kResult_Success)
                r = rSplit;
        }
        return r;
    }

    int32_t Search(const K& key, V* pValue) const
    {
        Leaf* pLeaf = nullptr;
        uint32_t i = 0;
        if (!Find(key, pLeaf, i))
            return kResult_KeyNotFound;
        if (pValue)
            *pValue = pLeaf->m_values[i];
        return kResult_Success;
    }

    int32_t Replace(const K& key, V value)
    {
        Leaf* pLeaf = nullptr;
        uint32_t i = 0;
        if (!Find(key, pLeaf, i))
            return kResult_KeyNotFound;
        pLeaf->m_values[i] = std::move(value);
        return kResult_Success;
    }

    int32_t Remove(const K& key, V* pValue)
    {
        if (!m_root)
            return kResult_KeyNotFound;
        int32_t r = m_root->Remove(key, pValue);
        if (r != kResult_Success)
            return r;
        if (m_root->IsLeaf())
        {
            if (m_root->m_count == 0)
                m_root = nullptr;
        }
        else if (m_root->m_count == 1)
        {
            NodeRef child = static_cast<Core*>(m_root.Get())->m_children[0];
            m_root = child; // the tree shrinks by one level
        }
        return kResult_Success;
    }

    int32_t GetKeyAt(uint32_t index, K& key) const
    {
        Leaf* pLeaf = nullptr;
        if (!Locate(index, pLeaf))
            return kResult_IndexOutOfRange;
        key = pLeaf->m_keys[index];
        return kResult_Success;
    }

    int32_t GetValueAt(uint32_t index, V* pValue) const
    {
        Leaf* pLeaf = nullptr;
        if (!Locate(index, pLeaf))
            return kResult_IndexOutOfRange;
        if (pValue)
            *pValue = pLeaf->m_values[index];
        return kResult_Success;
    }

    uint32_t GetCount() const { return m_root ? m_root->m_total : 0; }
    void Clear() { m_root = nullptr; }

    void Begin(Iterator& it) const
    {
        it.m_index = 0;
        it.m_leaf = nullptr;
        Node* p = m_root.Get();
        while (p && !p->IsLeaf())
            p = static_cast<Core*>(p)->m_children[0].Get();
        it.m_leaf = static_cast<Leaf*>(p);
    }

    // The root, for structural checks.
    const Node* GetRoot() const { return m_root.Get(); }

private:
    // Moves and repairs shared by both node kinds. NodeT supplies MoveSlot,
    // Weight, m_prev and m_next.
    template <class NodeT> struct Ops
    {
        // Moves slots from..count-1 up by `by` (the highest first).
        static void ShiftUp(NodeT* p, uint32_t uFrom, uint32_t uBy)
        {
            for (uint32_t j = p->m_count; j > uFrom; --j)
                NodeT::MoveSlot(p, j - 1 + uBy, p, j - 1);
        }
        // Moves slots from..count-1 down by `by`; each slot moved from is reset.
        static void ShiftDown(NodeT* p, uint32_t uFrom, uint32_t uBy)
        {
            for (uint32_t j = uFrom; j < p->m_count; ++j)
                NodeT::MoveSlot(p, j - uBy, p, j);
        }

        static int32_t Split(NodeT* p, NodeRef& sibling)
        {
            NodeT* pNew = new (std::nothrow) NodeT;
            if (!pNew)
                return kResult_OutOfMemory;
            NodeRef hold(pNew);
            uint32_t uMoved = 0;
            for (uint32_t j = N; j < p->m_count; ++j)
            {
                uMoved += p->Weight(j);
                NodeT::MoveSlot(pNew, j - N, p, j);
            }
            pNew->m_count = p->m_count - N;
            pNew->m_total = uMoved;
            p->m_count = N;
            p->m_total -= uMoved;
            pNew->m_next = p->m_next;
            if (p->m_next)
                p->m_next->m_prev = pNew;
            pNew->m_prev = p;
            p->m_next = pNew;
            sibling = std::move(hold);
            return kResult_Success;
        }

        static void Rebalance(NodeT* p)
        {
            NodeT* pPrev = p->m_prev;
            NodeT* pNext = p->m_next;
            if (!pPrev && !pNext)
                return;
            const uint32_t uPrev = pPrev ? pPrev->m_count : 0;
            const uint32_t uNext = pNext ? pNext->m_count : 0;
            if (uPrev > N && uPrev >= uNext)
            {
                // Borrow the left neighbour's last entry.
                ShiftUp(p, 0, 1);
                const uint32_t uLast = pPrev->m_count - 1;
                const uint32_t uWeight = pPrev->Weight(uLast);
                NodeT::MoveSlot(p, 0, pPrev, uLast);
                --pPrev->m_count;
                pPrev->m_total -= uWeight;
                ++p->m_count;
                p->m_total += uWeight;
            }
            else if (uNext > N)
            {
                // Borrow the right neighbour's first entry.
                const uint32_t uWeight = pNext->Weight(0);
                NodeT::MoveSlot(p, p->m_count, pNext, 0);
                ShiftDown(pNext, 1, 1);
                --pNext->m_count;
                pNext->m_total -= uWeight;
                ++p->m_count;
                p->m_total += uWeight;
            }
            else
            {
                // Dissolve: the first g entries go to the left, the rest to
                // the front of the right. Neither can overflow: each held at
                // most N.
                const uint32_t g = pPrev ? (pNext ? p->m_count / 2 : p->m_count) : 0;
                for (uint32_t j = 0; j < g; ++j)
                {
                    const uint32_t uWeight = p->Weight(j);
                    NodeT::MoveSlot(pPrev, pPrev->m_count, p, j);
                    ++pPrev->m_count;
                    pPrev->m_total += uWeight;
                }
                const uint32_t uRest = p->m_count - g;
                if (uRest)
                {
                    ShiftUp(pNext, 0, uRest);
                    for (uint32_t j = 0; j < uRest; ++j)
                    {
                        const uint32_t uWeight = p->Weight(g + j);
                        NodeT::MoveSlot(pNext, j, p, g + j);
                        pNext->m_total += uWeight;
                    }
                    pNext->m_count += uRest;
                }
                p->m_count = 0;
                p->m_total = 0;
            }
        }
    };

    template <class NodeT> static void Unlink(NodeT* p)
    {
        if (p->m_prev)
            p->m_prev->m_next = p->m_next;
        if (p->m_next)
            p->m_next->m_prev = p->m_prev;
        p->m_prev = p->m_next = nullptr;
    }

    int32_t SplitRoot()
    {
        // The new root is made first, so that a failure leaves the tree whole.
        Core* pCore = new (std::nothrow) Core;
        if (!pCore)
            return kResult_OutOfMemory;
        NodeRef newRoot(pCore);
        NodeRef sibling;
        int32_t r = m_root->Split(sibling);
        if (r != kResult_Success)
            return r;
        pCore->m_keys[0] = m_root->GreatestKey();
        pCore->m_keys[1] = sibling->GreatestKey();
        pCore->m_total = m_root->m_total + sibling->m_total;
        pCore->m_children[0] = m_root;
        pCore->m_children[1] = std::move(sibling);
        pCore->m_count = 2;
        m_root = std::move(newRoot);
        return kResult_Success;
    }

    bool Find(const K& key, Leaf*& pLeaf, uint32_t& uSlot) const
    {
        Node* p = m_root.Get();
        if (!p)
            return false;
        while (!p->IsLeaf())
        {
            uint32_t i = p->Seek(key);
            if (i >= p->m_count)
                return false;
            p = static_cast<Core*>(p)->m_children[i].Get();
        }
        uint32_t i = p->Seek(key);
        if (i >= p->m_count || !(p->m_keys[i] == key))
            return false;
        pLeaf = static_cast<Leaf*>(p);
        uSlot = i;
        return true;
    }

    // Walks down to the leaf holding position index; index becomes the slot.
    bool Locate(uint32_t& index, Leaf*& pLeaf) const
    {
        Node* p = m_root.Get();
        if (!p || index >= p->m_total)
            return false;
        while (!p->IsLeaf())
        {
            Core* pCore = static_cast<Core*>(p);
            uint32_t i = 0;
            while (i < pCore->m_count && index >= pCore->m_children[i]->m_total)
                index -= pCore->m_children[i++]->m_total;
            if (i >= pCore->m_count)
                return false;
            p = pCore->m_children[i].Get();
        }
        if (index >= p->m_count)
            return false;
        pLeaf = static_cast<Leaf*>(p);
        return true;
    }

    NodeRef m_root;
};
