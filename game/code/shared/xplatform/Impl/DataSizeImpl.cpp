#include "xplatform/Impl/DataSizeImpl.h"

#include <utility>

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

Handle<DataPageImpl> DataSizeImpl::NewPage(uint32_t uCode)
{
    const uint32_t uGeneration = m_Dict->GetGeneration();
    if (uGeneration != m_FormsGeneration)
    {
        DropForms();
        m_FormsGeneration = uGeneration;
    }
    FormSlot* pSlot = nullptr;
    for (uint32_t i = 0; i < m_FormCount && !pSlot; ++i)
        if (m_aForms[i].uCode == uCode)
            pSlot = &m_aForms[i];
    if (!pSlot)
    {
        Handle<DataFormImpl> form = m_Dict->FindForm(uCode);
        if (!form)
            return {};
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
    }
    return Handle<DataPageImpl>::Fresh(DataPageImpl::Create(pSlot->pForm));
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

bool DataSizeImpl::WriteObject(const Handle<ObjectImpl>& object)
{
    if (!object)
    {
        const uint8_t uLimit = kClassId_Limit;
        return Put(&uLimit, 1);
    }
    const uint32_t uClassId = object->GetClassId();
    const uint8_t uClass = static_cast<uint8_t>(uClassId);
    if (!Put(&uClass, 1) || uClassId != kClassId_DataPage)
        return false;
    DataPageImpl* pPage = static_cast<DataPageImpl*>(object.Get());
    return PutUint32(pPage->GetFormCode()) && WritePage(*pPage);
}

bool DataSizeImpl::ReadObject(Handle<ObjectImpl>* pObject)
{
    pObject->Reset();
    uint32_t uLeft = 0;
    if (!ReadLeft(&uLeft))
        return false;
    uint8_t uClass = 0;
    if (!Take(&uClass, 1))
        return false;
    if (uClass == kClassId_Limit)
        return true;
    uint32_t uCode = 0;
    if (uClass != kClassId_DataPage || !TakeUint32(&uCode) || m_Depth >= kMaxPageDepth || !m_Dict)
        return false;
    Handle<DataPageImpl> page = NewPage(uCode);
    if (!page || !ReadPage(*page))
        return false;
    *pObject = std::move(page);
    return true;
}

bool DataSizeImpl::WritePage(DataPageImpl& page)
{
    // A page may hold itself through its fields: the cap ends the walk.
    if (m_Depth >= kMaxPageDepth)
        return false;
    DepthGuard depth(m_Depth);
    if (!PutUint32(page.m_Counter))
        return false;
    if (!page.m_pForm)
        return true;
    for (const DataFormImpl::Step& step : page.m_pForm->GetSteps())
    {
        if (!step.pHolder)
        {
            if (!Put(page.m_pData + step.uOffs, step.uSize))
                return false;
            continue;
        }
        const uint32_t uClass = step.pHolder->GetClass();
        const DataPageImpl::Holder* pHolder = page.HolderOf(*step.pHolder);
        if (!pHolder)
            return false;
        if (uClass == kClassId_String || uClass == kClassId_Buffer)
        {
            const uint32_t n = pHolder->Bytes.GetTailSize();
            if (!PutUint32(n) || (n && !Put(pHolder->Bytes.Begin(), n)))
                return false;
        }
        else if (uClass == kClassId_Vector)
        {
            if (!PutUint32(pHolder->Objects.GetTailSize()))
                return false;
            for (const Handle<ObjectImpl>& element : pHolder->Objects)
                if (!WriteObject(element))
                    return false;
        }
        else if (!WriteObject(pHolder->Page))
            return false;
    }
    return true;
}

bool DataSizeImpl::ReadPage(DataPageImpl& page)
{
    uint32_t uLeft = 0;
    if (m_Depth >= kMaxPageDepth || !ReadLeft(&uLeft))
        return false;
    DepthGuard depth(m_Depth);
    if (!TakeUint32(&page.m_Counter))
        return false;
    if (!page.m_pForm)
        return true;
    for (const DataFormImpl::Step& step : page.m_pForm->GetSteps())
    {
        if (!step.pHolder)
        {
            if (!Take(page.m_pData + step.uOffs, step.uSize))
                return false;
            continue;
        }
        const uint32_t uClass = step.pHolder->GetClass();
        DataPageImpl::Holder* pHolder = page.HolderOf(*step.pHolder);
        if (!pHolder)
            return false;
        if (uClass == kClassId_String || uClass == kClassId_Buffer)
        {
            uint32_t n = 0;
            if (!TakeUint32(&n) || !ReadLeft(&uLeft) || n > uLeft)
                return false;
            // A text gains a terminator after its n bytes; n + 1 must not wrap.
            const bool bText = uClass == kClassId_String;
            if (bText && n == 0xFFFFFFFFu)
                return false;
            XtsVector<char> bytes;
            if (bText || n)
            {
                char* p = bytes.SetSize(bText ? n + 1 : n);
                if (!p || (n && !Take(p, n)))
                    return false;
                if (bText)
                    p[n] = 0;
            }
            pHolder->Bytes = std::move(bytes);
        }
        else if (uClass == kClassId_Vector)
        {
            uint32_t uCount = 0;
            // Every element takes at least one byte.
            if (!TakeUint32(&uCount) || !ReadLeft(&uLeft) || uCount > uLeft)
                return false;
            HandleVector<ObjectImpl> elements;
            if (uCount)
            {
                Handle<ObjectImpl>* p = elements.SetSize(uCount);
                if (!p)
                    return false;
                for (uint32_t i = 0; i < uCount; ++i)
                    if (!ReadObject(&p[i]))
                        return false;
            }
            pHolder->Objects = std::move(elements);
        }
        else
        {
            Handle<ObjectImpl> object;
            if (!ReadObject(&object))
                return false;
            pHolder->Page = Handle<DataPageImpl>(object);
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
