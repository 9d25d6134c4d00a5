/*
 * Keeps fixed pools of editor objects, one for each mode, and moves one held object with the
 * cursor until it is placed. Update does the regular work: it rechecks the placed objects, finds
 * the one under the cursor, takes a held object when there is none and shows either it or the
 * invalid cursor. Place and RemoveUnderCursor act on what Update last found. m_abPlaced,
 * m_NumObjectsPlaced and m_GrubUsed describe the same placements and must change together.
 * StoreToData and LoadFromData turn the placed objects into landscape data and back.
 */
#include "grubs/LandscapeEditor/LandEditorObjectTool.h"

#include <cmath>

#include "grubs/LandscapeEditor/UserLandscapeData.h"
#include "xbase/XDebug.h"

namespace
{
constexpr float kTwoPi = 6.283185307179586f;
// The settings each kind cycles through ("Plus" and "Minus"): a magnet's
// polarity, a physics object's mesh, a sentry gun's alliance and facing;
// the others have none (grubs step to the next unused grub).
constexpr int32_t c_anSettings[LandEditorObjectTool::kNumModes] = {0, 0, 2, 5, 10, 0, 0, 0, 0};
// The data's object type of each placing mode.
constexpr uint32_t c_auTypeOfMode[7] = {UserLandscapeObject::kType_Mine,         UserLandscapeObject::kType_Barrel,
                                        UserLandscapeObject::kType_Electromagnet, UserLandscapeObject::kType_PhysicsObject,
                                        UserLandscapeObject::kType_SentryGun,    UserLandscapeObject::kType_PlugHole,
                                        UserLandscapeObject::kType_Grub};
} // namespace

// Cuts one array into consecutive pools, so kPoolSize has to cover the sum of kMaxObjects for the
// modes before the probe. With no physics yet, Create just stores the mode and setting.
LandEditorObjectTool::LandEditorObjectTool() : m_pObjects(new LandEditorObject[kPoolSize])
{
    int32_t nNext = 0;
    // The avatars come when the objects are first used (the editor's
    // physics is made after its tools).
    for (int32_t m = 0; m < kObjectMode_Probe; ++m)
    {
        m_apPools[m] = &m_pObjects[nNext];
        for (int32_t i = 0; i < kMaxObjects[m]; ++i)
            m_pObjects[nNext + i].Create(0, m);
        nNext += kMaxObjects[m];
    }
    // The probe stands outside the array, so loops over kPoolSize pass it by, yet Pool can still
    // reach it.
    m_apPools[kObjectMode_Probe] = &m_Probe;
    m_Probe.Create(0, kObjectMode_Probe);
}

LandEditorObjectTool::~LandEditorObjectTool() = default;

LandEditorObject* LandEditorObjectTool::Pool(int32_t nMode, int32_t i) const
{
    return nMode >= 0 && nMode < kNumModes && i >= 0 && i < kMaxObjects[nMode] ? &m_apPools[nMode][i] : nullptr;
}

const LandEditorObject* LandEditorObjectTool::GetPlaced(int32_t nMode, int32_t i) const
{
    const LandEditorObject* p = nMode < kObjectMode_InvalidCursor ? Pool(nMode, i) : nullptr;
    return IsPlaced(p) ? p : nullptr;
}

LandEditorObject* LandEditorObjectTool::FirstFree(int32_t nMode) const
{
    // For grubs the one candidate is the object whose index is the current setting. It is refused
    // if in use, so nothing is held while the chosen number is taken.
    if (nMode == kObjectMode_Grub)
    {
        // A grub's pool slot is its number: team x 4 + slot.
        LandEditorObject* p = Pool(nMode, m_CurrentSetting[nMode]);
        return p && !p->IsActive() && !m_GrubUsed[m_CurrentSetting[nMode]] ? p : nullptr;
    }
    for (int32_t i = 0; i < kMaxObjects[nMode]; ++i)
        if (!Pool(nMode, i)->IsActive())
            return Pool(nMode, i);
    return nullptr;
}

bool LandEditorObjectTool::AnyPlaced() const
{
    for (int32_t m = 0; m < kNumModes; ++m)
        if (m_NumObjectsPlaced[m] > 0)
            return true;
    return false;
}

