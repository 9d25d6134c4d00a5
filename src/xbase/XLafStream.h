// The reader of a look-ahead file: the contents of files, one after another,
// in the order in which a run opens them, so that they are read from one
// sequential file instead of being opened one by one.
//
// Each record is an unsigned 32-bit little-endian value, the offset in the
// look-ahead file where the record's data ends (and the next record
// begins), followed by the data. The multi-root storage moves the stream to
// its next record for every read-only open and hands out this one object;
// the caller reads the record as if it were the file it asked for. The inner
// stream is never sought: records are consumed in file order.
#pragma once

#include <cstdint>

#include "xbase/IXStream.h"
#include "xbase/QorObject.h"

class XLafStream : public QorObject<IXStream, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(XLafStream)
    QOR_BEGIN_INTERFACE_MAP(XLafStream)
        QOR_INTERFACE_ENTRY(IXStream)
        QOR_INTERFACE_ENTRY(IXSequentialStream)
    QOR_END_INTERFACE_MAP()

public:
    // Holds a reference to the look-ahead file's stream.
    explicit XLafStream(IXStream* pInner);
    ~XLafStream() override;

    // Moves to the next record. The rest of a record that was not read to its
    // end is reported and skipped. A record header that cannot be read, or
    // whose end lies before its start, is reported and refused: E_FAIL, and
    // the stream serves nothing more.
    HRESULT NextRecord();

    // Reads at most to the record's end; 0 bytes there.
    HRESULT Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead) override;
    // Reported and refused (E_NOTIMPL).
    HRESULT Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten) override;
    // Never moves: reports the position (counted from the record's start)
    // and checks that the request names it; a request that would move is
    // reported. S_OK.
    HRESULT Seek(uint32_t nOffset, uint32_t nOrigin, uint32_t* pnOldPosition) override;
    HRESULT SetSize(uint32_t nSize) override;
    // The record's data size, no name.
    HRESULT Stat(XStreamStats* pStats) override;

private:
    IXStream* m_pInner;
    uint32_t m_nHead = 0; // where the current record's data ends
    uint32_t m_nTail = 0; // where it starts
    uint32_t m_nCurr = 0; // the next byte the caller gets
    bool m_bBroken = false;
};
