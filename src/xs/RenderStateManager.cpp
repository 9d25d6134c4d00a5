// The render-state manager: process-wide defaults per attribute kind and the
// per-draw-action cache of what was applied.
#include "xs/RenderStateManager.h"

#include <algorithm>

#include "xbase/QorObjectHelpers.h"
#include "qorhelp/IXResourceManager.h"
#include "xctr/XAction.h"
#include "xs/XSUnit.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Shaders.h"

// Sends a shape's render-state attributes to a bound draw action while skipping those already in
// force. One process-wide object builds a default attribute per kind; a manager copies those
// pointers into its own table and records beside it what it last dispatched. SetAction comes
// first, as it binds the action and takes the defaults; ComposeStates may then override some
// before ApplyStates compares both tables shape by shape. Class registration merely marks the
// defaults stale, and the next of these three calls fills in what is new through Sync. Managers
// sit in a linked list so that the shared object can reach their tables.
QOR_IMPLEMENT_SINGLETON_CLASS(XStateManager, XStateManager, &CLSID_XStateManager, &g_XSUnit)

namespace
{
XStateManagerSingleton* g_pTheSingleton = nullptr;

// A new object of a container class as a T (one reference), or null.
template <class T> T* NewOfClass(QorClass* pClass)
{
    if (!pClass)
        return nullptr;
    // The new object holds no reference yet, so the one added below is the reference the caller
    // owns.
    IXUnknown* pUnk = pClass->CreateInstance();
    // Container classes hand out their serialisable interface first.
    T* pObject = pUnk ? QorDynamicCast<T>(static_cast<IXSerializable*>(pUnk)) : nullptr;
    if (pObject)
        pObject->AddRef();
    else if (pUnk)
    {
        // An object that is not a T still has a count of zero; taking one reference and dropping
        // it lets it delete itself.
        pUnk->AddRef();
        pUnk->Release();
    }
    return pObject;
}
} // namespace

uint32_t XStateManagerSingleton::c_nAttributeCount = 0;
XStateManager* XStateManager::c_pFirst = nullptr;

// ---------------------------------------------------------------------------
// The process-wide defaults

XStateManagerSingleton* XStateManagerSingleton::Get()
{
    if (!g_pTheSingleton)
        g_pTheSingleton = new XStateManagerSingleton;
    return g_pTheSingleton;
}

void XStateManagerSingleton::Destroy()
{
    delete g_pTheSingleton;
    // Clearing the pointer lets a later Get build a fresh object, which starts stale and so
    // creates its defaults anew on its first Sync.
    g_pTheSingleton = nullptr;
}

XStateManagerSingleton::XStateManagerSingleton()
{
    // A class added later may be a new attribute kind (or the stage class).
    XContainerClass::ClassAdded().Connect(this, &XStateManagerSingleton::OnClassAdded);
    // Both connections end with this object, because has_slots disconnects them in its destructor.
    XContainerClass::IdsChanged().Connect(this, &XStateManagerSingleton::OnIdsChanged);
}

XStateManagerSingleton::~XStateManagerSingleton()
{
    // The managers hold the defaults without references: they forget them.
    for (XStateManager* pManager = XStateManager::GetFirst(); pManager; pManager = pManager->GetNext())
        pManager->ForgetDefaults();
    for (XAttribute* pDefault : m_Default)
        if (pDefault)
            pDefault->Release();
    m_Default.clear();
    if (m_pDefaultStage)
        m_pDefaultStage->Release();
    m_pDefaultStage = nullptr;
    c_nAttributeCount = 0;
}

void XStateManagerSingleton::OnClassAdded(uint32_t)
{
    // Setting a flag keeps registration cheap: any number of classes added in a row cost one pass
    // in the next Sync.
    m_bStale = true;
}

void XStateManagerSingleton::OnIdsChanged()
{
    m_bStale = true;
}

uint8_t XStateManagerSingleton::GetAttributeIndex(uint32_t nCtrId)
{
    return XAttributeKindMap::GetAttributeIndex(nCtrId);
}