int32_t LandEditorObjectTool::CountRemaining(int32_t nMode) const
{
    if (nMode < 0 || nMode >= kNumModes)
        return 0;
    // The held object is not counted, since the counts change in placing, loading, removing and
    // clearing only.
    QOR_CHECK(kMaxObjects[nMode] >= m_NumObjectsPlaced[nMode], "m_MaxObjects[ObjectMode] >= m_NumObjectsPlaced[ObjectMode]");
    return kMaxObjects[nMode] - m_NumObjectsPlaced[nMode];
}

void LandEditorObjectTool::ReleaseHeldAndCursor()
{
    // Both pointers are cleared because the objects go back to their pools; the next Update takes
    // a new held object. While the placement is valid both name the same object.
    if (m_pHeld)
        m_pHeld->Deactivate();
    if (m_pCursorObject && m_pCursorObject != m_pHeld)
        m_pCursorObject->Deactivate();
    m_pHeld = nullptr;
    m_pCursorObject = nullptr;
}

void LandEditorObjectTool::SetActive(bool bActive)
{
    m_bActive = bActive;
    // Activate reports an object already active, so the probe is tested first. Placed objects stay
    // active and shown when the tool is switched off.
    if (bActive && !m_Probe.IsActive())
        m_Probe.Activate();
    else if (!bActive)
        m_Probe.Deactivate();
    ReleaseHeldAndCursor();
}

void LandEditorObjectTool::SetObjectMode(int32_t nMode)
{
    if (nMode < 0 || nMode > kObjectMode_Grub)
        nMode = kObjectMode_Mine;
    m_ObjectMode = nMode;
    m_fRotationSpeed = 0.0f;
    ReleaseHeldAndCursor();
}

void LandEditorObjectTool::NextObjectMode()
{
    SetObjectMode(m_ObjectMode >= kObjectMode_Grub ? kObjectMode_Mine : m_ObjectMode + 1);
}

int32_t LandEditorObjectTool::GetSetting(int32_t nMode) const
{
    return nMode >= 0 && nMode < kNumModes ? m_CurrentSetting[nMode] : 0;
}

void LandEditorObjectTool::SetSetting(int32_t nMode, int32_t nSetting)
{
    if (nMode < 0 || nMode > kObjectMode_Grub)
        return;
    // Adding the count before the second remainder wraps a step below zero: a sentry gun has 10
    // settings, so -1 becomes 9, and 10 becomes 0.
    if (nMode == kObjectMode_Grub)
        nSetting = ((nSetting % kNumGrubs) + kNumGrubs) % kNumGrubs;
    else if (c_anSettings[nMode] > 0)
        nSetting = ((nSetting % c_anSettings[nMode]) + c_anSettings[nMode]) % c_anSettings[nMode];
    else
        nSetting = 0;
    m_CurrentSetting[nMode] = nSetting;
    if (nMode == m_ObjectMode && m_pHeld)
    {
        if (nMode == kObjectMode_Grub)
            ReleaseHeldAndCursor(); // the grub's pool slot follows its number
        else
            m_pHeld->SetSetting(nSetting);
    }
}

int32_t LandEditorObjectTool::NextUnusedGrub(int32_t nFrom, int32_t nStep) const
{
    int32_t n = nFrom;
    for (int32_t i = 0; i < kNumGrubs; ++i)
    {
        // Wraps in both directions, so from 0 a step of -1 leads to the last grub. With steps of
        // one, the final round comes back to nFrom, which is also the answer when all are used.
        n = ((n + nStep) % kNumGrubs + kNumGrubs) % kNumGrubs;
        if (!m_GrubUsed[n])
            return n;
    }
    return nFrom;
}

void LandEditorObjectTool::NextSetting()
{
    if (!QOR_CHECK(m_ObjectMode >= 0 && m_ObjectMode <= kObjectMode_Grub, "false && \"invalid Object mode\""))
        return;
    if (m_ObjectMode == kObjectMode_Grub)
        SetSetting(m_ObjectMode, NextUnusedGrub(m_CurrentSetting[m_ObjectMode], 1));
    else if (c_anSettings[m_ObjectMode] > 0)
        SetSetting(m_ObjectMode, m_CurrentSetting[m_ObjectMode] + 1);
}

void LandEditorObjectTool::PriorSetting()
{
    if (!QOR_CHECK(m_ObjectMode >= 0 && m_ObjectMode <= kObjectMode_Grub, "false && \"invalid Object mode\""))
        return;
    if (m_ObjectMode == kObjectMode_Grub)
        SetSetting(m_ObjectMode, NextUnusedGrub(m_CurrentSetting[m_ObjectMode], -1));
    else if (c_anSettings[m_ObjectMode] > 0)
        SetSetting(m_ObjectMode, m_CurrentSetting[m_ObjectMode] - 1);
}

