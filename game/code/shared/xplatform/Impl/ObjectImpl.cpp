/*
 * Supplies the default object behaviour, the reports for reference-count errors, and linear search
 * and removal in code lists.
 */
#include "xplatform/Impl/ObjectImpl.h"

#include "xbase/XDebug.h"

namespace XPlatform
{
void ObjectImpl::ReportLiveDestroy()
{
    QOR_CHECK(false, "m_RefCount == 0");
}

bool ObjectImpl::Write(StreamImpl*)
{
    return true;
}
bool ObjectImpl::Read(StreamImpl*)
{
    return true;
}
// The object must come from new and must not be touched after this call.
void ObjectImpl::Destroy()
{
    delete this;
}

void ObjectImpl::ReportCount()
{
    QOR_CHECK(false, "m_RefCount > 0");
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
            // Only the first match goes: removing 7 from 7, 5, 7 leaves one 7 behind.
            list.RemoveAt(i);
            return true;
        }
    }
    return false;
}
} // namespace XPlatform
