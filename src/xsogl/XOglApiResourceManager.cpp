#include "xsogl/XOglApiResourceManager.h"

#include <GL/gl.h>

#include <algorithm>

#include "platform/gl/XGlFunctions.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xbase/XDebug.h"
#include "xbase/XDxFieldManager.h"
#include "xctr/XContainer.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_SlShaders.h"
#include "xsogl/XSOglUnit.h"

QOR_IMPLEMENT_SINGLETON_CLASS(XOglApiResourceManager, XOglApiResourceManager, &CLSID_XOglApiResourceManager,
                              &g_XSOglUnit)

XOglApiResourceManager::ProgramDestroyer XOglApiResourceManager::c_pfnDestroyProgram = nullptr;

namespace
{
// Display lists and shading-language programs are bound to their owners
// too: nothing unregisters them when the owner dies, so a list-only record
// would keep a pointer to a dead owner (and the object) until ReleaseAll.
bool IsOwnerBound(uint32_t uKind)
{
    return uKind == kOglResourceTexture || uKind == kOglResourcePsProgram || uKind == kOglResourceDisplayList ||
           uKind == kOglResourceSlProgram;
}
} // namespace

void XOglApiResource::QorFinalRelease(QorClass*)
{
    if (m_pManager)
        m_pManager->Retire(this);
}

XOglApiResourceManager::XOglApiResourceManager()
{
    IXDxFieldManager* pFields =
        static_cast<IXDxFieldManager*>(QorGetRezur()->GetSingleton(CLSID_XDxFieldManager));
    if (!pFields)
        return;
    pFields->AddRef();
    m_pFieldManager = pFields;
    IXDxFieldDescriptor* pFound = pFields->FindDescriptor("OpenGLHandle");
    IXDxRefDescriptor* pField = nullptr;
    if (pFound)
        pFound->QueryInterface(IID_IXDxRefDescriptor, reinterpret_cast<void**>(&pField));
    else if ((pField = pFields->CreateRefDescriptor("OpenGLHandle")) != nullptr)
        pField->AddRef();
    m_pField = pField;
}

XOglApiResourceManager::~XOglApiResourceManager()
{
    // Anything still listed goes without touching GL (there may be no
    // context by now).
    for (XOglApiResource& r : m_Records)
        r.m_pManager = nullptr;
    m_Records.clear();
    if (m_pField)
        m_pField->Release();
    if (m_pFieldManager)
        m_pFieldManager->Release();
}

XOglApiResourceManager* XOglApiResourceManager::Get()
{
    // The class's create function makes the singleton once and returns it
    // after that.
    IXUnknown* pUnk = QorGetRezur()->CreateInstance(CLSID_XOglApiResourceManager);
    if (!pUnk)
        return nullptr;
    auto* p = static_cast<XOglApiResourceManager*>(static_cast<IXOglApiResourceManager*>(pUnk));
    p->AddRef();
    return p;
}

void XOglApiResourceManager::SetProgramDestroyer(ProgramDestroyer pfn)
{
    c_pfnDestroyProgram = pfn;
}

void XOglApiResourceManager::DeleteObject(uint32_t uKind, uint32_t uHandle)
{
    switch (uKind)
    {
    case kOglResourceTexture:
        if (g_Gl.DeleteTextures)
            g_Gl.DeleteTextures(1, &uHandle);
        break;
    case kOglResourceDisplayList:
        if (g_Gl.DeleteLists)
            g_Gl.DeleteLists(uHandle, 1);
        break;
    case kOglResourceSlProgram:
    case kOglResourcePsProgram:
        if (c_pfnDestroyProgram)
            c_pfnDestroyProgram(uHandle);
        break;
    case kOglResourceBuffer:
        if (g_Gl.DeleteBuffersARB)
            g_Gl.DeleteBuffersARB(1, &uHandle);
        break;
    default:
        QOR_CHECK(false, "false");
        break;
    }
}