// Ramps the speed by one kRotateAcceleration a call, up to the target; a target of zero stops at
// once. With a target of 2.5 accelerations the speed goes 1, 2, 2.5 and then stays. Update adds it
// to the angle.
void LandEditorObjectTool::SetRotationInput(float fTarget)
{
    if (m_ObjectMode != kObjectMode_PhysicsObject || fTarget == 0.0f)
    {
        m_fRotationSpeed = 0.0f;
        return;
    }
    // A change of direction starts again from rest.
    if ((fTarget > 0.0f) != (m_fRotationSpeed > 0.0f) && m_fRotationSpeed != 0.0f)
        m_fRotationSpeed = 0.0f;
    if (fTarget > m_fRotationSpeed)
        m_fRotationSpeed = std::fmin(m_fRotationSpeed + kRotateAcceleration, fTarget);
    else
        m_fRotationSpeed = std::fmax(m_fRotationSpeed - kRotateAcceleration, fTarget);
}

void LandEditorObjectTool::SetCursor(const XVector2f& v)
{
    if (v.x != m_vCursor.x || v.y != m_vCursor.y)
        m_bMoved = true;
    m_vCursor = v;
}

void LandEditorObjectTool::ActivateAt(LandEditorObject* p, int32_t nMode, int32_t nSetting, const XVector2f& v)
{
    // An object last used with the same mode and setting keeps its avatar; otherwise Create makes
    // one to fit. The object must be inactive, and its old rotation is kept, so callers set a
    // physics object's rotation afterwards.
    if (p->GetMode() != nMode || p->GetStoredSetting() != nSetting)
        p->Create(nSetting, nMode);
    p->SetPosition(v);
    p->Activate();
    p->SetPosition(v);
}

void LandEditorObjectTool::TakeHeld()
{
    // The count is tested as well as the pool. With either exhausted nothing is held, and Update
    // then sets m_bInvalid.
    LandEditorObject* p = m_NumObjectsPlaced[m_ObjectMode] < kMaxObjects[m_ObjectMode] ? FirstFree(m_ObjectMode) : nullptr;
    if (!p)
        return;
    ActivateAt(p, m_ObjectMode, m_CurrentSetting[m_ObjectMode], m_vCursor);
    if (m_ObjectMode == kObjectMode_PhysicsObject)
        p->SetRotation(m_fRotation);
    m_pHeld = p;
}

void LandEditorObjectTool::Update()
{
    if (!m_bActive)
        return;
    // Every placed object's placement.
    for (int32_t m = 0; m < kObjectMode_InvalidCursor; ++m)
        for (int32_t i = 0; i < kMaxObjects[m]; ++i)
            if (LandEditorObject* p = Pool(m, i); IsPlaced(p))
                p->CheckPlacement(OverlapsPlaced(*p));
    // What the probe finds under the cursor: the last placed object whose
    // shape holds it.
    m_pProbeHit = nullptr;
    m_Probe.SetPosition(m_vCursor);
    for (int32_t m = 0; m < kObjectMode_InvalidCursor; ++m)
        for (int32_t i = 0; i < kMaxObjects[m]; ++i)
            if (LandEditorObject* p = Pool(m, i); IsPlaced(p) && p->Overlaps(m_Probe))
                m_pProbeHit = p;

    if (!m_pHeld)
        TakeHeld();
    if (m_pHeld)
    {
        m_pHeld->SetPosition(m_vCursor);
        m_pHeld->CheckPlacement(OverlapsPlaced(*m_pHeld));
    }
    const bool bWasInvalid = m_bInvalid;
    m_bInvalid = !m_pHeld || !m_pHeld->IsPlacementValid();
    if (m_pHeld)
    {
        LandEditorObject* pInvalidCursor = Pool(kObjectMode_InvalidCursor, 0);
        if (!m_bInvalid)
        {
            m_pHeld->SetVisible(true);
            if (m_pCursorObject == pInvalidCursor)
                pInvalidCursor->Deactivate();
            m_pCursorObject = m_pHeld;
        }
        else if (m_pCursorObject != pInvalidCursor || bWasInvalid != m_bInvalid)
        {
            // The held object is hidden but stays held and active, so later calls go on checking
            // it and bring it back once the place is valid.
            m_pHeld->SetVisible(false);
            if (!pInvalidCursor->IsActive())
                ActivateAt(pInvalidCursor, kObjectMode_InvalidCursor, 0, m_vCursor);
            m_pCursorObject = pInvalidCursor;
        }
        if (m_ObjectMode == kObjectMode_PhysicsObject)
        {
            // Keeps the angle within one turn: 6.2 + 0.2 = 6.4 wraps to about 0.117. fmod keeps
            // the sign, so a negative result gets a turn added.
            m_fRotation = std::fmod(m_fRotation + m_fRotationSpeed, kTwoPi);
            if (m_fRotation < 0.0f)
                m_fRotation += kTwoPi;
            m_pHeld->SetRotation(m_fRotation);
        }
        m_pHeld->SetPosition(m_vCursor);
        // The invalid cursor is an object of its own and has to be moved along with the hidden
        // one.
        if (m_pCursorObject && m_pCursorObject != m_pHeld)
            m_pCursorObject->SetPosition(m_vCursor);
    }
    m_bMoved = false;
}

