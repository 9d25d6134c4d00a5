/*
 * Moves static records between two homes: a pending list threaded through m_pNext, and one vector
 * per kind. Linking pushes onto the list, distribution drains it into the vectors and runs
 * callbacks, and freeing pushes the records back for another start. The records themselves are
 * never copied.
 */
#include "xbase/XStartupRecord.h"

#include "xbase/XDebug.h"
#include "xbase/XUnit.h"

namespace
{
// Constant-initialised: linking works from any static initialiser.
XStartupRecord* s_pFirstRecord = nullptr;

struct Vectors
{
    std::vector<XStartupRecord*> byKind[kStartupRecordKinds];
};

Vectors& State()
{
    // Made on first use and never deleted, so it can be used during static construction and
    // destruction alike.
    static Vectors* s_pVectors = new Vectors;
    return *s_pVectors;
}

bool IsDistributed(const XStartupRecord* pRecord)
{
    if (pRecord->uKind >= kStartupRecordKinds)
        return false;
    for (const XStartupRecord* p : State().byKind[pRecord->uKind])
        if (p == pRecord)
            return true;
    return false;
}
} // namespace

void QorLinkStartupRecord(XStartupRecord* pRecord)
{
    if (!pRecord)
        return;
    // Linking a listed record again would overwrite its m_pNext and turn the list into a loop.
    for (XStartupRecord* p = s_pFirstRecord; p; p = p->m_pNext)
        if (p == pRecord)
            return;
    if (IsDistributed(pRecord))
        return;
    pRecord->m_pNext = s_pFirstRecord;
    s_pFirstRecord = pRecord;
}

void QorDistributeStartupRecords()
{
    while (XStartupRecord* pRecord = s_pFirstRecord)
    {
        // Unlinked before the callback runs, so a callback may link more records; the loop finds
        // them at the new head.
        s_pFirstRecord = pRecord->m_pNext;
        pRecord->m_pNext = nullptr;
        if (pRecord->uKind >= kStartupRecordKinds)
        {
            QorAssertFailed(__FILE__, __LINE__, "pRecord->uKind < kStartupRecordKinds");
            continue;
        }
        State().byKind[pRecord->uKind].push_back(pRecord);
        if (pRecord->pfnCallback)
            pRecord->pfnCallback(pRecord);
    }
}

const std::vector<XStartupRecord*>& QorGetStartupRecords(uint32_t uKind)
{
    QorDistributeStartupRecords();
    static const std::vector<XStartupRecord*> s_None;
    return uKind < kStartupRecordKinds ? State().byKind[uKind] : s_None;
}

void QorFreeStartupRecords()
{
    // The records are static: they go back to the start-up list, so that an
    // engine started again in the same process distributes them again.
    for (std::vector<XStartupRecord*>& v : State().byKind)
    {
        std::vector<XStartupRecord*> records;
        records.swap(v);
        // Walked backwards because each insertion goes to the head: A, B in the vector is again A,
        // B in the list.
        for (size_t i = records.size(); i-- > 0;)
        {
            records[i]->m_pNext = s_pFirstRecord;
            s_pFirstRecord = records[i];
        }
    }
}
