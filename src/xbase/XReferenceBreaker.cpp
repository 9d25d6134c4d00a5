#include "xbase/XReferenceBreaker.h"

#include <cstdint>
#include <map>

#include "xbase/IXObjectInputStream.h"
#include "xbase/QorObjectHelpers.h"

namespace
{
QorReferenceBreaker s_pfnBreaker = nullptr;
QorReferenceVisitor s_pfnVisitor = nullptr;

// The sweep's view of the table: objects by address, the references each
// holds, and how many references to each come from outside the table.
struct ReachState
{
    std::map<const IXSerializable*, size_t> index;
    std::vector<std::vector<size_t>> edges;
    std::vector<int64_t> outside;
    std::vector<uint8_t> pinned;
    size_t nFrom = 0;
};

void CountReference(IXUnknown* pTarget, bool bShared, void* pContext)
{
    ReachState& state = *static_cast<ReachState*>(pContext);
    IXSerializable* pObject = nullptr;
    if (!pTarget || XFAILED(QorQueryInterface(pTarget, &pObject)) || !pObject)
        return;
    auto it = state.index.find(pObject);
    pObject->Release();
    if (it == state.index.end())
        return;
    state.edges[state.nFrom].push_back(it->second);
    // A shared holder's reference may belong to someone outside: the
    // object then stays whole.
    if (bShared)
        state.pinned[it->second] = 1;
    else
        --state.outside[it->second];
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
    ReachState state;
    std::vector<IXSerializable*> list;
    for (IXSerializable* pObject : objects)
        if (pObject && state.index.emplace(pObject, list.size()).second)
            list.push_back(pObject);
    const size_t n = list.size();
    state.edges.resize(n);
    state.pinned.assign(n, 0);
    state.outside.resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        // The count before this probe, less the table's own reference.
        const uint32_t nCount = list[i]->AddRef();
        list[i]->Release();
        state.outside[i] = static_cast<int64_t>(nCount) - 2;
    }
    for (size_t i = 0; i < n; ++i)
    {
        state.nFrom = i;
        s_pfnVisitor(list[i], &CountReference, &state);
    }
    std::vector<uint8_t> reached(n, 0);
    std::vector<size_t> pending;
    for (size_t i = 0; i < n; ++i)
    {
        if (list[i] == pRoot || state.outside[i] > 0 || state.pinned[i])
        {
            reached[i] = 1;
            pending.push_back(i);
        }
    }
    while (!pending.empty())
    {
        const size_t i = pending.back();
        pending.pop_back();
        for (size_t j : state.edges[i])
        {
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