XAttribute* XStateManagerSingleton::GetDefaultState(uint32_t nAttrId)
{
    if (!QOR_CHECK(nAttrId < m_Default.size(), "nAttrId < m_Default.size()"))
        return nullptr;
    return m_Default[nAttrId];
}

void XStateManagerSingleton::Sync()
{
    if (!m_bStale)
        return;
    // Cleared before the work, so that a class registered while defaults are being created marks
    // the table stale again and gets its own pass.
    m_bStale = false;
    // The kind map hands out at most 32 kinds, so the tables stay within
    // the per-call mask.
    const uint32_t nCount = XAttributeKindMap::GetAttributeCount();
    if (nCount > m_Default.size())
    {
        // Growing from 0 to 5 creates kinds 1 to 4, and growing from 5 to 7 creates 5 and 6.
        // Existing defaults keep their addresses, which the managers compare by. A kind whose
        // object cannot be made stays null and is passed over when states are applied.
        const uint32_t nOld = static_cast<uint32_t>(m_Default.size());
        m_Default.resize(nCount, nullptr);
        // Kind 0 is the root attribute class, which sets no state.
        for (uint32_t k = std::max(nOld, 1u); k < nCount; ++k)
            if (XAttribute* pDefault = NewOfClass<XAttribute>(XAttributeKindMap::GetAttributeClass(k)))
            {
                pDefault->SetInternalFlags(pDefault->GetInternalFlags() | kFlagDefault);
                m_Default[k] = pDefault;
                // Offered to the shared pool, so that an equal attribute
                // shared later is this one.
                if (IXResourceManager* pCache = QorGetResourceManager())
                    if (XAttribute* pShared = pCache->ShareAttribute(pDefault))
                        pShared->Release();
            }
    }
    c_nAttributeCount = static_cast<uint32_t>(m_Default.size());
    // True on the first pass, or after an earlier creation failed. Managers sized before the stage
    // existed hold null stage defaults, which the resize below replaces.
    const bool bNewStage = !m_pDefaultStage;
    if (bNewStage)
        m_pDefaultStage = NewOfClass<XTextureStage>(&XTextureStage::c_class);
    for (XStateManager* pManager = XStateManager::GetFirst(); pManager; pManager = pManager->GetNext())
    {
        // The shared table must be complete by now, because GrowTables reads the new defaults back
        // out of it.
        pManager->GrowTables(c_nAttributeCount);
        if (bNewStage && m_pDefaultStage)
            pManager->ResizeStageStates(std::max(pManager->GetStageCount(), 1u));
    }
}

// ---------------------------------------------------------------------------
// The per-action cache

XStateManager* QorGetStateManager()
{
    return QorGetSingleton<XStateManager>();
}

XStateManager::XStateManager()
{
    m_pNext = c_pFirst;
    c_pFirst = this;
}

XStateManager::~XStateManager()
{
    // Walks the links rather than the managers, so unlinking the head (c_pFirst) and unlinking a
    // later entry are the same assignment.
    XStateManager** ppLink = &c_pFirst;
    while (*ppLink && *ppLink != this)
        ppLink = &(*ppLink)->m_pNext;
    if (QOR_CHECK(*ppLink != nullptr, "pMgr != 0"))
        *ppLink = m_pNext;
}

void XStateManager::ForgetDefaults()
{
    // The tables are emptied but keep their lengths, so indices valid before the call stay valid.
    ++m_uEpoch;
    std::fill(m_DefaultState.begin(), m_DefaultState.end(), nullptr);
    std::fill(m_ApiState.begin(), m_ApiState.end(), nullptr);
    std::fill(m_DefaultStageState.begin(), m_DefaultStageState.end(), nullptr);
    std::fill(m_ApiStageState.begin(), m_ApiStageState.end(), nullptr);
}

