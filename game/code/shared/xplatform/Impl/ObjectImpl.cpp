#include "xplatform/Impl/ObjectImpl.h"

#include "xbase/XDebug.h"

namespace XPlatform
{
ObjectImpl::~ObjectImpl() { QOR_CHECK(m_RefCount.load(std::memory_order_relaxed) == 0, "m_RefCount == 0"); }

bool ObjectImpl::Write(StreamImpl*) { return true; }
bool ObjectImpl::Read(StreamImpl*) { return true; }
void ObjectImpl::Destroy() { delete this; }

void ObjectImpl::AddRef()
{
    const uint32_t uCount = m_RefCount.fetch_add(1, std::memory_order_relaxed) + 1;
    QOR_CHECK(uCount > 0, "m_RefCount > 0");
}

void ObjectImpl::Release()
{
    // The decision to destroy comes from this release's own decrement: a
    // compare-exchange never takes the count below 0, and only the release
    // that took it from 1 sees 1 as the value it replaced.
    uint32_t uCount = m_RefCount.load(std::memory_order_relaxed);
    do
    {
        if (!QOR_CHECK(uCount > 0, "m_RefCount > 0"))
            return;
    } while (!m_RefCount.compare_exchange_weak(uCount, uCount - 1, std::memory_order_acq_rel,
                                               std::memory_order_relaxed));
    if (uCount == 1)
        Destroy();
}

bool ContainsCode(const CodeList& list, uint64_t uCode)
{
    for (uint64_t u : list)
        if (u == uCode)
            return true;
    return false;
}

bool RemoveCode(CodeList& list, uint64_t uCode)
{
    const CodeList& read = list; // reading never un-shares the block
    for (uint32_t i = 0; i < read.GetTailSize(); ++i)
    {
        if (read[i] == uCode)
        {
            list.RemoveAt(i);
            return true;
        }
    }
    return false;
}
} // namespace XPlatform