HRESULT XOglApiResourceManager::Register(XContainer* pOwner, uint32_t uHandle, uint32_t uKind)
{
    if (!QOR_CHECK(pOwner != nullptr, "pCtr != 0"))
        return E_INVALIDARG;
    m_Records.emplace_back();
    XOglApiResource& r = m_Records.back();
    r.m_uKind = uKind;
    r.m_uHandle = uHandle;
    r.m_pOwner = pOwner;
    r.m_pManager = this;
    // The owner's field drops its old record (whose object goes if that was
    // the last reference) and takes the new one.
    if (IsOwnerBound(uKind) && m_pField)
    {
        m_pLiveOwner = pOwner;
        m_pField->Set(pOwner, static_cast<IXUnknown*>(&r));
        m_pLiveOwner = nullptr;
    }
    return S_OK;
}

// The owner's handle is zeroed only while it still names the deleted
// object: an owner registered again may already hold its new handle.
void XOglApiResourceManager::UpdateOwner(XContainer* pOwner, uint32_t uKind, uint32_t uHandle, bool bClearField)
{
    switch (uKind)
    {
    case kOglResourceTexture:
        if (XTextureStage* p = QorCast<XTextureStage>(pOwner); p && p->m_uApiHandle == uHandle)
            p->m_uApiHandle = 0;
        break;
    case kOglResourceDisplayList:
        if (XGeometry* p = QorCast<XGeometry>(pOwner); p && p->m_uDisplayList == uHandle)
            p->m_uDisplayList = 0;
        break;
    case kOglResourceSlProgram:
        // Compiled again on next use, as in a new GL context.
        if (XSlProg* p = QorCast<XSlProg>(pOwner); p && p->m_uApiHandle == uHandle)
        {
            p->m_uApiHandle = 0;
            p->SetChanged();
        }
        break;
    case kOglResourcePsProgram:
        if (XPsProg* p = QorCast<XPsProg>(pOwner); p && p->m_uApiHandle == uHandle)
        {
            p->m_uApiHandle = 0;
            p->SetChanged();
        }
        break;
    default:
        break;
    }
    if (bClearField && m_pField && !m_pField->IsEmpty(pOwner))
        m_pField->Set(pOwner, nullptr);
}

HRESULT XOglApiResourceManager::Unregister(XContainer* pOwner, uint32_t uKind)
{
    if (!QOR_CHECK(pOwner != nullptr, "pCtr != 0"))
        return E_INVALIDARG;
    // The owner's record of this kind: an owner may hold records of several
    // kinds (a program and a display list) and must lose the right one.
    auto it = std::find_if(m_Records.begin(), m_Records.end(),
                           [&](const XOglApiResource& r) { return r.m_pOwner == pOwner && r.m_uKind == uKind; });
    if (it == m_Records.end())
        return E_FAIL;
    const uint32_t uHandle = it->m_uHandle;
    XOglApiResource* pRecord = &*it;
    pRecord->m_pManager = nullptr;
    // An owner-bound record still held by its owner's field is let go there
    // first, so the field never points at a removed record.
    if (IsOwnerBound(uKind) && m_pField && m_pField->Get(pOwner) == static_cast<IXUnknown*>(pRecord))
        m_pField->Set(pOwner, nullptr);
    m_Records.erase(it);
    // The list-only kinds clear the owner's field.
    UpdateOwner(pOwner, uKind, uHandle, !IsOwnerBound(uKind));
    return S_OK;
}

