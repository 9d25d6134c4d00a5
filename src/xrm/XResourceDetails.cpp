// Details classes, the data bank and the XML object ids of banks.
#include "xrm/XResourceDetails.h"

#include "xbase/QorObjectHelpers.h"
#include "xctr/XContainerDeclImpl.h"
#include "xctr/XMFImpl.h"
#include "xrm/XrmUnit.h"
#include "xs/XS_Exported.h"

// Registers the details classes and the data bank with g_XrmUnit, files details objects into a
// bank's typed arrays and makes the object ids of the XML form. AddDetails goes by the object's
// class and holds no state. GenerateId keeps a prefix and a counter between calls, so an id
// depends on the order in which objects are passed in.
QOR_DEFINE_CONTAINER(XRM_XRESOURCEDETAILS, &g_XrmUnit)
QOR_DEFINE_CONTAINER(XRM_XINTRESOURCEDETAILS, &g_XrmUnit)
QOR_DEFINE_CONTAINER(XRM_XUINTRESOURCEDETAILS, &g_XrmUnit)
QOR_DEFINE_CONTAINER(XRM_XSTRINGRESOURCEDETAILS, &g_XrmUnit)
QOR_DEFINE_CONTAINER(XRM_XFLOATRESOURCEDETAILS, &g_XrmUnit)
QOR_DEFINE_CONTAINER(XRM_XVECTORRESOURCEDETAILS, &g_XrmUnit)
QOR_DEFINE_CONTAINER(XRM_XCONTAINERRESOURCEDETAILS, &g_XrmUnit)
QOR_DEFINE_CONTAINER(XRM_XCOLORRESOURCEDETAILS, &g_XrmUnit)
QOR_DEFINE_CONTAINER(XRM_XDATABANK, &g_XrmUnit)

HRESULT XDataBank::AddDetails(XDataBank* pBank, XContainer* pDetails)
{
    if (!pBank || !pDetails)
        return E_INVALIDARG;
    // The first class that matches decides, in this order.
    if (QorIsKindOf<XIntResourceDetails>(pDetails))
        return QorMFAppendRef(pBank, &XDataBank::m_IntResources, pDetails);
    if (QorIsKindOf<XUintResourceDetails>(pDetails))
        return QorMFAppendRef(pBank, &XDataBank::m_UintResources, pDetails);
    if (QorIsKindOf<XStringResourceDetails>(pDetails))
        return QorMFAppendRef(pBank, &XDataBank::m_StringResources, pDetails);
    if (QorIsKindOf<XFloatResourceDetails>(pDetails))
        return QorMFAppendRef(pBank, &XDataBank::m_FloatResources, pDetails);
    if (QorIsKindOf<XVectorResourceDetails>(pDetails))
        return QorMFAppendRef(pBank, &XDataBank::m_VectorResources, pDetails);
    if (auto* pContainer = QorDynamicCast<XContainerResourceDetails>(pDetails))
    {
        // Both arrays hold XContainerResourceDetails, so the class alone cannot choose between
        // them; the class of the held value does.
        if (QorIsKindOf<XStringTable>(pContainer->m_pValue.Get()))
            return QorMFAppendRef(pBank, &XDataBank::m_StringTableResources, pDetails);
        return QorMFAppendRef(pBank, &XDataBank::m_ContainerResources, pDetails);
    }
    if (QorIsKindOf<XColorResourceDetails>(pDetails))
        return QorMFAppendRef(pBank, &XDataBank::m_ColorResources, pDetails);
    // A plain XResourceDetails ends here too, since no array takes the base class.
    return E_INVALIDARG;
}

HRESULT XrmObjectIdGenerator::GenerateId(XString* pId, IXSerializable* pObject)
{
    if (!pId)
        return E_POINTER;
    if (auto* pDetails = QorDynamicCast<XResourceDetails>(pObject))
    {
        *pId = pDetails->m_strName;
        m_strPrefix = pDetails->m_strName;
        // Numbering restarts for each details object: after one named Hero the next two other
        // objects get Hero-0 and Hero-1, and after Sword it begins again at Sword-0.
        m_uCounter = 0;
        return S_OK;
    }
    pId->Format("%s-%u", static_cast<const char*>(m_strPrefix), m_uCounter++);
    return S_OK;
}
