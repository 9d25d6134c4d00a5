// A stream whose data is an engine string the caller owns and keeps alive.
// The stream holds no reference to the string. Callers usually make it a
// local object over one of their strings and add a reference of their own
// so that it is never released to zero.
#pragma once

#include <cstdint>

#include "xbase/IXStream.h"
#include "xbase/QorObject.h"

class XString;

class XStringStream : public QorObject<IXStream, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(XStringStream)
    QOR_BEGIN_INTERFACE_MAP(XStringStream)
        QOR_INTERFACE_ENTRY(IXStream)
        QOR_INTERFACE_ENTRY(IXSequentialStream)
    QOR_END_INTERFACE_MAP()

public:
    XStringStream() = default;
    explicit XStringStream(XString* pTarget) : m_pTargetString(pTarget) {}

    HRESULT Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead) override;
    // Replaces everything after the position: "ab" written at position 1 of
    // "xyz" leaves "xab".
    HRESULT Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten) override;
    // An unknown origin is reported and seeks to the current position.
    HRESULT Seek(uint32_t nOffset, uint32_t nOrigin, uint32_t* pnOldPosition) override;
    // Cuts the string to a smaller size; a larger size changes nothing.
    HRESULT SetSize(uint32_t nSize) override;
    HRESULT Stat(XStreamStats* pStats) override;


private:
    bool CheckTarget() const;

    XString* m_pTargetString = nullptr;
    uint32_t m_nPosition = 0;
};
