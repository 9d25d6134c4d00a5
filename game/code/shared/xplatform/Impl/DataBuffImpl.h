// The page stream over a transport window's two parts: whole pages are
// written straight into a send window's free space or read straight out of
// a receive window's used bytes, across the wrap of the ring. The stream
// never moves the window; its byte counter tells the caller how many bytes
// to commit. It knows exactly how many bytes its parts still hold, which
// bounds every count read from them.
#pragma once

#include <cstdint>

#include "xbase/XDebug.h"
#include "xplatform/Impl/DataSizeImpl.h"

namespace XPlatform
{
class DataBuffImpl final : public DataSizeImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_DataBuff;

    explicit DataBuffImpl(DataDictImpl* pDict) : DataSizeImpl(pDict) { m_bKnowsLeft = true; }

    bool IsKindOf(uint32_t uClassId) const override
    {
        return uClassId == kClassId_DataBuff || DataSizeImpl::IsKindOf(uClassId);
    }
    uint32_t GetClassId() const override { return kClassId_DataBuff; }

    // Stores the parts, puts the cursor at the start of part 1 and resets
    // the byte counter. A reversed part is reported ("Stop_1 >= Head_1",
    // "Stop_2 >= Head_2") and taken as empty.
    // (Inline: a stream is set to a window's parts for every page.)
    void SetParts(uint8_t* pHead1, uint8_t* pStop1, uint8_t* pHead2, uint8_t* pStop2)
    {
        if (!QOR_CHECK(pStop1 >= pHead1 && (pHead1 || !pStop1), "Stop_1 >= Head_1"))
            pHead1 = pStop1 = nullptr;
        if (!QOR_CHECK(pStop2 >= pHead2 && (pHead2 || !pStop2), "Stop_2 >= Head_2"))
            pHead2 = pStop2 = nullptr;
        m_pRun = m_pRunBase = pHead1;
        m_pRunStop = pStop1;
        m_pLater = pHead2;
        m_LaterBytes = static_cast<uint64_t>(pStop2 - pHead2);
        m_Total = 0;
    }

    using DataSizeImpl::Read;
    using DataSizeImpl::Write;
    // Copies n bytes at the cursor, continuing into part 2 when part 1 runs
    // out; false when they do not fit, and then nothing moves (the caller
    // commits nothing of a failed page).
    bool Write(const void* pBytes, uint32_t uCount) override;
    bool Read(void* pBytes, uint32_t uCount) override;
    bool GetReadLeft(uint32_t* puLeft) const override;

    // The cursor is the base's run, which ends at the current part's end;
    // part 2 is the base's later part until the cursor goes on into it.
};
} // namespace XPlatform