bool LandEditorObjectTool::Place()
{
    if (m_NumObjectsPlaced[m_ObjectMode] >= kMaxObjects[m_ObjectMode] || !m_pHeld || m_bInvalid)
        return false;
    // Read before the release clears m_pHeld; the object placed may be another one of the pool.
    const float fRotation = m_pHeld->GetRotation();
    // The held object goes back first, since with one place left it is the only object of the pool
    // that is not placed, and FirstFree skips active objects.
    ReleaseHeldAndCursor();
    LandEditorObject* p = FirstFree(m_ObjectMode);
    if (!QOR_CHECK(p != nullptr, "false && \"unable to find a free object of the required type\""))
        return false;
    ActivateAt(p, m_ObjectMode, m_CurrentSetting[m_ObjectMode], m_vCursor);
    p->SetRotation(fRotation);
    m_abPlaced[IndexOf(p)] = 1;
    ++m_NumObjectsPlaced[m_ObjectMode];
    if (m_ObjectMode == kObjectMode_Grub)
    {
        // Marked before the search, so NextUnusedGrub does not offer the same grub again while
        // others are free.
        m_GrubUsed[m_CurrentSetting[kObjectMode_Grub]] = 1;
        m_CurrentSetting[kObjectMode_Grub] = NextUnusedGrub(m_CurrentSetting[kObjectMode_Grub], 1);
    }
    TakeHeld();
    return true;
}

// Undoes the bookkeeping of a placement. p must be placed and nMode its own mode, or the counts no
// longer agree with m_abPlaced.
void LandEditorObjectTool::RemoveObject(LandEditorObject* p, int32_t nMode)
{
    p->Deactivate();
    m_abPlaced[IndexOf(p)] = 0;
    --m_NumObjectsPlaced[nMode];
    if (nMode == kObjectMode_Grub)
    {
        // A grub's place in its pool is its number, so the distance from the first grub gives it.
        const int32_t nGrub = static_cast<int32_t>(p - Pool(kObjectMode_Grub, 0));
        m_GrubUsed[nGrub] = 0;
        // With nothing held (all 16 were placed) the freed grub is the next
        // one offered.
        if (!m_pHeld || m_ObjectMode != kObjectMode_Grub)
            m_CurrentSetting[kObjectMode_Grub] = nGrub;
    }
}

bool LandEditorObjectTool::OverlapsPlaced(const LandEditorObject& rObject) const
{
    for (int32_t m = 0; m < kObjectMode_InvalidCursor; ++m)
        for (int32_t i = 0; i < kMaxObjects[m]; ++i)
        {
            const LandEditorObject* p = Pool(m, i);
            // An object would overlap itself, so it is left out. The held object is not placed and
            // so does not make the placed ones invalid.
            if (p != &rObject && IsPlaced(p) && p->Overlaps(rObject))
                return true;
        }
    return false;
}

bool LandEditorObjectTool::RemoveUnderCursor()
{
    LandEditorObject* pHit = m_pProbeHit;
    // The hit dates from the last Update, and the object may have been removed since.
    if (!pHit || !IsPlaced(pHit))
        return false;
    const int32_t nMode = pHit->GetMode();
    // With nothing held, RemoveObject makes a freed grub's number the current one, so the next
    // grub offered is the one just removed.
    ReleaseHeldAndCursor();
    RemoveObject(pHit, nMode);
    // Forgotten, so a second call before the next Update removes nothing.
    m_pProbeHit = nullptr;
    return true;
}

