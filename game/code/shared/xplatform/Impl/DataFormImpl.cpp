#include "xplatform/Impl/DataFormImpl.h"

#include "xbase/XDebug.h"

namespace XPlatform
{
DataFormImpl::DataFormImpl(uint32_t uCode, const XtsVector<char>& group, DataFormImpl* pInherit)
    : m_Code(uCode), m_Group(group), m_Inherit(pInherit)
{
}

DataFormImpl::DataFormImpl(const char* pszName, const char* pszGroup, DataFormImpl* pInherit)
    : DataFormImpl(HashName(pszName), XtsVector<char>(pszGroup), pInherit)
{
}

bool DataFormImpl::AddDesc(DataDescImpl* pDesc)
{
    if (!QOR_CHECK(pDesc != nullptr, "DataDesc != 0"))
        return false;
    QOR_CHECK(Search(pDesc->GetCode()) == nullptr, "Search(DataDesc->GetCode()) == 0");
    if (!QOR_CHECK(pDesc->GetOffs() >= m_Size, "DataDesc->GetOffs() >= m_Size"))
        return false;
    const uint64_t uEnd = static_cast<uint64_t>(pDesc->GetOffs()) + pDesc->GetSize();
    if (!QOR_CHECK(uEnd <= 0x7FFFFFFFu, "DataDesc->GetOffs() + DataDesc->GetSize() <= 0x7FFFFFFF"))
        return false;
    m_Descs.PushBack(Handle<DataDescImpl>(pDesc));
    m_Size = static_cast<uint32_t>(uEnd);
    if (pDesc->IsHolder())
        ++m_HolderCount;
    return true;
}

bool DataFormImpl::AddField(const char* pszName, uint32_t uClassId)
{
    Handle<DataDescImpl> desc(new DataDescImpl(pszName, uClassId, m_Size));
    return AddDesc(desc.Get());
}

DataDescImpl* DataFormImpl::Search(uint32_t uCode) const
{
    for (const Handle<DataDescImpl>& desc : m_Descs)
        if (desc->GetCode() == uCode)
            return desc.Get();
    return nullptr;
}
} // namespace XPlatform
