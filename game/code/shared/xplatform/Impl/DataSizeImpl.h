// The counting page stream, and the one place where the object byte form
// and the page byte form are written and read: the buffer stream inherits
// them unchanged, so measuring a page and writing it produce the same bytes.
//
// Object byte form: one class byte, 52 for an empty handle or 19 for a page;
// a page follows with its form's code (4 bytes) and the page byte form: the
// change counter (4 bytes), then each field in the form's order. Value
// fields are their 1, 2, 4 or 8 bytes; a text or buffer is a 32-bit count
// and the bytes; a vector a 32-bit count and each element as an object; a
// page field one object.
//
// Reading takes outside bytes, so every count is checked against the bytes
// the stream still holds before anything is allocated, and pages nest at
// most kMaxPageDepth deep. Only a stream that can tell what it holds reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/StreamImpl.h"

namespace XPlatform
{
class DataPageImpl;

// Levels of pages within pages (through page fields and vectors) that the
// byte form carries, the outermost page being level 1.
constexpr uint32_t kMaxPageDepth = 16;

class DataSizeImpl : public StreamImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_DataSize;

    // Read pages are rebuilt from the dictionary's forms.
    explicit DataSizeImpl(DataDictImpl* pDict);
    // Lets go of the forms it keeps.
    ~DataSizeImpl() override;

    bool IsKindOf(uint32_t uClassId) const override
    {
        return uClassId == kClassId_DataSize || StreamImpl::IsKindOf(uClassId);
    }
    uint32_t GetClassId() const override { return kClassId_DataSize; }

    using StreamImpl::Read;
    using StreamImpl::Write;
    // Counting: each adds the count to the total and touches no bytes.
    bool Write(const void* pBytes, uint32_t uCount) override;
    bool Read(void* pBytes, uint32_t uCount) override;
    bool WriteObject(const Handle<ObjectImpl>& object) override;
    // An empty handle on failure: no page is left behind.
    bool ReadObject(Handle<ObjectImpl>* pObject) override;

    uint32_t GetTotal() const { return m_Total + static_cast<uint32_t>(m_pRun - m_pRunBase); }
    void ResetTotal()
    {
        m_Total = 0;
        m_pRunBase = m_pRun;
    }
    const Handle<DataDictImpl>& GetDict() const { return m_Dict; }

    // The page byte form (the page's Write and Read come here).
    bool WritePage(DataPageImpl& page);
    bool ReadPage(DataPageImpl& page);

    // Copies n bytes; the short moves of single fields and field runs are
    // done inline with at most two overlapping loads and stores.
    static void CopyBytes(void* pTo, const void* pFrom, uint32_t n)
    {
        uint8_t* d = static_cast<uint8_t*>(pTo);
        const uint8_t* s = static_cast<const uint8_t*>(pFrom);
        // Field runs are mostly 1 to 16 bytes: those sizes are told apart
        // first.
        if (n <= 16)
        {
            if (n >= 8)
                Pair<8>(d, s, n);
            else if (n >= 4)
                Pair<4>(d, s, n);
            else if (n)
            {
                d[0] = s[0];
                d[n / 2] = s[n / 2];
                d[n - 1] = s[n - 1];
            }
        }
        else if (n <= 32)
            Pair<16>(d, s, n);
        else
            std::memcpy(d, s, n);
    }

protected:
    // Byte moves of the byte form: inline while they fit the run of bytes
    // the stream has in hand (a buffer stream's current part); the rest,
    // and every move of the counting stream, go through Write and Read.
    // The run's bytes count towards the total from m_pRunBase on.
    bool Put(const void* pBytes, uint32_t uCount)
    {
        if (uCount <= static_cast<size_t>(m_pRunStop - m_pRun))
        {
            CopyBytes(m_pRun, pBytes, uCount);
            m_pRun += uCount;
            return true;
        }
        return PutAcross(pBytes, uCount);
    }
    bool Take(void* pBytes, uint32_t uCount)
    {
        if (uCount <= static_cast<size_t>(m_pRunStop - m_pRun))
        {
            CopyBytes(pBytes, m_pRun, uCount);
            m_pRun += uCount;
            return true;
        }
        return TakeAcross(pBytes, uCount);
    }
    // The moves that leave the run in hand: across into the later part
    // when there is one, else through Write and Read.
    [[gnu::noinline]] bool PutAcross(const void* pBytes, uint32_t uCount);
    [[gnu::noinline]] bool TakeAcross(void* pBytes, uint32_t uCount);
    // Moves n bytes, more than the run in hand holds, between the caller's
    // buffer and the run and the later part (exactly one of pOut, for a
    // read, and pIn, for a write, is the caller's); the cursor goes on in
    // the later part. False when they do not fit, and then nothing moves.
    bool MoveAcross(uint8_t* pOut, const uint8_t* pIn, uint32_t uCount);
    // The bytes a reader may still take, when the stream knows them (see
    // m_bKnowsLeft).
    bool ReadLeft(uint32_t* puLeft) const
    {
        const uint64_t uLeft = static_cast<uint64_t>(m_pRunStop - m_pRun) + m_LaterBytes;
        *puLeft = uLeft > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(uLeft);
        return m_bKnowsLeft;
    }
    // Little-endian, the machine's order (asserted where the byte form is
    // written).
    bool PutUint32(uint32_t uValue) { return Put(&uValue, 4); }
    bool TakeUint32(uint32_t* puValue)
    {
        uint32_t uValue = 0;
        if (!Take(&uValue, 4))
            return false;
        *puValue = uValue;
        return true;
    }

