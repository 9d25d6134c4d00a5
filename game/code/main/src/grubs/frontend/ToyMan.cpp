/*
 * Builds the toys described by resource groups, then shows, hides and re-moods them as layers and
 * menus change. Create sets the manager's name, mode and toy group before Initialise runs, because
 * LoadToys filters by them; each accepted record passes through AddToyOfClass into a table slot.
 * Calls by toy ID walk that table with FindNextToy and a cursor held by the caller, while layer
 * calls compare each toy with m_Layer. A player change only sets a flag, which the next
 * LogicalUpdate turns into a refresh. The remembered layer name and the scene script source are
 * file-level state and outlive any one manager.
 */
#include "grubs/frontend/ToyMan.h"

#include <cstring>
#include <strings.h>

#include "grubs/Input/UserMan.h"
#include "grubs/framework/Dictionary.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ResourceGroupToys.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/Trackable.h"
#include "grubs/frontend/ToyBase.h"
#include "grubs/frontend/ToyCamera.h"
#include "grubs/frontend/ToyGrub.h"
#include "grubs/frontend/ToyIds.h"
#include "grubs/frontend/ToyMesh.h"
#include "grubs/frontend/ToyMoody.h"
#include "grubs/frontend/ToyParticle.h"
#include "grubs/frontend/ToyPositioned.h"
#include "qorhelp/IXRenderManager.h"
#include "script/ScriptToken.h"
#include "xbase/XDebug.h"
#include "xrender/SceneScript.h"
#include "qorhelp/IXCamera.h"

QOR_IMPLEMENT_TASK_CLASS(ToyMan, BaseManager, XEntityClass, &CLSID_ToyMan, &g_GameUnit)

ToyMan* ToyMan::c_pTheInstance = nullptr;

namespace
{
// The front end's last shown layer, for "LAST".
char g_szLastLayer[ToyMan::kLastLayerSize] = {};

// Gives null while there is no application, render manager or script, so callers test the result
// before using it.
SceneScript* RendererSceneScript()
{
    GameApp* pApp = GameApp::Get();
    IXRenderManager* pRenderer = pApp ? pApp->GetRenderManager() : nullptr;
    return pRenderer ? pRenderer->GetSceneScript() : nullptr;
}
// HideLayer and NudgeCombineLayersCamera reach the scene script through this pointer. It is never
// null, since SetSceneScriptSource puts the renderer's function back when given null.
SceneScript* (*g_pfnSceneScript)() = &RendererSceneScript;

const char* const c_apszClearingPasses[] = {"InitialFluidClear", "InitialSmokeClear", "FluidClear2",
                                            "FluidClear3",       "FluidClear4",       "FluidClear5"};

// The test to make before casting a table entry to ToyMoody, as the table holds plain ToyBase
// pointers.
bool IsMoody(const ToyBase* pToy)
{
    return pToy && pToy->IsType(kToyType_Moody);
}

// The variable store's order: the case-insensitive name hash as an
// unsigned number, then the name without regard to case.
int CompareVariable(uint32_t uHash, const char* pszName, const Script::Datum* pChild)
{
    // Hashes are compared rather than subtracted: as unsigned numbers 0x80000000 sorts after 1,
    // while a difference squeezed into an int could come out with the wrong sign. The name decides
    // only when two hashes are equal.
    const uint32_t uOther = pChild->GetNameHash();
    if (uHash != uOther)
        return uHash < uOther ? -1 : 1;
    return strcasecmp(pszName, pChild->GetName().GetText());
}
} // namespace

ToyMan::ToyMan()
{
    // The first manager constructed registers itself, and a later one leaves that registration
    // alone.
    c_pTheInstance = c_pTheInstance ? c_pTheInstance : this;
}