void XOglApiResourceManager::Retire(XOglApiResource* pRecord)
{
    const uint32_t uKind = pRecord->m_uKind;
    const uint32_t uHandle = pRecord->m_uHandle;
    XContainer* pOwner = pRecord->m_pOwner;
    if (uKind > kOglResourceBuffer || uKind == kOglResourceNone)
    {
        QOR_CHECK(false, "false");
        return;
    }
    DeleteObject(uKind, uHandle);
    // Remove this very record (the owner may have a newer one of the kind).
    auto it = std::find_if(m_Records.begin(), m_Records.end(),
                           [&](const XOglApiResource& r) { return &r == pRecord; });
    if (it == m_Records.end())
        return;
    it->m_pManager = nullptr;
    m_Records.erase(it);
    // An owner that is being destroyed (its fields released from its
    // destructor) is not touched; one the ledger let go of is alive.
    if (pOwner == m_pLiveOwner)
        UpdateOwner(pOwner, uKind, uHandle, false);
}

HRESULT XOglApiResourceManager::RegisterTexture(XContainer* p, uint32_t u) { return Register(p, u, kOglResourceTexture); }
HRESULT XOglApiResourceManager::UnregisterTexture(XContainer* p, uint32_t) { return Unregister(p, kOglResourceTexture); }
HRESULT XOglApiResourceManager::RegisterSlProgram(XContainer* p, uint32_t u) { return Register(p, u, kOglResourceSlProgram); }
HRESULT XOglApiResourceManager::UnregisterSlProgram(XContainer* p, uint32_t) { return Unregister(p, kOglResourceSlProgram); }
HRESULT XOglApiResourceManager::RegisterPsProgram(XContainer* p, uint32_t u) { return Register(p, u, kOglResourcePsProgram); }
HRESULT XOglApiResourceManager::UnregisterPsProgram(XContainer* p, uint32_t) { return Unregister(p, kOglResourcePsProgram); }
HRESULT XOglApiResourceManager::RegisterDisplayList(XContainer* p, uint32_t u) { return Register(p, u, kOglResourceDisplayList); }
HRESULT XOglApiResourceManager::UnregisterDisplayList(XContainer* p, uint32_t) { return Unregister(p, kOglResourceDisplayList); }
HRESULT XOglApiResourceManager::RegisterBuffer(XContainer* p, uint32_t u) { return Register(p, u, kOglResourceBuffer); }
HRESULT XOglApiResourceManager::UnregisterBuffer(XContainer* p, uint32_t) { return Unregister(p, kOglResourceBuffer); }

HRESULT XOglApiResourceManager::ReleaseAll()
{
    while (!m_Records.empty())
    {
        XOglApiResource& r = m_Records.front();
        if (IsOwnerBound(r.m_uKind) && m_pField && m_pField->Get(r.m_pOwner) == static_cast<IXUnknown*>(&r))
        {
            // Dropping the owner's reference retires the record.
            m_pLiveOwner = r.m_pOwner;
            m_pField->Set(r.m_pOwner, nullptr);
            m_pLiveOwner = nullptr;
            continue;
        }
        // A list-only record (or one its owner no longer refers to) is
        // deleted and unlinked here; otherwise this loop would never end.
        const uint32_t uKind = r.m_uKind;
        const uint32_t uHandle = r.m_uHandle;
        XContainer* pOwner = r.m_pOwner;
        DeleteObject(uKind, uHandle);
        r.m_pManager = nullptr;
        m_Records.pop_front();
        UpdateOwner(pOwner, uKind, uHandle, !IsOwnerBound(uKind));
    }
    return S_OK;
}

uint32_t XOglApiResourceManager::GetHandle(XContainer* pOwner)
{
    if (!QOR_CHECK(pOwner != nullptr, "pCtr != 0") || !m_pField)
        return 0;
    IXUnknown* p = m_pField->Get(pOwner);
    return p ? static_cast<XOglApiResource*>(p)->m_uHandle : 0;
}

uint32_t XOglApiResourceManager::FindHandle(XContainer* pOwner, uint32_t uKind) const
{
    for (const XOglApiResource& r : m_Records)
        if (r.m_pOwner == pOwner && r.m_uKind == uKind)
            return r.m_uHandle;
    return 0;
}