void XStateManager::GrowTables(uint32_t nCount)
{
    ++m_uEpoch;
    const uint32_t nOld = static_cast<uint32_t>(m_DefaultState.size());
    if (nCount <= nOld)
        return;
    // Both kind tables grow together; RestoreDefaults refuses to run when their lengths differ.
    m_DefaultState.resize(nCount, nullptr);
    m_ApiState.resize(nCount, nullptr);
    XStateManagerSingleton* pSingleton = XStateManagerSingleton::Get();
    for (uint32_t i = nOld; i < nCount; ++i)
        m_DefaultState[i] = pSingleton->GetDefaultState(i);
}

HRESULT XStateManager::Dispatch(XContainer* pAttribute)
{
    ++m_uEpoch;
    // With no action bound nothing is sent and the call counts as a success.
    return m_pActionBase ? QorApplyAction(m_pActionBase, pAttribute) : S_OK;
}

HRESULT XStateManager::SetAction(IXAction* pAction, XActionBase* pActionBase)
{
    ++m_uEpoch;
    m_pAction = pAction;
    m_pActionBase = pActionBase;
    XStateManagerSingleton* pSingleton = XStateManagerSingleton::Get();
    pSingleton->Sync();
    const uint32_t nCount = XStateManagerSingleton::c_nAttributeCount;
    // Overrides from an earlier ComposeStates are dropped here, while the applied table keeps its
    // entries.
    m_DefaultState.assign(nCount, nullptr);
    m_ApiState.resize(nCount, nullptr);
    for (uint32_t i = 0; i < nCount; ++i)
        m_DefaultState[i] = pSingleton->GetDefaultState(i);
    return ResizeStageStates(1);
}

HRESULT XStateManager::ResizeStageStates(uint32_t nStages)
{
    ++m_uEpoch;
    // Entries below the new count survive and those above are lost: going from 3 stages to 1 and
    // back to 3 leaves stages 1 and 2 null, so their next attribute is dispatched.
    m_ApiStageState.resize(nStages, nullptr);
    m_DefaultStageState.assign(nStages, XStateManagerSingleton::Get()->GetDefaultStage());
    return S_OK;
}

HRESULT XStateManager::ComposeStates(XAttribute* const* ppAttributes, uint32_t nCount)
{
    ++m_uEpoch;
    XStateManagerSingleton* pSingleton = XStateManagerSingleton::Get();
    pSingleton->Sync();
    // Every kind is reset first, so overrides of the previous call do not linger in kinds this
    // call leaves out.
    for (uint32_t i = 0; i < m_DefaultState.size(); ++i)
        m_DefaultState[i] = pSingleton->GetDefaultState(i);
    for (uint32_t i = 0; ppAttributes && i < nCount; ++i)
    {
        XAttribute* pAttribute = ppAttributes[i];
        if (!pAttribute)
            continue;
        const uint32_t nAttrId = pAttribute->GetAttributeIndex();
        // The pointer is stored without a reference, so the caller must keep the attribute alive
        // while it stays in the table.
        if (QOR_CHECK(nAttrId < m_DefaultState.size(), "nAttrId < m_DefaultState.size()"))
            m_DefaultState[nAttrId] = pAttribute;
    }
    return S_OK;
}

XAttribute* const* XStateManager::GetStateSet(uint32_t* pnCount)
{
    if (pnCount)
        *pnCount = static_cast<uint32_t>(m_DefaultState.size());
    // Points into the manager's own vector, so the array must be fetched again after a call that
    // may resize the tables.
    return m_DefaultState.data();
}

