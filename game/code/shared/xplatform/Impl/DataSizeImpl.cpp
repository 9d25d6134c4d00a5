#include "xplatform/Impl/DataSizeImpl.h"

#include <bit>
#include <cstring>
#include <utility>

#include "xbase/XBoundedReader.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/XPlatformRealm.h"

namespace XPlatform
{
namespace
{
// Log realms, registered during start-up.
[[maybe_unused]] const int32_t s_StreamRealm = RegisterRealm("XPlatform::Stream");
} // namespace

namespace
{
// Counts one level of nesting for as long as it lives.
class DepthGuard
{
public:
    explicit DepthGuard(uint32_t& uDepth) : m_uDepth(uDepth) { ++m_uDepth; }
    ~DepthGuard() { --m_uDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    uint32_t& m_uDepth;
};
} // namespace

DataSizeImpl::DataSizeImpl(DataDictImpl* pDict) : m_Dict(pDict)
{
}

DataSizeImpl::~DataSizeImpl()
{
    DropForms();
}

void DataSizeImpl::DropForms()
{
    for (uint32_t i = 0; i < m_FormCount; ++i)
    {
        m_aForms[i].pForm->Release();
        m_aForms[i] = FormSlot{};
    }
    m_FormCount = 0;
    m_NextSlot = 0;
}

[[gnu::always_inline]] inline DataFormImpl* DataSizeImpl::FormOf(uint32_t uCode)
{
    const uint32_t uGeneration = m_Dict->GetGeneration();
    if (uGeneration != m_FormsGeneration)
    {
        DropForms();
        m_FormsGeneration = uGeneration;
    }
    for (uint32_t i = 0; i < m_FormCount; ++i)
    {
        if (m_aForms[i].uCode == uCode)
        {
            // The form found goes first, where runs of pages of one form
            // find it at once.
            if (i)
                std::swap(m_aForms[i], m_aForms[0]);
            return m_aForms[0].pForm;
        }
    }
    return FindNewForm(uCode);
}

DataFormImpl* DataSizeImpl::FindNewForm(uint32_t uCode)
{
    Handle<DataFormImpl> form = m_Dict->FindForm(uCode);
    if (!form)
        return nullptr;
    FormSlot* pSlot = nullptr;
    if (m_FormCount < kFormSlots)
        pSlot = &m_aForms[m_FormCount++];
    else
    {
        // Full: the slots are reused in turn.
        pSlot = &m_aForms[m_NextSlot];
        m_NextSlot = (m_NextSlot + 1) % kFormSlots;
        pSlot->pForm->Release();
    }
    *pSlot = FormSlot{form.Detach(), uCode};
    return pSlot->pForm;
}

// Inlined into ReadObject, its one caller, which runs once per page read.
[[gnu::always_inline]] inline DataPageImpl* DataSizeImpl::NewPage(uint32_t uCode)
{
    DataFormImpl* pForm = FormOf(uCode);
    return pForm ? DataPageImpl::CreateToRead(pForm) : nullptr;
}

bool DataSizeImpl::Write(const void*, uint32_t uCount)
{
    m_Total += uCount;
    return true;
}

bool DataSizeImpl::Read(void*, uint32_t uCount)
{
    m_Total += uCount;
    return true;
}

bool DataSizeImpl::MoveAcross(uint8_t* pOut, const uint8_t* pIn, uint32_t uCount)
{
    const uint32_t uHere = static_cast<uint32_t>(m_pRunStop - m_pRun);
    // Bounds the move by what the two parts hold: nothing moves unless all
    // of it fits.
    if (!m_pLater || uCount < uHere || uCount - uHere > m_LaterBytes)
        return false;
    const uint32_t uRest = uCount - uHere;
    if (pOut)
        CopyBytes(pOut, m_pRun, uHere);
    else
        CopyBytes(m_pRun, pIn, uHere);
    // The run's bytes count whole; the later part's from its start.
    m_Total += static_cast<uint32_t>(m_pRunStop - m_pRunBase);
    m_pRun = m_pRunBase = m_pLater;
    m_pRunStop = m_pLater + m_LaterBytes;
    m_pLater = nullptr;
    m_LaterBytes = 0;
    if (pOut)
        CopyBytes(pOut + uHere, m_pRun, uRest);
    else
        CopyBytes(m_pRun, pIn + uHere, uRest);
    m_pRun += uRest;
    return true;
}

bool DataSizeImpl::PutAcross(const void* pBytes, uint32_t uCount)
{
    if (m_pLater)
        return MoveAcross(nullptr, static_cast<const uint8_t*>(pBytes), uCount);
    return Write(pBytes, uCount);
}

bool DataSizeImpl::TakeAcross(void* pBytes, uint32_t uCount)
{
    if (!m_pLater)
        return Read(pBytes, uCount);
    // Outside bytes: the count is checked against what the parts hold
    // before anything is copied.
    uint32_t uLeft = 0;
    ReadLeft(&uLeft);
    XBoundedReader bounds(nullptr, uLeft);
    return bounds.Skip(uCount) && MoveAcross(static_cast<uint8_t*>(pBytes), nullptr, uCount);
}

namespace
{
// The byte form is little-endian, as the machine is (see the page's value
// fields): one unaligned load or store each.
static_assert(std::endian::native == std::endian::little, "the byte form is the machine's order");
void PutLe32(uint8_t* p, uint32_t uValue)
{
    std::memcpy(p, &uValue, 4);
}
uint32_t GetLe32(const uint8_t* p)
{
    uint32_t uValue;
    std::memcpy(&uValue, p, 4);
    return uValue;
}
} // namespace

bool DataSizeImpl::WriteObject(const Handle<ObjectImpl>& object)
{
    return WriteObjectAt(object.Get());
}

bool DataSizeImpl::WriteObjectAt(ObjectImpl* pObject)
{
    if (!pObject)
    {
        const uint8_t uLimit = kClassId_Limit;
        return Put(&uLimit, 1);
    }
    const uint32_t uClassId = pObject->GetClassId();
    if (uClassId != kClassId_DataPage)
    {
        // The class byte goes out before the failure, as for any object the
        // byte form does not carry.
        const uint8_t uClass = static_cast<uint8_t>(uClassId);
        Put(&uClass, 1);
        return false;
    }
    return WritePageObject(*static_cast<DataPageImpl*>(pObject));
}

// Inlined where vectors write their elements.
[[gnu::always_inline]] inline bool DataSizeImpl::PutValuePage(const DataPageImpl& page)
{
    const DataFormImpl* pForm = page.m_pForm;
    if (!pForm || pForm->GetHolderCount() || m_Depth >= kMaxPageDepth ||
        9u + static_cast<uint64_t>(pForm->GetValueBytes()) > static_cast<uint64_t>(m_pRunStop - m_pRun))
        return false;
    // A page of value fields only, whose bytes all fit the run in hand:
    // they move without a check per piece.
    PutValueRuns(page, *pForm);
    return true;
}

// The class byte, form code, change counter and value fields of a page of
// value fields only, all of whose bytes the run in hand has room for.
[[gnu::always_inline]] inline void DataSizeImpl::PutValueRuns(const DataPageImpl& page, const DataFormImpl& form)
{
    uint8_t* p = m_pRun;
    p[0] = static_cast<uint8_t>(kClassId_DataPage);
    PutLe32(p + 1, form.GetCode());
    PutLe32(p + 5, page.m_Counter);
    p += 9;
    const XtsVector<DataFormImpl::Step>& steps = form.GetSteps();
    m_pRun = PutValueSteps(p, page.m_pData, steps.Begin(), steps.Begin() + steps.GetTailSize());
}

// Value steps into bytes known to have room for them all; answers where
// they end.
[[gnu::always_inline]] inline uint8_t* DataSizeImpl::PutValueSteps(uint8_t* p, const uint8_t* pData,
                                                                   const DataFormImpl::Step* pStep,
                                                                   const DataFormImpl::Step* const pEnd)
{
    // Stores through p may alias anything: what the loop reads is read
    // first.
    for (; pStep != pEnd; ++pStep)
    {
        const uint32_t uOffs = pStep->uOffs, uSize = pStep->uSize;
        CopyBytes(p, pData + uOffs, uSize);
        p += uSize;
    }
    return p;
}

bool DataSizeImpl::WritePageObject(DataPageImpl& page)
{
    // A page may hold itself through its fields: the cap ends the walk.
    if (m_Depth >= kMaxPageDepth)
    {
        // The class byte and form code still count, as they did before the
        // page's own check.
        uint8_t abHead[5] = {static_cast<uint8_t>(kClassId_DataPage)};
        PutLe32(abHead + 1, page.GetFormCode());
        Put(abHead, 5);
        return false;
    }
    if (PutValuePage(page))
        return true;
    // Class byte, form code and change counter move as one piece.
    uint8_t abHead[9] = {static_cast<uint8_t>(kClassId_DataPage)};
    PutLe32(abHead + 1, page.GetFormCode());
    PutLe32(abHead + 5, page.m_Counter);
    if (!Put(abHead, 9))
        return false;
    DepthGuard depth(m_Depth);
    return WriteFields(page);
}

// The value fields of a page from bytes known to hold them all.
[[gnu::always_inline]] inline void DataSizeImpl::ReadValueRuns(DataPageImpl& page, const uint8_t* p)
{
    const XtsVector<DataFormImpl::Step>& steps = page.m_pForm->GetSteps();
    ReadValueSteps(page, p, steps.Begin(), steps.Begin() + steps.GetTailSize());
}

// Value steps from bytes known to hold them all.
[[gnu::always_inline]] inline void DataSizeImpl::ReadValueSteps(DataPageImpl& page, const uint8_t* p,
                                                                const DataFormImpl::Step* pStep,
                                                                const DataFormImpl::Step* const pEnd)
{
    uint8_t* const pData = page.m_pData;
    for (; pStep != pEnd; ++pStep)
    {
        const uint32_t uOffs = pStep->uOffs, uSize = pStep->uSize;
        CopyBytes(pData + uOffs, p, uSize);
        p += uSize;
    }
}

bool DataSizeImpl::ReadObject(Handle<ObjectImpl>* pObject)
{
    pObject->Reset();
    if (!m_bKnowsLeft)
        return false;
    // Class byte, form code and change counter: one piece when the run in
    // hand holds them.
    uint8_t abHead[9];
    if (m_pRunStop - m_pRun >= 9)
    {
        CopyBytes(abHead, m_pRun, 9);
        m_pRun += abHead[0] == kClassId_DataPage ? 9 : 1;
    }
    else if (!Take(abHead, 1) || (abHead[0] == kClassId_DataPage && !Take(abHead + 1, 8)))
        return false;
    if (abHead[0] == kClassId_Limit)
        return true;
    if (abHead[0] != kClassId_DataPage || m_Depth >= kMaxPageDepth || !m_Dict)
        return false;
    DataPageImpl* pPage = NewPage(GetLe32(abHead + 1));
    if (!pPage)
        return false;
    // The caller's handle takes the page's first reference: the page dies
    // with it when its bytes fail.
    *pObject = Handle<ObjectImpl>::Fresh(pPage);
    pPage->m_Counter = GetLe32(abHead + 5);
    const DataFormImpl* pForm = pPage->m_pForm;
    if (!pForm->GetHolderCount() && pForm->GetValueBytes() <= static_cast<uint64_t>(m_pRunStop - m_pRun))
    {
        // Value fields only, all in the run in hand: no check per piece.
        ReadValueRuns(*pPage, m_pRun);
        m_pRun += pForm->GetValueBytes();
        return true;
    }
    return ReadPageFields(*pPage, pObject);
}

// Inlined into ReadFields, its one caller.
[[gnu::always_inline]] inline DataFormImpl* DataSizeImpl::RunForm(uint32_t* puCode, uint32_t* puBytes)
{
    const uint8_t* p = m_pRun;
    if (m_pRunStop - p < 9 || p[0] != kClassId_DataPage || m_Depth >= kMaxPageDepth || !m_Dict)
        return nullptr;
    const uint32_t uCode = GetLe32(p + 1);
    DataFormImpl* pForm = FormOf(uCode);
    if (!pForm || pForm->GetHolderCount())
        return nullptr;
    *puCode = uCode;
    // Each page of the form takes exactly its class byte, code, counter and
    // value bytes.
    *puBytes = 9u + pForm->GetValueBytes();
    return pForm;
}

[[gnu::always_inline]] inline bool DataSizeImpl::AtRunPage(const uint8_t* p, const uint8_t* pStop, uint32_t uCode,
                                                           uint32_t uBytes)
{
    return static_cast<size_t>(pStop - p) >= uBytes && p[0] == kClassId_DataPage && GetLe32(p + 1) == uCode;
}

bool DataSizeImpl::ReadPageFields(DataPageImpl& page, Handle<ObjectImpl>* pObject)
{
    DepthGuard depth(m_Depth);
    if (ReadFields(page))
        return true;
    pObject->Reset();
    return false;
}

bool DataSizeImpl::WritePage(DataPageImpl& page)
{
    // A page may hold itself through its fields: the cap ends the walk.
    if (m_Depth >= kMaxPageDepth)
        return false;
    DepthGuard depth(m_Depth);
    if (!PutUint32(page.m_Counter))
        return false;
    return WriteFields(page);
}

bool DataSizeImpl::WriteFields(DataPageImpl& page)
{
    if (!page.m_pForm)
        return true;
    const DataFormImpl& form = *page.m_pForm;
    const XtsVector<DataFormImpl::Step>& steps = form.GetSteps();
    const DataFormImpl::Step* pStep = steps.Begin();
    const DataFormImpl::Step* const pEnd = pStep + steps.GetTailSize();
    const uint8_t* const pData = page.m_pData;
    // The value fields before the first holder: one check when the run in
    // hand has room for them all, else piece by piece below.
    if (form.GetLeadBytes() <= static_cast<size_t>(m_pRunStop - m_pRun))
    {
        const DataFormImpl::Step* const pLeadEnd = pStep + form.GetLeadSteps();
        m_pRun = PutValueSteps(m_pRun, pData, pStep, pLeadEnd);
        pStep = pLeadEnd;
    }
    for (; pStep != pEnd; ++pStep)
    {
        if (!pStep->pHolder)
        {
            if (!Put(pData + pStep->uOffs, pStep->uSize))
                return false;
            continue;
        }
        if (pStep->uHolder >= page.m_HolderCount)
            return false;
        const DataPageImpl::Holder& holder = page.m_pHolders[pStep->uHolder];
        const uint32_t uClass = pStep->uClass;
        if (uClass == kClassId_String || uClass == kClassId_Buffer)
        {
            const uint32_t n = holder.Bytes.GetTailSize();
            if (!PutUint32(n) || (n && !Put(holder.Bytes.Begin(), n)))
                return false;
        }
        else if (uClass == kClassId_Vector)
        {
            const HandleVector<ObjectImpl>& objects = holder.Objects;
            const uint32_t uCount = objects.GetTailSize();
            if (!PutUint32(uCount))
                return false;
            const Handle<ObjectImpl>* pElement = objects.Begin();
            // Runs of pages of one form of value fields only are written
            // inline, the form checked once per run.
            const DataFormImpl* pRunForm = nullptr;
            uint64_t uRunBytes = 0;
            for (uint32_t i = 0; i < uCount; ++i)
            {
                ObjectImpl* pObject = pElement[i].Get();
                if (pObject && pObject->IsPooledValuePage())
                {
                    const DataPageImpl& element = *static_cast<const DataPageImpl*>(pObject);
                    const DataFormImpl* pForm = element.m_pForm;
                    if (pForm != pRunForm && m_Depth < kMaxPageDepth)
                    {
                        pRunForm = pForm;
                        uRunBytes = 9u + static_cast<uint64_t>(pForm->GetValueBytes());
                    }
                    if (pForm == pRunForm && uRunBytes <= static_cast<uint64_t>(m_pRunStop - m_pRun))
                    {
                        PutValueRuns(element, *pForm);
                        continue;
                    }
                }
                if (!WriteObjectAt(pObject))
                    return false;
            }
        }
        else if (!WriteObjectAt(holder.Page.Get()))
            return false;
    }
    return true;
}

bool DataSizeImpl::ReadPage(DataPageImpl& page)
{
    if (m_Depth >= kMaxPageDepth || !m_bKnowsLeft)
        return false;
    DepthGuard depth(m_Depth);
    if (!TakeUint32(&page.m_Counter))
        return false;
    return ReadFields(page);
}

bool DataSizeImpl::ReadFields(DataPageImpl& page)
{
    if (!page.m_pForm)
        return true;
    const DataFormImpl& form = *page.m_pForm;
    const XtsVector<DataFormImpl::Step>& steps = form.GetSteps();
    const DataFormImpl::Step* pStep = steps.Begin();
    const DataFormImpl::Step* const pEnd = pStep + steps.GetTailSize();
    uint8_t* const pData = page.m_pData;
    // The value fields before the first holder: one check when the run in
    // hand holds them all, else piece by piece below.
    if (form.GetLeadBytes() <= static_cast<size_t>(m_pRunStop - m_pRun))
    {
        const DataFormImpl::Step* const pLeadEnd = pStep + form.GetLeadSteps();
        ReadValueSteps(page, m_pRun, pStep, pLeadEnd);
        m_pRun += form.GetLeadBytes();
        pStep = pLeadEnd;
    }
    uint32_t uLeft = 0;
    for (; pStep != pEnd; ++pStep)
    {
        if (!pStep->pHolder)
        {
            if (!Take(pData + pStep->uOffs, pStep->uSize))
                return false;
            continue;
        }
        if (pStep->uHolder >= page.m_HolderCount)
            return false;
        DataPageImpl::Holder& holder = page.m_pHolders[pStep->uHolder];
        const uint32_t uClass = pStep->uClass;
        if (uClass == kClassId_String || uClass == kClassId_Buffer)
        {
            uint32_t n = 0;
            if (!TakeUint32(&n) || !ReadLeft(&uLeft) || n > uLeft)
                return false;
            // A text gains a terminator after its n bytes; n + 1 must not wrap.
            const bool bText = uClass == kClassId_String;
            if (bText && n == 0xFFFFFFFFu)
                return false;
            DataPageImpl::Spare* pSpare = page.SpareOf(pStep->uHolder);
            if (pSpare)
                DataPageImpl::Keep(holder.Bytes, *pSpare);
            else
                holder.Bytes = XtsVector<char>();
            if (bText || n)
            {
                char* p = DataPageImpl::Lend(holder.Bytes, pSpare, bText ? n + 1 : n);
                if (!p)
                    return false;
                if (n && !Take(p, n))
                {
                    // The field reads empty rather than holding stale bytes.
                    if (pSpare)
                        DataPageImpl::Keep(holder.Bytes, *pSpare);
                    else
                        holder.Bytes = XtsVector<char>();
                    return false;
                }
                if (bText)
                    p[n] = 0;
            }
        }
        else if (uClass == kClassId_Vector)
        {
            uint32_t uCount = 0;
            // Every element takes at least one byte.
            if (!TakeUint32(&uCount) || !ReadLeft(&uLeft) || uCount > uLeft)
                return false;
            DataPageImpl::Spare* pSpare = page.SpareOf(pStep->uHolder);
            if (pSpare)
                DataPageImpl::Keep(holder.Objects, *pSpare);
            else
                holder.Objects = HandleVector<ObjectImpl>();
            if (uCount)
            {
                uint32_t uParked = 0;
                Handle<ObjectImpl>* p = DataPageImpl::LendObjects(holder.Objects, pSpare, uCount, &uParked);
                if (!p)
                    return false;
                // Vectors mostly hold pages of one form of value fields
                // only: runs of such pages are made at once and filled here
                // while their bytes are in hand. (The stream's slots keep
                // the run's form until the next look-up, which ReadObject
                // may make.)
                for (uint32_t i = 0; i < uCount;)
                {
                    uint32_t uRunCode = 0, uRunBytes = 0;
                    const uint32_t uFirst = i;
                    if (DataFormImpl* pRunForm = RunForm(&uRunCode, &uRunBytes))
                    {
                        // Stores into the pages may alias the stream's
                        // members: the run is walked with locals.
                        const XtsVector<DataFormImpl::Step>& runSteps = pRunForm->GetSteps();
                        const DataFormImpl::Step* const pRunSteps = runSteps.Begin();
                        const DataFormImpl::Step* const pRunEnd = pRunSteps + runSteps.GetTailSize();
                        const uint8_t* q = m_pRun;
                        const uint8_t* const pStop = m_pRunStop;
                        // Pages parked by the allocation's last page are
                        // refilled when of the run's form (their bytes
                        // between fields are still the form's zeros).
                        while (i < uParked && i < uCount && AtRunPage(q, pStop, uRunCode, uRunBytes) &&
                               static_cast<DataPageImpl*>(p[i].Get())->m_pForm == pRunForm)
                        {
                            DataPageImpl& element = *static_cast<DataPageImpl*>(p[i].Get());
                            element.m_Counter = GetLe32(q + 5);
                            ReadValueSteps(element, q + 9, pRunSteps, pRunEnd);
                            q += uRunBytes;
                            ++i;
                        }
                        // The rest of the run is made at once.
                        uint32_t n = 0;
                        for (const uint8_t* r = q; i + n < uCount && AtRunPage(r, pStop, uRunCode, uRunBytes);
                             r += uRunBytes)
                            ++n;
                        if (n)
                        {
                            DataPageImpl::CreateValuePages(pRunForm, p + i, n);
                            for (const uint32_t uEnd = i + n; i < uEnd; ++i)
                            {
                                DataPageImpl& element = *static_cast<DataPageImpl*>(p[i].Get());
                                element.m_Counter = GetLe32(q + 5);
                                ReadValueSteps(element, q + 9, pRunSteps, pRunEnd);
                                q += uRunBytes;
                            }
                        }
                        m_pRun = const_cast<uint8_t*>(q);
                    }
                    if (i != uFirst)
                        continue;
                    if (!DataSizeImpl::ReadObject(&p[i]))
                    {
                        // The elements read so far go with the field.
                        if (pSpare)
                            DataPageImpl::Keep(holder.Objects, *pSpare);
                        else
                            holder.Objects = HandleVector<ObjectImpl>();
                        return false;
                    }
                    ++i;
                }
            }
        }
        else
        {
            Handle<ObjectImpl> object;
            if (!DataSizeImpl::ReadObject(&object))
                return false;
            holder.Page = Handle<DataPageImpl>(object);
        }
    }
    return true;
}

uint32_t MeasureObject(DataDictImpl* pDict, const Handle<ObjectImpl>& object)
{
    Handle<DataSizeImpl> size(new DataSizeImpl(pDict));
    return size->WriteObject(object) ? size->GetTotal() : 0;
}
} // namespace XPlatform