    // Bytes moved before the run in hand (all of them for the counting
    // stream).
    uint32_t m_Total = 0;
    // The run in hand: the cursor, the end of the bytes it may move without
    // crossing a part, and where its bytes began to count (all null for the
    // counting stream, which has no run).
    uint8_t* m_pRun = nullptr;
    uint8_t* m_pRunStop = nullptr;
    uint8_t* m_pRunBase = nullptr;
    // Bytes held beyond the run in hand (a buffer stream's later part), and
    // whether the stream can tell what it holds at all: only such a stream
    // reads.
    uint64_t m_LaterBytes = 0;
    // Where the later part starts (null when there is none, or once the
    // cursor went on into it).
    uint8_t* m_pLater = nullptr;
    bool m_bKnowsLeft = false;

private:
    template <uint32_t N>
    static void Pair(uint8_t* d, const uint8_t* s, uint32_t n)
    {
        uint8_t aHead[N], aTail[N];
        std::memcpy(aHead, s, N);
        std::memcpy(aTail, s + n - N, N);
        std::memcpy(d, aHead, N);
        std::memcpy(d + n - N, aTail, N);
    }

    // A new page of the dictionary's form of that code, or null; the caller
    // takes its first reference.
    DataPageImpl* NewPage(uint32_t uCode);
    // The dictionary's form of that code, kept by the stream until its next
    // look-up; null when there is none.
    DataFormImpl* FormOf(uint32_t uCode);
    [[gnu::noinline]] DataFormImpl* FindNewForm(uint32_t uCode);
    // The fields of a page after its change counter.
    bool WriteFields(DataPageImpl& page);
    bool ReadFields(DataPageImpl& page);
    void ReadValueRuns(DataPageImpl& page, const uint8_t* pBytes);
    // The form of value fields only of the page at the cursor, with its
    // code and the bytes each page of it takes; null when the next element
    // is no such page.
    DataFormImpl* RunForm(uint32_t* puCode, uint32_t* puBytes);
    // A page of that code and byte count starts at p, all of it in the run
    // in hand.
    static bool AtRunPage(const uint8_t* p, const uint8_t* pStop, uint32_t uCode, uint32_t uBytes);
    // The fields of a page whose object the handle holds (which it drops
    // when they fail): the rarer pages, kept out of ReadObject's way.
    [[gnu::noinline]] bool ReadPageFields(DataPageImpl& page, Handle<ObjectImpl>* pObject);
    // The object byte form of a page (class byte, form code, page), and of
    // any object (null for an empty handle).
    bool WritePageObject(DataPageImpl& page);
    // Writes a page of value fields only when all its bytes fit the run in
    // hand; false (nothing written) otherwise.
    bool PutValuePage(const DataPageImpl& page);
    void PutValueRuns(const DataPageImpl& page, const DataFormImpl& form);
    static uint8_t* PutValueSteps(uint8_t* p, const uint8_t* pData, const DataFormImpl::Step* pStep,
                                  const DataFormImpl::Step* pEnd);
    static void ReadValueSteps(DataPageImpl& page, const uint8_t* p, const DataFormImpl::Step* pStep,
                               const DataFormImpl::Step* pEnd);
    bool WriteObjectAt(ObjectImpl* pObject);
    void DropForms();

    Handle<DataDictImpl> m_Dict;
    uint32_t m_Depth = 0;

    // The forms this stream read pages of lately, kept (one reference each)
    // while the dictionary's list is unchanged, so that a read page costs
    // no look-up under the list's lock.
    struct FormSlot
    {
        DataFormImpl* pForm;
        uint32_t uCode;
    };
    static constexpr uint32_t kFormSlots = 8;
    FormSlot m_aForms[kFormSlots] = {};
    uint32_t m_FormCount = 0;
    uint32_t m_NextSlot = 0;
    uint32_t m_FormsGeneration = 0;
};

// Bytes of the object in its byte form (0 when it cannot be written).
uint32_t MeasureObject(DataDictImpl* pDict, const Handle<ObjectImpl>& object);
} // namespace XPlatform
