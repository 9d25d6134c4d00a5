// The descriptor base and the pooled creation every kind shares.
#include "xrm/XBaseResourceDescriptor.h"

#include "xctr/XContainerDeclImpl.h"
#include "xrm/XResourceInstance.h"

// Supplies the defaults and the counting on which the kinds' descriptors build. LoadFrom, Load,
// Unload and NextInstance only report and fail here, so a kind has to override those it uses,
// while CreateInstance and ReleaseInstance do nothing but count. The two pooled helpers call these
// counting versions by qualified name, since a virtual call would land in the kind's override and
// start over.
QOR_DEFINE_CONTAINER(XRM_XBASERESOURCEDESCRIPTOR, &g_XrmUnit)

uint32_t XBaseResourceDescriptor::c_uSectionInstanceCount[kMaxSections] = {};

HRESULT XBaseResourceDescriptor::Read(IXObjectInputStream* pStream)
{
    const HRESULT hr = XContainer::Read(pStream);
    if (XFAILED(hr))
        return hr;
    // The section id indexes the 200-entry section tables.
    return m_uSectionId < kMaxSections ? hr : E_FAIL;
}

HRESULT XBaseResourceDescriptor::LoadFrom(IXBaseResourceDescriptor*)
{
    QOR_CHECK(false, "false");
    return E_NOTIMPL;
}

HRESULT XBaseResourceDescriptor::Load()
{
    QOR_CHECK(false, "false");
    return E_NOTIMPL;
}

HRESULT XBaseResourceDescriptor::Unload()
{
    QOR_CHECK(false, "false");
    return E_NOTIMPL;
}

HRESULT XBaseResourceDescriptor::CreateInstance(IXResourceInstance**, const char*, bool)
{
    // The mask keeps a carry out of the upper bits: 0x7FFF plus 1 gives 0x8000, whose low 15 bits
    // are 0.
    m_uInstanceWord = (m_uInstanceWord & ~kInstanceMask) | ((m_uInstanceWord + 1) & kInstanceMask);
    return S_OK;
}

HRESULT XBaseResourceDescriptor::ReleaseInstance(IXResourceInstance*)
{
    m_uInstanceWord = (m_uInstanceWord & ~kInstanceMask) | ((m_uInstanceWord - 1) & kInstanceMask);
    return S_OK;
}

IXResourceInstance* XBaseResourceDescriptor::NextInstance(int32_t* pnPosition)
{
    QOR_CHECK(false, "false");
    if (pnPosition)
        *pnPosition = -1;
    return nullptr;
}

HRESULT GrmCreatePooledInstance(XBaseResourceDescriptor* pDescriptor, XResourceInstance* pInstance,
                                IXResourceInstance** ppOut, const char* pszLayers, bool bRealTime)
{
    pInstance->AddRef();
    if (*ppOut)
        (*ppOut)->Release();
    *ppOut = pInstance;
    const HRESULT hr = pInstance->Initialise(pDescriptor, pszLayers, bRealTime);
    if (XFAILED(hr))
    {
        // Neither count has been raised yet, so only the instance is undone here;
        // GrmCreateFromPool puts its index back.
        pInstance->AbandonInitialise();
        *ppOut = nullptr;
        return hr;
    }
    ++XBaseResourceDescriptor::c_uSectionInstanceCount[*pDescriptor->GetSectionId() % kMaxSections];
    return pDescriptor->XBaseResourceDescriptor::CreateInstance(ppOut, pszLayers, bRealTime);
}

HRESULT GrmReleasePooledInstance(XBaseResourceDescriptor* pDescriptor, IXResourceInstance* pInstance)
{
    pDescriptor->XBaseResourceDescriptor::ReleaseInstance(pInstance);
    // The section comes from the instance, and a count of 0 stays 0 instead of wrapping around.
    uint32_t& rCount = XBaseResourceDescriptor::c_uSectionInstanceCount[pInstance->GetSectionId() % kMaxSections];
    if (QOR_CHECK(rCount > 0, "c_uSectionInstanceCount[ sectionID ] > 0"))
        --rCount;
    return S_OK;
}
