#include "xbase/XReferenceBreaker.h"

#include <cstdint>

#include "xbase/IXObjectInputStream.h"
#include "xbase/QorObjectHelpers.h"

namespace
{
QorReferenceBreaker s_pfnBreaker = nullptr;
QorReferenceVisitor s_pfnVisitor = nullptr;

// The table's objects by address, in an open-addressed hash set: a load
// leaves tens of thousands of objects and the sweep looks one up for every
// reference each of them holds. Only membership is asked, never an order,
// so the sweep does the same whatever the addresses.
class AddressIndex
{
public:
    explicit AddressIndex(size_t nObjects)
    {
        size_t nCapacity = 16;
        while (nCapacity < nObjects * 2)
            nCapacity *= 2;
        m_Keys.assign(nCapacity, nullptr);
        m_Values.resize(nCapacity);
        m_uShift = 64;
        for (size_t c = nCapacity; c > 1; c >>= 1)
            --m_uShift;
    }

    // False when the key is there already.
    bool Insert(const void* pKey, uint32_t uValue)
    {
        for (size_t i = Slot(pKey);; i = (i + 1) & (m_Keys.size() - 1))
        {
            if (m_Keys[i] == pKey)
                return false;
            if (!m_Keys[i])
            {
                m_Keys[i] = pKey;
                m_Values[i] = uValue;
                return true;
            }
        }
    }

    // The value stored for the key, or -1.
    int64_t Find(const void* pKey) const
    {
        for (size_t i = Slot(pKey);; i = (i + 1) & (m_Keys.size() - 1))
        {
            if (m_Keys[i] == pKey)
                return m_Values[i];
            if (!m_Keys[i])
                return -1;
        }
    }

private:
    size_t Slot(const void* pKey) const
    {
        // Fibonacci hashing of the address; the top bits index the table.
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(pKey) * 0x9E3779B97F4A7C15ull) >> m_uShift);
    }

    std::vector<const void*> m_Keys;
    std::vector<uint32_t> m_Values;
    unsigned m_uShift = 60;
};

// The sweep's view of the table: objects by address, the references each
// holds (one flat list, in the order the objects are visited), and how many
// references to each come from outside the table.
struct ReachState
{
    explicit ReachState(size_t nObjects) : index(nObjects) {}
    AddressIndex index;
    std::vector<uint32_t> edgeStart;
    std::vector<uint32_t> edgeTo;
    std::vector<int64_t> outside;
    std::vector<uint8_t> pinned;
};

void CountReference(IXUnknown* pTarget, bool bShared, void* pContext)
{
    ReachState& state = *static_cast<ReachState*>(pContext);
    if (!pTarget)
        return;
    // Most references point at the very interface the table holds; only
    // the others need asking which object they are.
    int64_t nIndex = state.index.Find(pTarget);
    if (nIndex < 0)
    {
        IXSerializable* pObject = nullptr;
        if (XFAILED(QorQueryInterface(pTarget, &pObject)) || !pObject)
            return;
        nIndex = state.index.Find(static_cast<IXUnknown*>(pObject));
        pObject->Release();
        if (nIndex < 0)
            return;
    }
    state.edgeTo.push_back(static_cast<uint32_t>(nIndex));
    // A shared holder's reference may belong to someone outside: the
    // object then stays whole.
    if (bShared)
        state.pinned[nIndex] = 1;
    else
        --state.outside[nIndex];
}
} // namespace

void QorSetReferenceBreaker(QorReferenceBreaker pfnBreaker)
{
    s_pfnBreaker = pfnBreaker;
}

QorReferenceBreaker QorGetReferenceBreaker()
{
    return s_pfnBreaker;
}

void QorSetReferenceVisitor(QorReferenceVisitor pfnVisitor)
{
    s_pfnVisitor = pfnVisitor;
}

QorReferenceVisitor QorGetReferenceVisitor()
{
    return s_pfnVisitor;
}

void QorBreakUnreachable(const std::vector<IXSerializable*>& objects, IXSerializable* pRoot)
{
    if (!s_pfnVisitor || !s_pfnBreaker)
        return;
    ReachState state(objects.size());
    std::vector<IXSerializable*> list;
    list.reserve(objects.size());
    for (IXSerializable* pObject : objects)
        if (pObject && state.index.Insert(static_cast<IXUnknown*>(pObject), static_cast<uint32_t>(list.size())))
            list.push_back(pObject);
    const size_t n = list.size();
    state.pinned.assign(n, 0);
    state.outside.resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        // The count before this probe, less the table's own reference.
        const uint32_t nCount = list[i]->AddRef();
        list[i]->Release();
        state.outside[i] = static_cast<int64_t>(nCount) - 2;
    }
    state.edgeStart.resize(n + 1);
    state.edgeTo.reserve(n * 2);
    for (size_t i = 0; i < n; ++i)
    {
        state.edgeStart[i] = static_cast<uint32_t>(state.edgeTo.size());
        s_pfnVisitor(list[i], &CountReference, &state);
    }
    state.edgeStart[n] = static_cast<uint32_t>(state.edgeTo.size());
    std::vector<uint8_t> reached(n, 0);
    std::vector<uint32_t> pending;
    for (size_t i = 0; i < n; ++i)
    {
        if (list[i] == pRoot || state.outside[i] > 0 || state.pinned[i])
        {
            reached[i] = 1;
            pending.push_back(static_cast<uint32_t>(i));
        }
    }
    while (!pending.empty())
    {
        const uint32_t i = pending.back();
        pending.pop_back();
        for (uint32_t e = state.edgeStart[i]; e < state.edgeStart[i + 1]; ++e)
        {
            const uint32_t j = state.edgeTo[e];
            if (!reached[j])
            {
                reached[j] = 1;
                pending.push_back(j);
            }
        }
    }
    for (size_t i = 0; i < n; ++i)
        if (!reached[i])
            s_pfnBreaker(list[i]);
}
