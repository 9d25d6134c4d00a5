/*
 * Keeps the values of one script machine in a single heap block and addresses them by index, so
 * that the block can move as it grows. Pushes go through Grow when the top reaches the capacity;
 * pops clear the slot they give up, which lets AddSp hand out slots by moving the top alone.
 * Entering a frame or exception block pushes the old bases as ordinary unsigned values; leaving
 * one reads them back and then has Settle clear what lay above.
 */
#include "script/ScriptStack.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "script/ScriptReport.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XBoundedReader.h"
#include "xbase/XDebug.h"

namespace
{
// Snapshots record the capacity, so another step here would change the bytes they hold.
constexpr uint32_t kGrowStep = 64;
// The smallest value record: a kind word.
constexpr uint32_t kMinRecordSize = 4;
} // namespace

namespace Script
{
// Clears up to the storage, not just up to sp, because every allocated slot holds a constructed
// value.
Stack::~Stack()
{
    ClearFrom(0, m_nStorage);
    std::free(m_pHead);
}

void Stack::ClearFrom(uint32_t nFrom, uint32_t nTo)
{
    if (nTo > nFrom)
        m_nClearedSlots += nTo - nFrom;
    // i stays one above the slot it clears, so the unsigned count can stop at nFrom even when that
    // is 0.
    for (uint32_t i = nTo; i > nFrom; --i)
        m_pHead[i - 1].Clear();
}

// The capacity a snapshot records grows by the asked slots, as it always
// has, so that saved matches keep their bytes; the storage behind it grows
// at least twofold, so that a deep stack is moved a few times rather than
// once every few pushes. Values move between blocks as bytes: a value's
// buffers are counted by holder, not by address, so a moved value stays
// valid.
HRESULT Stack::Grow(uint32_t nSlots)
{
    // Compared by subtraction so that a huge nSlots cannot wrap the sum; the capacity never passes
    // kMaxSlots here.
    if (nSlots > kMaxSlots - m_nCapacity)
    {
        Report(kReport_Failure, "Script::Stack::Reserve : *** FAILURE ***\n\t...stack overflow\n");
        return E_FAIL;
    }
    const uint32_t nNew = m_nCapacity + nSlots;
    if (nNew > m_nStorage)
    {
        // From an empty stack the doubled size is 0, so the asked 64 wins. Later steps of 64 give
        // capacities 128, 192 and 256 with storage 128, 256 and 256: the last one moves nothing.
        uint32_t nStorage = m_nStorage > kMaxSlots / 2 ? kMaxSlots : m_nStorage * 2;
        if (nStorage < nNew)
            nStorage = nNew;
        void* p = std::realloc(static_cast<void*>(m_pHead), sizeof(Value) * nStorage);
        if (!p)
            return E_OUTOFMEMORY;
        // Replaced only once realloc has succeeded, so a failed growth leaves the old block and
        // its values in use. After a move, pointers from GetSlot are stale.
        m_pHead = static_cast<Value*>(p);
        std::memset(static_cast<void*>(m_pHead + m_nStorage), 0, sizeof(Value) * (nStorage - m_nStorage));
        // Only the new tail is constructed; the slots before it already hold live values.
        for (uint32_t i = m_nStorage; i < nStorage; ++i)
            new (&m_pHead[i]) Value();
        m_nStorage = nStorage;
    }
    m_nCapacity = nNew;
    return S_OK;
}

// After leaving a frame or block, whole or broken: every slot above sp is
// uninitialised, and a broken one leaves no base above sp, so that later
// pops and offsets stay inside the values.
void Stack::Settle(uint32_t nOldSp)
{
    ClearFrom(m_nSp, nOldSp);
    // Both leave methods restore a bp no higher than sp, so this clamp acts after a broken leave.
    // ep can also end up above sp when a frame is left with a block still open inside it.
    if (m_nBp > m_nSp)
        m_nBp = m_nSp;
    if (m_nEp > m_nSp)
        m_nEp = m_nSp;
}

// The size is added to the capacity, not a total: Reserve(100) on a capacity of 64 gives 164.
HRESULT Stack::Reserve(uint32_t nSize)
{
    if (!QOR_CHECK(nSize > 0, "Size > 0"))
        return E_FAIL;
    return Grow(nSize);
}

HRESULT Stack::AddSp(uint32_t nCount)
{
    if (nCount > m_nCapacity - m_nSp)
    {
        // Rounds the whole count, not the shortfall, up to a step: 65 becomes 128. The sum is made
        // in 64 bits because a count near the 32-bit limit would wrap to a small one.
        uint64_t nGrow = (static_cast<uint64_t>(nCount) + kGrowStep - 1) / kGrowStep * kGrowStep;
        // kMaxSlots + 1 is a request Grow refuses at any capacity, so an oversized count gets the
        // usual overflow report instead of being cut by the cast.
        HRESULT hr = nGrow > kMaxSlots ? Grow(kMaxSlots + 1) : Grow(static_cast<uint32_t>(nGrow));
        if (XFAILED(hr))
            return hr;
    }
    m_nSp += nCount;
    return S_OK;
}

HRESULT Stack::SubSp(uint32_t nCount)
{
    // The limit is bp rather than 0, since the slot just below bp holds the caller's saved base.
    if (nCount > m_nSp - m_nBp)
    {
        Report(kReport_Failure, "Script::Stack::SubSp : *** FAILURE ***\n\t...stack underflow\n");
        return E_FAIL;
    }
    ClearFrom(m_nSp - nCount, m_nSp);
    m_nSp -= nCount;
    return S_OK;
}

// The value must not be a slot of this stack, because Grow may move the block before the copy is
// made.
HRESULT Stack::Push(const Value& value)
{
    QOR_CHECK(!value.Is(Value::kType_Trap) && !value.Is(Value::kType_Xref), "!Val.Is(Value::kType_Trap) && !Val.Is(Value::kType_Xref)");
    if (m_nSp == m_nCapacity)
    {
        HRESULT hr = Grow(kGrowStep);
        if (XFAILED(hr))
            return hr;
    }
    m_pHead[m_nSp++] = value;
    return S_OK;
}

HRESULT Stack::Push(int32_t nValue)
{
    Value v;
    v.SetSint(nValue);
    return Push(v);
}

HRESULT Stack::Push(uint32_t nValue)
{
    Value v;
    v.SetUint(nValue);
    return Push(v);
}

HRESULT Stack::Push(bool bValue)
{
    Value v;
    v.SetBool(bValue);
    return Push(v);
}

// SetFloat may refuse the number; then nothing is pushed and its error is returned.
HRESULT Stack::Push(float fValue)
{
    Value v;
    HRESULT hr = v.SetFloat(fValue);
    return XSUCCEEDED(hr) ? Push(v) : hr;
}

HRESULT Stack::PushLocal(int32_t nOffset)
{
    if (m_nSp == m_nCapacity)
    {
        HRESULT hr = Grow(kGrowStep);
        if (XFAILED(hr))
            return hr;
    }
    // Signed 64-bit arithmetic lets offsets reach below the frame base: with bp 10, offset -3 is
    // slot 7; with bp 2 it is -1 and is refused instead of wrapping.
    int64_t nSlot = static_cast<int64_t>(m_nBp) + nOffset;
    if (nSlot < 0 || nSlot >= m_nSp)
    {
        Report(kReport_Failure, "Script::Stack::Push : *** FAILURE ***\n\t...out-of-bounds bp-relative offset\n");
        return E_FAIL;
    }
    Value copy(m_pHead[nSlot]);
    m_pHead[m_nSp++] = copy;
    return S_OK;
}

HRESULT Stack::Pop(Value& destination)
{
    if (m_nSp <= m_nBp)
    {
        Report(kReport_Failure, "Script::Stack::Pop : *** FAILURE ***\n\t...stack underflow\n");
        return E_FAIL;
    }
    --m_nSp;
    destination.Assign(m_pHead[m_nSp]);
    // The vacated slot is cleared to keep everything above sp uninitialised, which AddSp relies
    // on.
    m_pHead[m_nSp].Clear();
    return S_OK;
}

// The typed pops: pop into a temporary, then read it with the getter.
template <class T> HRESULT Stack::PopAs(T* pValue, HRESULT (Value::*pfnGet)(T*))
{
    // The value leaves the stack even when the getter then refuses its type.
    Value v;
    HRESULT hr = Pop(v);
    return XSUCCEEDED(hr) ? (v.*pfnGet)(pValue) : hr;
}

HRESULT Stack::Pop(int32_t* pValue) { return PopAs(pValue, &Value::GetSint); }
HRESULT Stack::Pop(uint32_t* pValue) { return PopAs<uint32_t>(pValue, &Value::GetUint); }
HRESULT Stack::Pop(bool* pValue) { return PopAs(pValue, &Value::GetBool); }
HRESULT Stack::Pop(float* pValue) { return PopAs(pValue, &Value::GetFloat); }

HRESULT Stack::PopLocal(int32_t nOffset)
{
    if (m_nSp <= m_nBp)
    {
        Report(kReport_Failure, "Script::Stack::Pop : *** FAILURE ***\n\t...stack underflow\n");
        return E_FAIL;
    }
    int64_t nSlot = static_cast<int64_t>(m_nBp) + nOffset;
    if (nSlot < 0 || nSlot >= m_nSp)
    {
        Report(kReport_Failure, "Script::Stack::Pop : *** FAILURE ***\n\t...out-of-bounds bp-relative offset\n");
        return E_FAIL;
    }
    --m_nSp;
    // With bp 4, sp 6 and offset 1 the target is the top slot itself, so there is nothing to
    // assign and the value is just dropped.
    if (nSlot != m_nSp)
        m_pHead[nSlot].Assign(m_pHead[m_nSp]);
    m_pHead[m_nSp].Clear();
    return S_OK;
}

// With bp 0 and sp 5, slot 5 receives the old base 0 and both bp and sp become 6. LeaveBp undoes
// this from slot bp - 1.
HRESULT Stack::EnterBp()
{
    HRESULT hr = Push(m_nBp);
    if (XSUCCEEDED(hr))
        m_nBp = m_nSp;
    return hr;
}

HRESULT Stack::LeaveBp()
{
    // EnterBp leaves bp at 1 or more, so 0 means that no frame is open.
    if (m_nBp == 0)
    {
        Report(kReport_Failure, "Script::Stack::LeaveBp : *** FAILURE ***\n\t...there is no stack frame to leave\n");
        return E_FAIL;
    }
    const uint32_t nOldSp = m_nSp;
    // The top drops onto the saved base first; that slot is read before Settle clears it along
    // with the rest of the frame.
    m_nSp = m_nBp - 1;
    uint32_t nSaved = 0;
    HRESULT hr = m_pHead[m_nSp].GetUint(&nSaved);
    // EnterBp saves a base no higher than the slot it is saved in, so a larger one means the slot
    // was overwritten.
    if (XSUCCEEDED(hr) && nSaved > m_nSp)
    {
        Report(kReport_Failure, "Script::Stack::LeaveBp : *** FAILURE ***\n\t...the stack frame has been broken\n");
        hr = E_FAIL;
    }
    if (XSUCCEEDED(hr))
        m_nBp = nSaved;
    Settle(nOldSp);
    return hr;
}

// Saves bp as well as ep, so that leaving the block also abandons calls entered inside it. With bp
// 3, ep 0 and sp 8, slots 8 and 9 hold 3 and 0, and ep becomes 10.
HRESULT Stack::EnterEp()
{
    HRESULT hr = Push(m_nBp);
    if (XSUCCEEDED(hr))
        hr = Push(m_nEp);
    if (XSUCCEEDED(hr))
        m_nEp = m_nSp;
    return hr;
}

HRESULT Stack::LeaveEp()
{
    if (m_nEp == 0)
    {
        Report(kReport_Failure, "Script::Stack::LeaveEp : *** FAILURE ***\n\t...there is no exception block to leave\n");
        return E_FAIL;
    }
    // Two saved words lie below ep, so a value of 1 would make the subtraction below wrap.
    if (m_nEp < 2)
    {
        Report(kReport_Failure, "Script::Stack::LeaveEp : *** FAILURE ***\n\t...the exception block has been broken\n");
        return E_FAIL;
    }
    const uint32_t nOldSp = m_nSp;
    m_nSp = m_nEp - 2;
    uint32_t nBp = 0, nEp = 0;
    HRESULT hr = m_pHead[m_nSp].GetUint(&nBp);
    if (XSUCCEEDED(hr))
        hr = m_pHead[m_nSp + 1].GetUint(&nEp);
    if (XSUCCEEDED(hr) && (nBp > m_nSp || nEp > m_nSp))
    {
        Report(kReport_Failure, "Script::Stack::LeaveEp : *** FAILURE ***\n\t...the exception block has been broken\n");
        hr = E_FAIL;
    }
    // Both bases are taken over together or not at all; after a failure Settle only pulls the old
    // ones down to the new top.
    if (XSUCCEEDED(hr))
    {
        m_nBp = nBp;
        m_nEp = nEp;
    }
    Settle(nOldSp);
    return hr;
}

// The array is borrowed, not copied, and must stay alive until the names are set back to null.
void Stack::SetNames(const uint32_t* pNames, uint32_t nCount)
{
    QOR_CHECK((m_pNames == nullptr) || (pNames == nullptr), "(m_Names == 0) || (Names == 0)");
    m_pNames = pNames;
    m_nCount = pNames ? nCount : 0;
}

Value Stack::operator[](uint32_t nHash)
{
    Value result;
    if (!QOR_CHECK(m_nCount <= m_nSp, "(m_Head <= Pp) && (Pp < m_Sp)"))
        return result;
    // Name i belongs to slot sp - count + i: with sp 10 and three names, slots 7, 8 and 9. The
    // window is measured from the current top, so a value pushed during the call would shift it.
    // The first matching name wins.
    uint32_t nFirst = m_nSp - m_nCount;
    for (uint32_t i = 0; i < m_nCount; ++i)
    {
        if (m_pNames[i] == nHash)
        {
            result.SetXref(m_pHead[nFirst + i]);
            return result;
        }
    }
    Report(kReport_Failure, "Script::Stack::operator [] : *** FAILURE ***\n\t...the value '0x%.8X' is not in the stack frame\n", nHash);
    return result;
}

HRESULT Stack::Save(StreamWriter& writer) const
{
    QOR_CHECK(m_pNames == nullptr, "m_Names == 0");
    QOR_CHECK(m_nCount == 0, "m_Count == 0");
    // The capacity is written, not the storage, so the bytes do not depend on how the block was
    // allocated.
    const uint32_t aWords[4] = {m_nCapacity, m_nSp, m_nBp, m_nEp};
    for (uint32_t n : aWords)
    {
        HRESULT hr = writer.SaveEndian32(&n);
        if (XFAILED(hr))
            return hr;
    }
    for (uint32_t i = 0; i < m_nSp; ++i)
    {
        HRESULT hr = m_pHead[i].Write(writer);
        if (XFAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT Stack::Load(StreamReader& reader)
{
    QOR_CHECK(m_pNames == nullptr, "m_Names == 0");
    QOR_CHECK(m_nCount == 0, "m_Count == 0");
    // Emptied before anything is read, so a short or refused header leaves an empty stack.
    ClearFrom(0, m_nSp);
    m_nSp = m_nBp = m_nEp = 0;
    uint32_t aWords[4] = {};
    for (uint32_t& n : aWords)
    {
        HRESULT hr = reader.LoadEndian32(&n);
        if (XFAILED(hr))
            return hr;
    }
    const uint32_t nCapacity = aWords[0], nTop = aWords[1], nBp = aWords[2], nEp = aWords[3];
    // Every value record takes at least its kind word.
    XBoundedStreamReader bounds;
    // When the bounds cannot be set up, the size test is passed over. Otherwise a top of 1000
    // needs at least 4000 bytes left in the stream.
    bool bRecordsFit = XFAILED(bounds.Begin(reader.GetStream())) || bounds.CanHold(nTop, kMinRecordSize);
    if (nCapacity > kMaxSlots || nTop > nCapacity || nBp > nTop || nEp > nTop || !bRecordsFit)
    {
        Report(kReport_Failure, "Script::Stack::Load : *** FAILURE ***\n\t...the stream's stack does not fit its capacity\n");
        return E_FAIL;
    }
    // The capacity only grows, by the exact difference: a stack already at 128 stays there when
    // the snapshot says 64.
    if (m_nCapacity < nCapacity)
    {
        HRESULT hr = Reserve(nCapacity - m_nCapacity);
        if (XFAILED(hr))
            return hr;
    }
    m_nSp = nTop;
    m_nBp = nBp;
    m_nEp = nEp;
    for (uint32_t i = 0; i < nTop; ++i)
    {
        HRESULT hr = m_pHead[i].Read(reader);
        if (XFAILED(hr))
            return hr;
    }
    return S_OK;
}
} // namespace Script