ToyMan::~ToyMan()
{
    // Does nothing if Shutdown has already released the store, because the pointer is null by
    // then.
    ReleaseVariableStore();
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

void ToyMan::SetSceneScriptSource(SceneScript* (*pfnSource)())
{
    g_pfnSceneScript = pfnSource ? pfnSource : &RendererSceneScript;
}

// --- Creation ------------------------------------------------------------------

ToyMan* ToyMan::Create(bool bInGame, const char* pszName)
{
    // A manager that exists is kept, with the dictionary its toys' ids
    // live in.
    if (!QOR_CHECK(c_pTheInstance == nullptr, "Already been created"))
        return c_pTheInstance;
    // The dictionary is kept as it is: by the time either manager is made,
    // other objects hold ids in it (the director service and the scroll
    // cells of the front end, a match's entities), and a reset would void
    // them.
    ToyMan* pMan = static_cast<ToyMan*>(ToyMan::c_class.CreateInstance());
    if (!pMan)
        return nullptr;
    // This reference keeps the manager alive through Initialise and AddChild, until the task tree
    // can hold it.
    pMan->AddRef();
    c_pTheInstance = pMan;
    // Name, in-game flag and toy group must all be set before Initialise: LoadToys reads them to
    // choose which records become toys.
    pMan->SetName(pszName);
    pMan->m_InGame = bInGame ? 1 : 0;
    ResourceGroupToys::SelectToyGroup(bInGame ? kResourceType_GameToys : kResourceType_FeToys);
    if (!bInGame)
    {
        // The store holds the datum pool for as long as it lives.
        Script::Datum::Init();
        pMan->m_pVariableStore = new Script::Datum;
        pMan->m_pVariableStore->AddRef();
        pMan->m_pVariableStore->SetNameText("Variables");
    }
    // The toys become children of the manager here, before the manager itself joins the tree.
    pMan->Initialise();
    TaskMan* pTaskMan = TaskMan::GetInstance();
    if (pTaskMan && pTaskMan->GetRoot())
        pTaskMan->AddChild(pTaskMan->GetRoot(), pMan);
    // The static is returned instead of pMan because the destructor clears it. If this Release
    // drops the last reference, the caller gets null and not a dangling pointer.
    pMan->Release();
    return c_pTheInstance;
}

ToyMan* ToyMan::CreateFrontEnd()
{
    return Create(false, "");
}

ToyMan* ToyMan::CreateInGame(const char* pszBackground)
{
    return Create(true, pszBackground);
}

void ToyMan::Destroy()
{
    ToyMan* pMan = c_pTheInstance;
    if (!pMan)
        return;
    // Keeps the object alive while the tree lets go of it, so that pMan can still be used below.
    pMan->AddRef();
    TaskMan* pTaskMan = TaskMan::GetInstance();
    TaskObject* pParent = pMan->GetParent();
    // RemoveChild shuts the manager down; one outside the tree is shut
    // down here.
    if (pTaskMan && pParent)
        pTaskMan->RemoveChild(pParent, pMan);
    else
        pMan->Shutdown();
    // Cleared only after the shutdown, so GetInstance still answers while the toys are being
    // released.
    c_pTheInstance = nullptr;
    pMan->Release();
}

// --- Task object ---------------------------------------------------------------

int32_t ToyMan::LogicalUpdate(uint32_t)
{
    if (m_RefreshPending)
    {
        // Cleared before the refresh, so a request raised while the toys are being shown is kept
        // for the next update. Several requests between two updates lead to one refresh.
        m_RefreshPending = 0;
        RefreshToysById("ChangeUniformToy");
    }
    return 33;
}

void ToyMan::Shutdown()
{
    // The grubs' shared posers go first: the toys that borrowed them are
    // released next.
    ToyGrub::ReleaseAll();
    for (QorPtr<ToyBase>& rToy : m_pToys)
        rToy = nullptr;
    m_ToyCount = 0;
    ReleaseVariableStore();
}

void ToyMan::ReleaseVariableStore()
{
    if (!m_pVariableStore)
        return;
    // The store is itself a Datum, so it has to go before Term ends the pool that Create started
    // with Init. Nulling the pointer in between keeps Term from running twice for one Init.
    m_pVariableStore->Release();
    m_pVariableStore = nullptr;
    Script::Datum::Term();
}

uint32_t ToyMan::SaveData(uint8_t* pDest)
{
    // The order and widths here must match LoadData and kBlockSize: 1 + 4 + 4 + 4 = 13 bytes,
    // followed by the TaskObject data. A field added to one of the three has to be added to the
    // others. The pending refresh, the highlight and the variables are not part of the block.
    ToySnapWriter w(pDest);
    w(m_InGame);
    w(m_ToyCount);
    w(m_Layer);
    w(m_Name);
    return w.Size() + TaskObject::SaveData(w.Next());
}

uint32_t ToyMan::LoadData(const uint8_t* pSource)
{
    // Reads the fields in the order SaveData wrote them, then hands the rest of the buffer to
    // TaskObject. The table is not touched: only the count, layer and name ids change.
    ToySnapReader r(pSource);
    r(m_InGame);
    r(m_ToyCount);
    r(m_Layer);
    r(m_Name);
    return r.Size() + TaskObject::LoadData(r.Next());
}

// --- Loading -------------------------------------------------------------------

template <class Toy, class Record>
HRESULT ToyMan::AddToyOfClass(uint32_t uGroup, HRESULT (*pfnRead)(uint32_t, Record*),
                              void (*pfnCopy)(Toy*, const Record&))
{
    // pfnRead fills the record for one toy class and pfnCopy hands it to the new toy. The capacity
    // and duplicate checks come before CreateInstance, so a rejected record creates no object.
    Record data;
    if (XFAILED(pfnRead(uGroup, &data)))
        return E_FAIL;
    if (!QOR_CHECK(m_ToyCount < kMaxToys, "Too many toys being added"))
        return E_FAIL;
    // Mode 0 also finds inactive toys, so a hidden toy still blocks a second one with its name.
    if (!QOR_CHECK(FindToyIndex(data.GroupName, 0) < 0, "Already added this toy"))
        return E_FAIL;
    Toy* pToy = static_cast<Toy*>(Toy::c_class.CreateInstance());
    if (!pToy)
        return E_FAIL;
    // Holds a reference until AddToy has stored the toy in the table, whether or not there is a
    // task manager to hold one.
    QorPtr<ToyBase> hold(pToy);
    pToy->Initialise();
    if (TaskMan* pTaskMan = TaskMan::GetInstance())
        pTaskMan->AddChild(this, pToy);
    // The record is copied before the toy enters the table, so a look-up by ID does not meet a toy
    // without its data.
    pfnCopy(pToy, data);
    return AddToy(pToy);
}

void ToyMan::LoadToys()
{
    // A group that cannot be read, or that belongs elsewhere, is skipped and the loop goes on; one
    // bad record does not stop the rest from loading.
    const uint32_t uCount = ResourceGroupToys::GetToyCount();
    for (uint32_t u = 0; u < uCount; ++u)
    {
        const char* pszName = nullptr;
        if (XFAILED(ResourceGroupToys::GetToyName(u, &pszName)))
            continue;
        // A name id of ~0u turns the background filter off. Otherwise a manager named "Beach"
        // takes groups whose background is "Beach" or "ALLGAME" and passes over "Farm".
        if (m_Name != ~0u)
        {
            const char* pszBackground = nullptr;
            if (XFAILED(ResourceGroupToys::GetBackground(u, &pszBackground)) || !pszBackground)
                continue;
            const XString name = GetName();
            if (!(name == pszBackground) && std::strcmp(pszBackground, "ALLGAME") != 0)
                continue;
        }
        // Passes over a toy already in the table without the report that the same check in
        // AddToyOfClass would raise, so calling LoadToys again adds only what is absent.
        if (FindToyIndex(pszName, 0) >= 0)
            continue;
        const char* pszType = nullptr;
        if (XFAILED(ResourceGroupToys::GetToyType(u, &pszType)) || !pszType)
            continue;
        // Type names must match exactly, including case: "grub" would end in the unknown type
        // report. The lambdas capture nothing, which is what lets them convert to the plain
        // function pointer pfnCopy.
        if (std::strcmp(pszType, "Grub") == 0)
            AddToyOfClass<ToyGrub, ToyGrubData>(u, &ResourceGroupToys::GetGrubData,
                                                [](ToyGrub* p, const ToyGrubData& d) { p->ReadGrubData(d); });
        else if (std::strcmp(pszType, "Cursor") == 0)
            AddToyOfClass<ToyCursor, ToyCursorData>(u, &ResourceGroupToys::GetCursorData,
                                                    [](ToyCursor* p, const ToyCursorData& d) { p->ReadCursorData(d); });
        else if (std::strcmp(pszType, "Locator") == 0)
            AddToyOfClass<ToyLocator, ToyPositionData>(
                u, &ResourceGroupToys::GetPositionData,
                [](ToyLocator* p, const ToyPositionData& d) { p->ReadPositionData(d); });
        else if (std::strcmp(pszType, "Camera") == 0)
        {
            // The test sits inside the Camera branch, so a match drops the camera quietly instead
            // of falling through to the unknown type report.
            if (!m_InGame)
                AddToyOfClass<ToyCamera, ToyCameraData>(u, &ResourceGroupToys::GetCameraData,
                                                        [](ToyCamera* p, const ToyCameraData& d) { p->ReadCameraData(d); });
        }
        else if (std::strcmp(pszType, "Mesh") == 0)
            AddToyOfClass<ToyMesh, ToyMeshData>(u, &ResourceGroupToys::GetMeshData,
                                                [](ToyMesh* p, const ToyMeshData& d) { p->ReadMeshData(d); });
        else if (std::strcmp(pszType, "Particle") == 0)
            AddToyOfClass<ToyParticle, ToyParticleData>(
                u, &ResourceGroupToys::GetParticleData,
                [](ToyParticle* p, const ToyParticleData& d) { p->ReadParticleData(d); });
        else if (std::strcmp(pszType, "Mood") == 0)
            AddToyOfClass<ToyMoody, ToyMoodData>(u, &ResourceGroupToys::GetMoodData,
                                                 [](ToyMoody* p, const ToyMoodData& d) { p->ReadMoodData(d); });
        else
            QOR_CHECK(false, "UNKNOWN TOY TYPE");
    }
}

// Takes the lowest free slot and tells the toy its index. The look-ups return that stored index,
// so it must agree with the slot for as long as the toy is in the table. pToy must not be null.
HRESULT ToyMan::AddToy(ToyBase* pToy)
{
    if (!QOR_CHECK(m_ToyCount < kMaxToys, "Too many toys being added"))
        return E_FAIL;
    for (uint32_t u = 0; u < kMaxToys; ++u)
        if (!m_pToys[u])
        {
            m_pToys[u] = pToy;
            pToy->SetTableIndex(static_cast<int32_t>(u));
            ++m_ToyCount;
            return S_OK;
        }
    return E_FAIL;
}

// --- Finding toys --------------------------------------------------------------

int32_t ToyMan::FindToyIndex(const char* pszId, uint32_t uMode)
{
    // Any mode other than 1 includes inactive toys.
    uint32_t uCursor = 0;
    const ToyBase* pToy = FindNextToy(&uCursor, pszId, uMode == 1);
    return pToy ? pToy->GetTableIndex() : -1;
}

ToyBase* ToyMan::FindNextToy(uint32_t* pCursor, const char* pszId, bool bActiveOnly)
{
    // The caller starts the cursor at 0 and passes it back unchanged. With matches in slots 3 and
    // 7, the calls return slot 3 (cursor 4), slot 7 (cursor 8), then null (cursor 128), and null
    // again from then on. All 128 slots are scanned, not just m_ToyCount of them, since empty
    // slots are allowed between toys.
    for (uint32_t u = *pCursor; u < kMaxToys; ++u)
    {
        ToyBase* pToy = m_pToys[u].Get();
        if (!pToy || (bActiveOnly && !pToy->IsToyActive()))
            continue;
        if (pToy->MatchesId(pszId))
        {
            *pCursor = u + 1;
            return pToy;
        }
    }
    *pCursor = kMaxToys;
    return nullptr;
}

ToyBase* ToyMan::FindNextToyOfType(uint32_t* pCursor, uint32_t uMask, bool bActiveOnly)
{
    // The same walk as FindNextToy, with a type mask in place of the ID.
    for (uint32_t u = *pCursor; u < kMaxToys; ++u)
    {
        ToyBase* pToy = m_pToys[u].Get();
        if (!pToy || (bActiveOnly && !pToy->IsToyActive()))
            continue;
        if (pToy->IsType(uMask))
        {
            *pCursor = u + 1;
            return pToy;
        }
    }
    *pCursor = kMaxToys;
    return nullptr;
}

ToyBase* ToyMan::GetToy(uint32_t uIndex, bool bActiveOnly)
{
    if (!QOR_CHECK(uIndex < kMaxToys, "Toy index too high"))
        return nullptr;
    ToyBase* pToy = m_pToys[uIndex].Get();
    return pToy && (!bActiveOnly || pToy->IsToyActive()) ? pToy : nullptr;
}

HRESULT ToyMan::CheckToyLayer(uint32_t uIndex)
{
    // S_FALSE is a success code, so a caller that wants only toys of the current layer must
    // compare with S_OK and not use XFAILED.
    if (!QOR_CHECK(uIndex < kMaxToys, "Toy index too high"))
        return E_FAIL;
    const ToyBase* pToy = m_pToys[uIndex].Get();
    if (!pToy || pToy->IsAllLayers() || pToy->GetLayerId() == m_Layer)
        return S_OK;
    return S_FALSE;
}

HRESULT ToyMan::GetToyHandle(uint32_t uIndex, uint32_t* puHandle)
{
    if (!QOR_CHECK(uIndex < kMaxToys, "Idex too high"))
        return E_FAIL;
    ToyBase* pToy = m_pToys[uIndex].Get();
    // An inactive toy is reported, whereas an empty slot or a toy without a position just fails.
    // The output is written only on success.
    if (!pToy || !QOR_CHECK(pToy->IsToyActive(), "The toy is not active") || !pToy->IsType(kToyType_Positioned))
        return E_FAIL;
    *puHandle = pToy->GetHandle().m_uValue;
    return S_OK;
}

HRESULT ToyMan::GetToyPosition(const char* pszId, XVector3f* pPosition)
{
    if (!QOR_CHECK(pszId && *pszId, "There must be a named toy"))
        return E_FAIL;
    // Only the first match in slot order is tried, and GetToyHandle then requires it to be active
    // and positioned.
    const int32_t nIndex = FindToyIndex(pszId, 0);
    uint32_t uHandle = 0;
    if (nIndex < 0 || XFAILED(GetToyHandle(static_cast<uint32_t>(nIndex), &uHandle)))
        return E_FAIL;
    TrackableValue value;
    // The position is read through the trackable property system by handle, and the type is
    // checked before the value is unpacked as a vector.
    if (!value.Peek(TrackableHandle(uHandle), PropertyCode::Pos3) || value.GetType() != TrackableValue::kt_Vector3)
        return E_FAIL;
    value.GetVector3(pPosition->x, pPosition->y, pPosition->z);
    return S_OK;
}

// --- Layers --------------------------------------------------------------------

const char* ToyMan::GetLastLayer()
{
    return g_szLastLayer;
}

void ToyMan::ClearLastLayer()
{
    // After this, SetLayer("LAST") resolves to an empty name, which hides the current layer and
    // shows nothing.
    g_szLastLayer[0] = '\0';
}

XString ToyMan::GetLayerName() const
{
    return ToyBase::Text(m_Layer);
}

void ToyMan::SetLayer(const char* pszName)
{
    XString name(pszName ? pszName : "");
    // The comparison uses the name as passed, before "LAST" is resolved. Asking for "LAST" while
    // that layer is up therefore takes the full hide and show below.
    if (m_Layer != ~0u && GetLayerName() == name)
    {
        // The same layer again: its scene may have been built anew, so the
        // shown toys hang themselves on it again.
        for (QorPtr<ToyBase>& rToy : m_pToys)
            if (ToyBase* pToy = rToy.Get(); pToy && pToy->IsToyActive() && pToy->IsType(kToyType_Positioned))
                static_cast<ToyPositioned*>(pToy)->Reattach();
        return;
    }
    // Empty names are not remembered, so "Shop", then "", then "LAST" brings "Shop" back. A name
    // of up to 63 characters fits with its terminator; a longer one is still shown but leaves the
    // remembered name as it was.
    if (!m_InGame && !name.IsEmpty())
    {
        if (name == "LAST")
            name = g_szLastLayer;
        else if (name.GetLength() < kLastLayerSize)
        {
            std::memcpy(g_szLastLayer, static_cast<const char*>(name), name.GetLength());
            g_szLastLayer[name.GetLength()] = '\0';
        }
    }
    // Must come before m_Layer changes, because HideLayer picks the toys to hide by the old value.
    HideLayer();
    m_Layer = ToyBase::Id(name);
    if (name.IsEmpty())
        return;
    for (QorPtr<ToyBase>& rToy : m_pToys)
    {
        ToyBase* pToy = rToy.Get();
        if (!pToy || !pToy->IsAvailable())
            continue;
        // HideLayer leaves all-layers toys up, so they need showing here only while their first
        // show is pending. Layer changes pass true to Show and Hide; the calls by toy ID pass
        // false.
        if ((pToy->IsAllLayers() && pToy->IsFirstShowPending()) || pToy->GetLayerId() == m_Layer)
            pToy->Show(true);
    }
}

void ToyMan::HideLayer()
{
    // With no named layer up there is nothing to hide and the clearing passes are left alone, but
    // m_Layer is still reset below.
    if (m_Layer != ~0u && !GetLayerName().IsEmpty())
    {
        for (QorPtr<ToyBase>& rToy : m_pToys)
        {
            ToyBase* pToy = rToy.Get();
            if (pToy && !pToy->IsAllLayers() && pToy->GetLayerId() == m_Layer)
                pToy->Hide(true);
        }
        // The pipeline runs its clearing passes again; a script or pass that
        // is missing is skipped.
        if (SceneScript* pScript = g_pfnSceneScript())
            for (const char* pszPass : c_apszClearingPasses)
                if (ScenePass* pPass = pScript->FindPass(pszPass))
                    pPass->SetEnabled(true);
    }
    m_Layer = ~0u;
}

void ToyMan::HideForegroundToys()
{
    // Works on the toys' own layer text and leaves m_Layer as it is, so the current layer still
    // counts as shown.
    for (QorPtr<ToyBase>& rToy : m_pToys)
    {
        ToyBase* pToy = rToy.Get();
        if (pToy && pToy->IsToyActive() && pToy->IsType(kToyType_Positioned) &&
            std::strcmp(Dictionary::PeekString(pToy->GetLayerId()), "FOREGROUND") == 0)
            pToy->Hide(false);
    }
}

void ToyMan::ReactToMenu()
{
    if (m_InGame)
        return;
    // At once, not after what they are doing: the menu opens now. Grubs
    // in a sequence of their own (not following moods) are left to it.
    uint32_t uCursor = 0;
    // The cast relies on grubs being moody toys. Unlike either mode of ChangeMoods, this respects
    // IsMoodAvailable and also interrupts the toy.
    while (ToyBase* pToy = FindNextToyOfType(&uCursor, kToyType_Grub, true))
        if (static_cast<ToyMoody*>(pToy)->IsMoodAvailable())
            static_cast<ToyMoody*>(pToy)->ChangeMood(kMenuOpenedMood, "Menu", true);
}

// --- By toy ID -----------------------------------------------------------------

void ToyMan::RefreshToysById(const char* pszId)
{
    if (!pszId || !*pszId)
        return;
    // In the front end only toys of the layer shown (or of every layer)
    // come up: a refresh after a player change anywhere must not bring
    // another scene's toys into this one. A match's toys are named by their
    // theme, not by a layer.
    uint32_t uCursor = 0;
    while (ToyBase* pToy = FindNextToy(&uCursor, pszId, false))
    {
        // The index comes from the table, so the result is S_OK or S_FALSE here: the front end
        // accepts only the first, a match accepts both.
        const HRESULT hLayer = CheckToyLayer(static_cast<uint32_t>(pToy->GetTableIndex()));
        if ((hLayer == S_OK || (m_InGame && hLayer != E_FAIL)) && pToy->IsAvailable())
            pToy->Show(false);
    }
}

void ToyMan::HideToysById(const char* pszId)
{
    // There is no layer test, unlike in RefreshToysById: matching toys of other layers are hidden
    // too.
    uint32_t uCursor = 0;
    while (ToyBase* pToy = FindNextToy(&uCursor, pszId, false))
        pToy->Hide(false);
}

bool ToyMan::AreToysRunning(const char* pszId)
{
    // Starts false so that an ID matching no toy counts as not running. One suspended match is
    // enough to answer false.
    bool bAny = false;
    uint32_t uCursor = 0;
    while (ToyBase* pToy = FindNextToy(&uCursor, pszId, false))
    {
        if (pToy->IsSuspended())
            return false;
        bAny = true;
    }
    return bAny;
}

bool ToyMan::AreMoodyToysShown(const char* pszId)
{
    bool bSeen = false;
    uint32_t uCursor = 0;
    while (ToyBase* pToy = FindNextToy(&uCursor, pszId, false))
    {
        // Other toys sharing the ID are ignored, and if no moody toy matches the answer is false.
        if (!IsMoody(pToy))
            continue;
        if (pToy->IsSuspended() || !static_cast<ToyMoody*>(pToy)->IsVisible())
            return false;
        bSeen = true;
    }
    return bSeen;
}

bool ToyMan::AreToysInMood(const char* pszId, const char* pszMood)
{
    // Here an ID without an active moody match gives true, the opposite of AreMoodyToysShown. A
    // null mood is compared as an empty name.
    uint32_t uCursor = 0;
    while (ToyBase* pToy = FindNextToy(&uCursor, pszId, true))
        if (IsMoody(pToy) &&
            std::strcmp(Dictionary::PeekString(static_cast<ToyMoody*>(pToy)->GetCurrentMoodId()), pszMood ? pszMood : "") != 0)
            return false;
    return true;
}

bool ToyMan::IsToyReady(const char* pszId)
{
    return FindToyIndex(pszId, 1) >= 0;
}

bool ToyMan::IsToyIdle(const char* pszId)
{
    // No active moody match also gives true, so a caller waiting for idle is not held up by a toy
    // that is hidden or absent.
    uint32_t uCursor = 0;
    while (ToyBase* pToy = FindNextToy(&uCursor, pszId, true))
        if (IsMoody(pToy) && !static_cast<ToyMoody*>(pToy)->IsIdle())
            return false;
    return true;
}

template <class Body>
void ToyMan::ForEachListed(const char* pszList, Body&& body)
{
    // Splits at commas and skips empty elements: "A,,B," calls body with "A" and "B". Spaces are
    // not trimmed, so "A, B" gives "A" and " B". A null list makes no calls.
    for (const char* p = pszList; p;)
    {
        const char* pComma = std::strchr(p, ',');
        size_t nLength = pComma ? static_cast<size_t>(pComma - p) : std::strlen(p);
        // An element of 256 characters or more is reported and cut to 255 to leave room for the
        // terminator. The next element is still found, because the step forward uses the comma and
        // not the cut length.
        if (!QOR_CHECK(nLength < kIdBufferSize, "Length of string to large"))
            nLength = kIdBufferSize - 1;
        // The buffer lasts for one element, so body must not keep the pointer.
        char szId[kIdBufferSize];
        std::memcpy(szId, p, nLength);
        szId[nLength] = '\0';
        if (szId[0])
            body(static_cast<const char*>(szId));
        p = pComma ? pComma + 1 : nullptr;
    }
}

HRESULT ToyMan::ChangeMoods(const char* pszIdList, const char* pszMood, const char* pszActivator, uint32_t uMode)
{
    // An empty list or mood fails without a report, a null one with a report. Past this point the
    // result is S_OK even when no toy matched.
    if (!QOR_CHECK(pszIdList && pszMood, "There should be a toyID") || !*pszIdList || !*pszMood)
        return E_FAIL;
    ForEachListed(pszIdList, [&](const char* pszId) {
        uint32_t uCursor = 0;
        while (ToyBase* pToy = FindNextToy(&uCursor, pszId, true))
        {
            if (!IsMoody(pToy))
                continue;
            ToyMoody* pMoody = static_cast<ToyMoody*>(pToy);
            // Mode 1 skips the availability test and interrupts; mode 0 does neither. Any other
            // mode changes nothing.
            if (uMode == 1 || (uMode == 0 && pMoody->IsMoodAvailable()))
                pMoody->ChangeMood(pszMood, pszActivator, uMode == 1);
        }
    });
    return S_OK;
}

HRESULT ToyMan::SetDefaultMoods(const char* pszExcludeList, const char* pszIdList, const char* pszMood)
{
    if (!QOR_CHECK(pszIdList && pszMood, "There should be a toyID"))
        return E_FAIL;
    // Exclusions are marked by table slot and not by ID, so a toy stays excluded even when the
    // second list reaches it through a different ID. A match in slot 5 of the first list sets
    // abExcluded[5], and the second pass then leaves that toy alone. Both passes look at active
    // toys only, so they cover the same set.
    bool abExcluded[kMaxToys] = {};
    if (pszExcludeList)
        ForEachListed(pszExcludeList, [&](const char* pszId) {
            uint32_t uCursor = 0;
            while (ToyBase* pToy = FindNextToy(&uCursor, pszId, true))
                abExcluded[pToy->GetTableIndex()] = true;
        });
    ForEachListed(pszIdList, [&](const char* pszId) {
        uint32_t uCursor = 0;
        while (ToyBase* pToy = FindNextToy(&uCursor, pszId, true))
            if (IsMoody(pToy) && !abExcluded[pToy->GetTableIndex()])
                static_cast<ToyMoody*>(pToy)->SetDefaultMood(pszMood);
    });
    return S_OK;
}

// --- Variables -----------------------------------------------------------------

namespace
{
// Reports a missing store, for calls that expect one. PeekVariableText does its own silent test
// instead.
bool CheckStore(const Script::Datum* pStore)
{
    return QOR_CHECK(pStore != nullptr,
                     "Error: No variable store created, probably because we are in game not the frontend");
}
} // namespace

int32_t ToyMan::FindVariable(const char* pszName, bool* pbFound) const
{
    // A binary search that returns the match or, failing that, the place where the name belongs.
    // With child hashes 10, 20, 30 and a wanted hash of 25, the middle child 1 moves nLow to 2,
    // child 2 moves nHigh to 2, and 2 is returned with *pbFound false. The store and the name must
    // not be null, and the children must stay in CompareVariable's order.
    const uint32_t uHash = Script::Token::CalcHash(pszName);
    int32_t nLow = 0, nHigh = m_pVariableStore->GetCount();
    while (nLow < nHigh)
    {
        const int32_t nMid = nLow + (nHigh - nLow) / 2;
        const int n = CompareVariable(uHash, pszName, m_pVariableStore->GetChild(nMid));
        if (n == 0)
        {
            *pbFound = true;
            return nMid;
        }
        if (n < 0)
            nHigh = nMid;
        else
            nLow = nMid + 1;
    }
    *pbFound = false;
    return nLow;
}

bool ToyMan::PeekVariableText(const char* pszName, XString* pValue) const
{
    // On failure *pValue keeps what it held, so a caller can put a default there first.
    if (!m_pVariableStore || !pszName || !*pszName)
        return false;
    bool bFound = false;
    const int32_t nIndex = FindVariable(pszName, &bFound);
    if (!bFound)
        return false;
    *pValue = m_pVariableStore->GetChild(nIndex)->GetValue().GetText();
    return true;
}

HRESULT ToyMan::GetVariableText(const char* pszName, XString* pValue)
{
    if (!CheckStore(m_pVariableStore))
        return E_FAIL;
    return PeekVariableText(pszName, pValue) ? S_OK : E_FAIL;
}

HRESULT ToyMan::GetVariableFloat(const char* pszName, double* pfValue)
{
    // Values are stored as text and parsed on each read; *pfValue is left alone when the variable
    // is missing.
    XString value;
    if (XFAILED(GetVariableText(pszName, &value)))
        return E_FAIL;
    *pfValue = ToyParseDouble(value);
    return S_OK;
}

HRESULT ToyMan::CreateVariable(const char* pszName, const char* pszValue)
{
    if (!CheckStore(m_pVariableStore) || !pszName || !*pszName)
        return E_FAIL;
    bool bFound = false;
    const int32_t nIndex = FindVariable(pszName, &bFound);
    // Creating a name that exists overwrites its value, which is why SetVariable can simply
    // forward here. The look-up ignores case, so "Score" and "score" are one variable. A null
    // value is stored as empty text.
    if (bFound)
        return m_pVariableStore->GetChild(nIndex)->SetValueText(pszValue ? pszValue : "");
    // Inserted at its sorted place: the order a full re-sort would give.
    return Script::Datum::Insert(m_pVariableStore, nIndex, pszName, pszValue ? pszValue : "") ? S_OK : E_FAIL;
}

HRESULT ToyMan::SetVariable(const char* pszName, const char* pszValue)
{
    return CreateVariable(pszName, pszValue);
}

HRESULT ToyMan::AddToVariable(const char* pszName, double fAmount)
{
    double fValue = 0.0;
    // A missing variable is an error, not a start from zero.
    if (XFAILED(GetVariableFloat(pszName, &fValue)))
        return E_FAIL;
    char szValue[64];
    // The sum goes back as text, so the next read sees only the precision that ToyFormatFloat
    // wrote.
    ToyFormatFloat(fValue + fAmount, szValue);
    return SetVariable(pszName, szValue);
}

// --- The rest ------------------------------------------------------------------

bool ToyMan::SetHighlightPosition(float x, float y, float z)
{
    // Compared exactly, with no tolerance, and before the new value is stored. The highlight
    // starts at (0, 0, 0), so a first call with zeros returns false.
    const bool bChanged = x != m_Highlight.x || y != m_Highlight.y || z != m_Highlight.z;
    m_Highlight = {x, y, z};
    return bChanged;
}

void ToyMan::SetName(const char* pszName)
{
    m_Name = ToyBase::Id(pszName);
}

XString ToyMan::GetName() const
{
    return ToyBase::Text(m_Name);
}

void ToyMan::SetCurrentPeep(uint32_t uPeep)
{
    // The comparison has to come before ToySetCurrentPeep, or the old and new player would always
    // be equal and no refresh would be marked.
    if (uPeep != ToyGetCurrentPeep())
        m_RefreshPending = 1;
    ToySetCurrentPeep(uPeep);
}

void ToyMan::OnGamerLoaded(int32_t nGuiUser)
{
    // Shared by successive managers. Loads of users 0, 0 and 1 mark a refresh on the first and
    // third; a first load with -1 marks none. Loads that arrive without a front-end manager return
    // below and are not recorded.
    static int32_t s_nLastUser = -1;
    ToyMan* pMan = c_pTheInstance;
    if (!pMan || pMan->m_InGame)
        return;
    // The loaded player is the one the front end's toys dress for.
    const uint32_t uPeep = nGuiUser >= 0 ? UserMan::FindPeepByGuiUser(nGuiUser) : UserMan::kInvalidPeep;
    // With no user or no matching peep the current one is kept, though the refresh below can still
    // be marked.
    if (uPeep != UserMan::kInvalidPeep)
        ToySetCurrentPeep(uPeep);
    if (nGuiUser != s_nLastUser)
        pMan->m_RefreshPending = 1;
    s_nLastUser = nGuiUser;
}

void ToyMan::NudgeCombineLayersCamera(float fDz, float fDx)
{
    // The script, the layer or its camera may each be absent, in which case nothing moves.
    SceneScript* pScript = g_pfnSceneScript();
    SceneLayer* pLayer = pScript ? pScript->FindLayer("PostProcess:CombineLayers") : nullptr;
    IXCamera* pCamera = pLayer ? pLayer->GetCamera() : nullptr;
    if (!pCamera)
        return;
    // The offsets are added to the current position, so repeated calls accumulate; y is kept. Note
    // the parameter order: z comes first, then x.
    const XVector3f position = pCamera->GetPosition();
    pCamera->SetPosition(position.x + fDx, position.y, position.z + fDz);
}
