// The object list of an archive.
#include "xctr/XObjectList.h"

#include <cstring>

#include "xctr/XContainerDeclImpl.h"
#include "xctr/XMFImpl.h"

QOR_DEFINE_CONTAINER(XCTR_XOBJECTLIST, &g_XCtrUnit)

uint32_t XObjectList::GetObjectCount() const
{
    // An archive may hold more types than objects or the reverse: only
    // complete entries count.
    const uint32_t uTypes = m_Types.GetCount() / 4, uObjects = m_Objects.GetCount();
    // Nine type words and three objects give min(9 / 4, 3) = 2, so an index below this count is in
    // range for both arrays.
    return uTypes < uObjects ? uTypes : uObjects;
}

HRESULT XObjectList::GetObject(uint32_t uIndex, GUID* pType, XContainer** ppObject) const
{
    if (ppObject)
        *ppObject = nullptr;
    if (uIndex >= GetObjectCount())
    {
        if (pType)
            *pType = GUID{};
        return E_INVALIDARG;
    }
    if (pType)
        std::memcpy(pType, &m_Types.Elements<uint32_t>()[4 * uIndex], sizeof(GUID));
    if (ppObject)
        *ppObject = static_cast<XContainer*>(m_Objects.Elements<IXSerializable*>()[uIndex]);
    return S_OK;
}

// Unlike in GetObject, ppObject must not be null here: it is cleared before the search.
HRESULT XObjectList::FindObject(const GUID& type, uint32_t uNth, XContainer** ppObject) const
{
    *ppObject = nullptr;
    const uint32_t uCount = GetObjectCount();
    // The GUID test comes first, so uNth drops only on a match: with uNth = 1 the first match
    // lowers it to 0 and the second is returned.
    for (uint32_t i = 0; i < uCount; ++i)
        if (std::memcmp(&m_Types.Elements<uint32_t>()[4 * i], &type, sizeof(GUID)) == 0 && uNth-- == 0)
        {
            *ppObject = static_cast<XContainer*>(m_Objects.Elements<IXSerializable*>()[i]);
            // The n-th match ends the search even when its stored object is null; later matches
            // are not tried.
            return *ppObject ? S_OK : E_FAIL;
        }
    return E_FAIL;
}

HRESULT XObjectList::AddObject(const GUID& type, XContainer* pObject)
{
    if (!pObject)
        return E_POINTER;
    uint32_t uOld = 0;
    // uOld serves as the index of the first of the four new words, where the GUID is then copied.
    uint32_t* pTypes = QorMFGetWritableData<uint32_t>(this, &XObjectList::m_Types, &uOld, 4, kResizeRelative);
    if (!pTypes)
        return E_OUTOFMEMORY;
    std::memcpy(&pTypes[uOld], &type, sizeof(GUID));
    return QorMFAppendRef(this, &XObjectList::m_Objects, pObject);
}