bool LandEditorObjectTool::RemoveInvalidObjects()
{
    if (!AnyPlaced())
        return false;
    bool bRemoved = false;
    for (int32_t m = 0; m < kObjectMode_InvalidCursor; ++m)
        for (int32_t i = 0; i < kMaxObjects[m]; ++i)
        {
            LandEditorObject* p = Pool(m, i);
            if (!IsPlaced(p))
                continue;
            const bool bTouches = p->TouchesLandscape();
            // Looks at land contact alone, not at overlaps or edges. An object without an avatar
            // reports no contact, so a physics object is then removed and any other stays.
            if (m == kObjectMode_PhysicsObject ? !bTouches : bTouches)
            {
                RemoveObject(p, m);
                bRemoved = true;
            }
        }
    return bRemoved;
}

bool LandEditorObjectTool::RemovePhysicsObjects()
{
    bool bRemoved = false;
    // The held physics object is not placed, so the loop below would leave it; it has to be let go
    // here.
    if (m_ObjectMode == kObjectMode_PhysicsObject)
        ReleaseHeldAndCursor();
    for (int32_t i = 0; i < kMaxObjects[kObjectMode_PhysicsObject]; ++i)
    {
        LandEditorObject* p = Pool(kObjectMode_PhysicsObject, i);
        if (IsPlaced(p))
        {
            RemoveObject(p, kObjectMode_PhysicsObject);
            bRemoved = true;
        }
    }
    return bRemoved;
}

void LandEditorObjectTool::Clear()
{
    // Empties the pools but leaves the tool's mode and the probe as they are. The settings go back
    // to 0, so the first grub is offered next.
    ReleaseHeldAndCursor();
    for (int32_t i = 0; i < kPoolSize; ++i)
    {
        m_pObjects[i].Deactivate();
        m_abPlaced[i] = 0;
    }
    for (int32_t m = 0; m < kNumModes; ++m)
    {
        m_NumObjectsPlaced[m] = 0;
        m_CurrentSetting[m] = 0;
    }
    for (uint8_t& b : m_GrubUsed)
        b = 0;
}

// Placed objects keep their marks, counts and meshes; only the avatars go. Activate makes a
// missing avatar again.
void LandEditorObjectTool::DestroyAvatars()
{
    ReleaseHeldAndCursor();
    for (int32_t i = 0; i < kPoolSize; ++i)
        m_pObjects[i].DestroyAvatar();
    m_Probe.DestroyAvatar();
}

void LandEditorObjectTool::StoreToData(UserLandscapeData* pData) const
{
    if (!pData)
        return;
    // The objects are rewritten from nothing, so those the data held before are lost even when
    // none is placed now.
    pData->ClearObjects();
    for (int32_t m = 0; m <= kObjectMode_Grub; ++m)
    {
        int32_t nCount = 0;
        for (int32_t i = 0; i < kMaxObjects[m]; ++i)
        {
            const LandEditorObject* p = Pool(m, i);
            if (!IsPlaced(p))
                continue;
            UserLandscapeObject* pOut = pData->AddObject(c_auTypeOfMode[m]);
            // A refused object ends this type; nCount then falls short and the check after the
            // loop shows it.
            if (!pOut)
                break;
            ++nCount;
            pOut->SetPosition({p->GetPosition().x, p->GetPosition().y});
            const int32_t s = p->GetStoredSetting();
            switch (m)
            {
            case kObjectMode_SentryGun:
            {
                auto* pGun = static_cast<UserLandscapeSentryGun*>(pOut);
                // Splits the setting the way LoadFromData joins it: 7 is stored as alliance 2 and
                // setting 1. Likewise grub 6 below becomes team 1, slot 2.
                pGun->SetAlliance(static_cast<uint8_t>(s % 5));
                pGun->SetSetting(static_cast<uint8_t>(s / 5));
                break;
            }
            case kObjectMode_Magnet:
                static_cast<UserLandscapeElectromagnet*>(pOut)->SetPolarity(static_cast<uint8_t>(s));
                break;
            case kObjectMode_PhysicsObject:
            {
                auto* pObject = static_cast<UserLandscapePhysicsObject*>(pOut);
                pObject->SetRotation(p->GetRotation());
                pObject->SetMeshIndex(static_cast<uint8_t>(s));
                break;
            }
            case kObjectMode_Grub:
            {
                auto* pGrub = static_cast<UserLandscapeGrub*>(pOut);
                pGrub->SetTeam(static_cast<uint8_t>(s / 4));
                pGrub->SetSlot(static_cast<uint8_t>(s % 4));
                break;
            }
            default:
                break;
            }
        }
        QOR_CHECK(nCount == m_NumObjectsPlaced[m], "Count == m_NumObjectsPlaced[kObjectMode_Mine]");
    }
}