HRESULT XStateManager::ApplyStates(XAttribute* const* ppAttributes, uint32_t nCount)
{
    XStateManagerSingleton::Get()->Sync();
    QOR_CHECK(XStateManagerSingleton::c_nAttributeCount <= kMaxAttributeCount,
              "XStateManagerSingleton::c_nAttributeCount <= kMaxAttributeCount");
    // Capped at 32 so that the shifts below stay within the 32-bit mask.
    const uint32_t nKinds = static_cast<uint32_t>(std::min<size_t>(m_ApiState.size(), kMaxAttributeCount));
    uint32_t uMask = 0;
    for (uint32_t i = 0; ppAttributes && i < nCount; ++i)
    {
        XAttribute* pAttribute = ppAttributes[i];
        // An attribute marked absent leaves its kind to the default.
        if (!pAttribute || (pAttribute->GetInternalFlags() & XStateManagerSingleton::kFlagAbsent))
            continue;
        const uint32_t n = pAttribute->GetAttributeIndex();
        if (n >= nKinds)
            continue;
        // The changed bit catches an attribute edited in place, whose address alone would look
        // already applied.
        if (m_ApiState[n] != pAttribute || pAttribute->IsChanged())
        {
            pAttribute->ClearChanged();
            Dispatch(pAttribute);
            m_ApiState[n] = pAttribute;
        }
        // Set even when the dispatch was skipped, since the shape still claims the kind. Kinds 2
        // and 5 give the mask 0x24, and the loop below then considers defaults for 1, 3, 4, 6 and
        // so on.
        uMask |= 1u << n;
    }
    for (uint32_t i = 1; i < nKinds; ++i)
    {
        XAttribute* pDefault = m_DefaultState[i];
        if ((uMask & (1u << i)) || !pDefault)
            continue;
        if (pDefault != m_ApiState[i] || pDefault->IsChanged())
        {
            pDefault->ClearChanged();
            Dispatch(pDefault);
            m_ApiState[i] = pDefault;
        }
    }
    return S_OK;
}

HRESULT XStateManager::SetStageState(XTextureStage* pStage, uint32_t nStage)
{
    if (nStage >= m_DefaultStageState.size() || !pStage)
        return S_OK;
    if (m_ApiStageState[nStage] == pStage)
        return S_OK;
    // Recorded before the dispatch, so a failing result goes to the caller but the same stage
    // object is not sent again until its entry is cleared.
    m_ApiStageState[nStage] = pStage;
    return Dispatch(pStage);
}

HRESULT XStateManager::InvalidateFirstStage()
{
    ++m_uEpoch;
    // A null entry matches no stage, as SetStageState turns null away, so the next attribute for
    // stage 0 is dispatched.
    if (!m_ApiStageState.empty())
        m_ApiStageState[0] = nullptr;
    return S_OK;
}

HRESULT XStateManager::Invalidate(QorClass* pClass)
{
    ++m_uEpoch;
    if (!pClass)
        return S_OK;
    const uint32_t n = XStateManagerSingleton::GetAttributeIndex(pClass->GetContainerId());
    // A kind beyond the table has no record to clear and is ignored.
    if (n < m_ApiState.size())
        m_ApiState[n] = nullptr;
    return S_OK;
}

HRESULT XStateManager::RestoreDefaults()
{
    if (!QOR_CHECK(m_ApiState.size() == m_DefaultState.size(), "m_ApiState.size() == m_DefaultState.size()"))
        return E_FAIL;
    for (uint32_t i = 0; i < m_DefaultState.size(); ++i)
    {
        XAttribute* pDefault = m_DefaultState[i];
        if (!pDefault || pDefault == m_ApiState[i])
            continue;
        const HRESULT hr = Dispatch(pDefault);
        if (XFAILED(hr))
            return hr;
        // Recorded after success, so a failed kind is tried again by the next call, while kinds
        // restored before it are skipped.
        m_ApiState[i] = pDefault;
    }
    return S_OK;
}

void XStateManager::ForgetApiStates()
{
    ++m_uEpoch;
    // Stage records are left alone; clearing the first of those is InvalidateFirstStage's job.
    std::fill(m_ApiState.begin(), m_ApiState.end(), nullptr);
}

XContainer* XStateManager::GetApiState(uint32_t nAttrId) const
{
    return nAttrId < m_ApiState.size() ? m_ApiState[nAttrId] : nullptr;
}

XContainer* XStateManager::GetApiStageState(uint32_t nStage) const
{
    return nStage < m_ApiStageState.size() ? m_ApiStageState[nStage] : nullptr;
}