void LandEditorObjectTool::LoadFromData(const UserLandscapeData& rData)
{
    Clear();
    for (int32_t m = 0; m <= kObjectMode_Grub; ++m)
    {
        const uint32_t uType = c_auTypeOfMode[m];
        for (uint32_t i = 0; i < rData.GetNumObjects(uType); ++i)
        {
            const UserLandscapeObject* pIn = rData.GetObject(uType, i);
            if (!pIn || !pIn->IsActive())
                continue;
            int32_t nSetting = 0;
            bool bOk = true;
            LandEditorObject* p = nullptr;
            switch (m)
            {
            case kObjectMode_SentryGun:
            {
                const auto* pGun = static_cast<const UserLandscapeSentryGun*>(pIn);
                bOk = pGun->GetAlliance() <= UserLandscapeAlliedObject::kNoAlliance;
                // Any setting other than 0 is the second facing, so alliance 3 with setting 1
                // gives 8, and a stored 2 comes back as 1 when saved.
                nSetting = pGun->GetAlliance() + (pGun->GetSetting() != 0 ? 5 : 0);
                break;
            }
            case kObjectMode_Magnet:
                nSetting = static_cast<const UserLandscapeElectromagnet*>(pIn)->GetPolarity();
                bOk = nSetting <= 1;
                break;
            case kObjectMode_PhysicsObject:
                nSetting = static_cast<const UserLandscapePhysicsObject*>(pIn)->GetMeshIndex();
                bOk = nSetting < UserLandscapePhysicsObject::kNumMeshes;
                break;
            case kObjectMode_Grub:
            {
                const auto* pGrub = static_cast<const UserLandscapeGrub*>(pIn);
                bOk = pGrub->GetTeam() < UserLandscapeGrub::kMaxTeams && pGrub->GetSlot() < UserLandscapeGrub::kMaxSlots;
                // The number is worked out only for a team and slot in range, as it indexes
                // m_GrubUsed next.
                nSetting = bOk ? pGrub->GetTeam() * 4 + pGrub->GetSlot() : 0;
                // Two grubs of one number would need the same object, so the second is skipped.
                bOk = bOk && QOR_CHECK(!m_GrubUsed[nSetting], "!m_GrubUsed[Index]");
                if (bOk)
                    p = Pool(kObjectMode_Grub, nSetting);
                break;
            }
            default:
                break;
            }
            if (!QOR_CHECK(bOk, "a placed object the editor cannot place"))
                continue;
            // Grubs already have their object by number; the others take the first inactive one.
            if (!p)
                for (int32_t k = 0; k < kMaxObjects[m] && !p; ++k)
                    if (!Pool(m, k)->IsActive())
                        p = Pool(m, k);
            if (!QOR_CHECK(p != nullptr, "false && \"unable to find a free object of the required type\""))
                continue;
            ActivateAt(p, m, nSetting, {pIn->GetX(), pIn->GetY()});
            if (m == kObjectMode_PhysicsObject)
                p->SetRotation(static_cast<const UserLandscapePhysicsObject*>(pIn)->GetRotation());
            m_abPlaced[IndexOf(p)] = 1;
            ++m_NumObjectsPlaced[m];
            if (m == kObjectMode_Grub)
                m_GrubUsed[nSetting] = 1;
        }
    }
    m_CurrentSetting[kObjectMode_Grub] = 0;
    // Offers the lowest unused grub; with all of them placed the current number stays 0, which
    // FirstFree refuses.
    for (int32_t g = 0; g < kNumGrubs; ++g)
        if (!m_GrubUsed[g])
        {
            m_CurrentSetting[kObjectMode_Grub] = g;
            break;
        }
}
