/*
 * Keeps the payloads that the computer player's trial shots are simulated with, in one pool per
 * payload kind. Initialise fills the pools from a table and leaves the payloads suspended. For a
 * trial, Drop takes a payload and activates it, UpdateSimulation is called until it returns true,
 * and EndSimulation takes whatever is still in play out again. m_CurrentKind links these steps:
 * TakePayload sets it, UpdateSimulation steps only that kind's pool, and EndSimulation puts it
 * back to kPayload_Max, which stands for no shot.
 */
#include "grubs/AI/AIPayloadMan.h"

#include "grubs/AI/AIIds.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Payloads/BasePayload.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/Payloads/PayloadMan.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/PayloadData.h"
#include "grubs/framework/TaskMan.h"
#include "xbase/Rezur.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(AIPayloadMan, BaseManager, XEntityClass, &CLSID_AIPayloadMan, &g_GameUnit)

AIPayloadMan* AIPayloadMan::c_pTheInstance = nullptr;

namespace
{
// One pool's set-up: the kind, the number of payloads made for it, and the recycle setting that
// TakePayload hands to PayloadMan::TakeFromPool.
struct PoolRow
{
    int32_t Kind;
    uint32_t uCount;
    bool bRecycle;
};

// The simulation's pools, in the order they are made (the order the
// payloads join the task tree). A kind a trial can fire many of at once
// (bomblets, strikes) does not recycle: its seventh bomblet fails.
const PoolRow kPools[] = {
    {kPayload_Bazooka, 1, true},       {kPayload_Grenade, 1, true},       {kPayload_MegaGrenade, 1, true},
    {kPayload_AirStrike, 5, false},    {kPayload_Doomsday, 10, false},    {kPayload_ScatterBomb, 6, false},
    {kPayload_ClusterBomb, 6, false},  {kPayload_Dynamite, 1, true},      {kPayload_PetrolBomb, 1, true},
    {kPayload_NapalmStrike, 5, false}, {kPayload_Mine, 1, false},         {kPayload_Yak, 1, true},
    {kPayload_RocketYak, 1, true},     {kPayload_RagingBison, 1, true},   {kPayload_Monolith, 1, true},
    {kPayload_BunkerBuster, 1, true},  {kPayload_Electromagnet, 1, true}, {kPayload_HomingMissile, 1, true},
    {kPayload_SentryGun, 1, false},    {kPayload_FlameOrb, 1, true},      {kPayload_Tortoise, 1, true},
    {kPayload_Skunk, 1, true},         {kPayload_Mole, 1, true},          {kPayload_WaterBomb, 1, true},
    {kPayload_WaterStrike, 5, false},  {kPayload_PlugHole, 1, false},     {kPayload_Explosion, 1, true},
};

// Returns null for a kind without a row. Such a kind reports a size of 0, its pool stays empty and
// TakePayload fails for it.
const PoolRow* FindRow(int32_t Kind)
{
    for (const PoolRow& row : kPools)
        if (row.Kind == Kind)
            return &row;
    return nullptr;
}

bool IsKind(int32_t Kind)
{
    // Guards the indexing of m_aPools; kPayload_Max itself is out of range, so "no shot" fails
    // this test.
    return Kind >= 0 && Kind < kPayload_Max;
}

// The kinds that bounce and roll until they come to rest.
bool IsRoller(int32_t Kind)
{
    return Kind == kPayload_Grenade || Kind == kPayload_ClusterBomb || Kind == kPayload_ScatterBomb ||
           Kind == kPayload_MegaGrenade || Kind == kPayload_Electromagnet;
}

float SpeedSquared(BasePayload* pPayload)
{
    // Squared speed is enough for the thresholds it is compared with. A payload without a body
    // counts as standing still.
    AvatarHandle& h = pPayload->GetAvatar();
    return h.IsValid() ? h.GetAvatar().m_vVel.LengthSquared() : 0.0f;
}
} // namespace

AIPayloadMan::AIPayloadMan()
{
    // Only the first manager becomes the instance; the destructor clears the pointer only if it is
    // its own.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
}

AIPayloadMan::~AIPayloadMan()
{
    // Covers destruction without Shutdown. The flag keeps the payload data from being released
    // twice.
    if (m_bDataLoaded)
        PayloadData::Release();
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

uint32_t AIPayloadMan::GetKindPoolSize(int32_t Kind)
{
    const PoolRow* pRow = FindRow(Kind);
    return pRow ? pRow->uCount : 0;
}

bool AIPayloadMan::IsKindRecycled(int32_t Kind)
{
    const PoolRow* pRow = FindRow(Kind);
    return pRow && pRow->bRecycle;
}

void AIPayloadMan::Initialise()
{
    if (!m_bDataLoaded)
    {
        PayloadData::Load();
        m_bDataLoaded = true;
    }
    // The pools are emptied first because CreatePool refuses one that still holds payloads, so
    // Initialise can be run again.
    for (Pool& rPool : m_aPools)
    {
        rPool.m_bRecycle = 0;
        rPool.m_Payloads.clear();
    }
    for (const PoolRow& row : kPools)
        CreatePool(row.Kind, row.uCount, row.bRecycle, GetPayloadClassId(row.Kind));
    m_CurrentKind = kPayload_Max;
}

void AIPayloadMan::Shutdown()
{
    for (Pool& rPool : m_aPools)
    {
        // Clearing lets go of the payloads, and shrinking asks for the list's memory back too. The
        // payload data is released last, the reverse of the order in Initialise.
        rPool.m_Payloads.clear();
        rPool.m_Payloads.shrink_to_fit();
    }
    if (m_bDataLoaded)
    {
        PayloadData::Release();
        m_bDataLoaded = false;
    }
}

// Makes one kind's payloads and readies them for use. If the class can't be created the loop
// stops, so a pool may end up smaller than uCount; callers go by GetPoolSize.
void AIPayloadMan::CreatePool(int32_t Kind, uint32_t uCount, bool bRecycle, const GUID& Class)
{
    if (!QOR_CHECK(IsKind(Kind), "Kind >= 0 && Kind < kPayload_Max"))
        return;
    Pool& rPool = m_aPools[Kind];
    if (!QOR_CHECK(rPool.m_Payloads.empty(), "List->m_Head == 0"))
        return;
    rPool.m_bRecycle = bRecycle ? 1 : 0;
    rPool.m_Payloads.reserve(uCount);
    TaskMan* pTaskMan = TaskMan::GetInstance();
    for (uint32_t i = 0; i < uCount; ++i)
    {
        IXUnknown* pUnknown = QorGetRezur()->CreateInstance(Class);
        BasePayload* pPayload = dynamic_cast<BasePayload*>(pUnknown);
        if (!QOR_CHECK(pPayload != nullptr, "the payload kind's class is not registered"))
        {
            if (pUnknown)
            {
                // No pool pointer has taken this object, so a reference is added and dropped to
                // let it go.
                pUnknown->AddRef();
                pUnknown->Release();
            }
            break;
        }
        rPool.m_Payloads.emplace_back(pPayload);
        QOR_CHECK(pPayload->GetPayloadID() == kPayload_Max,
                  "(m_Ld.m_PayloadID.Get() == kPayload_Max) && (PayloadID != kPayload_Max)");
        pPayload->SetPayloadID(Kind);
        // The handle is built from kind and slot: the second payload of kind 3 gets 3 *
        // kPoolStride + 1. Handles stay distinct as long as no pool holds more than kPoolStride
        // payloads.
        const uint32_t uHandle = static_cast<uint32_t>(Kind) * kPoolStride + i;
        QOR_CHECK(uHandle != 0, "Handle != 0");
        pPayload->SetHandle(uHandle);
        // Kind and handle are set before this call so that the payload's own set-up can already
        // read them.
        pPayload->Initialise();
        if (pTaskMan)
            pTaskMan->AddChild(this, pPayload);
        // Payloads wait suspended in the task tree until a trial takes them.
        pPayload->Suspend();
    }
}

uint32_t AIPayloadMan::GetPoolSize(int32_t Kind) const
{
    return IsKind(Kind) ? static_cast<uint32_t>(m_aPools[Kind].m_Payloads.size()) : 0;
}

BasePayload* AIPayloadMan::GetPoolPayload(int32_t Kind, uint32_t uIndex) const
{
    // The size test also covers a bad kind, since GetPoolSize gives 0 for it and no index is below
    // that.
    return uIndex < GetPoolSize(Kind) ? m_aPools[Kind].m_Payloads[uIndex].Get() : nullptr;
}

HRESULT AIPayloadMan::TakePayload(int32_t Kind, BasePayload** ppPayload)
{
    *ppPayload = nullptr;
    if (!IsKind(Kind) || m_aPools[Kind].m_Payloads.empty())
        return E_FAIL;
    BasePayload* pTaken = PayloadMan::TakeFromPool(m_aPools[Kind].m_Payloads, m_aPools[Kind].m_bRecycle != 0);
    if (!pTaken)
        return E_FAIL;
    // Set only once a payload was taken, so a failed take leaves the current kind as it was.
    m_CurrentKind = Kind;
    *ppPayload = pTaken;
    return S_OK;
}

// Starts a trial shot from a drop description. It returns false if the drop names no kind, the
// pool has nothing to give or the payload won't activate.
bool AIPayloadMan::Drop(const PayloadDrop& rDrop)
{
    const int32_t Kind = PayloadMan::GetDropKind(rDrop.m_Array, rDrop.m_PayloadIndex);
    if (!QOR_CHECK(Kind != kPayload_Max, "Enum != kPayload_Max"))
        return false;
    BasePayload* pPayload = nullptr;
    if (XFAILED(TakePayload(Kind, &pPayload)))
        return false;
    pPayload->RegisterProperties();
    if (XFAILED(pPayload->Activate(rDrop)))
        return false;
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    // The body joins the physics only after activation, and a payload without one is still a
    // successful drop.
    if (QOR_CHECK(pPhysics != nullptr, "PhysicsMan::GetInstance()") && pPayload->GetAvatar().IsValid())
        pPhysics->BeginSimulatingAvatar(pPayload->GetAvatar());
    return true;
}

// Advances the current shot by one step and returns true once no payload of its kind was updated,
// which ends the trial.
bool AIPayloadMan::UpdateSimulation(AISimData& rSim)
{
    if (!IsKind(m_CurrentKind))
        return true;
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    const uint32_t uAiSensor = Postmaster_GetSensorId("AISensor");
    const int32_t Kind = m_CurrentKind;
    bool bRan = false;
    Pool& rPool = m_aPools[Kind];
    for (size_t i = 0; i < rPool.m_Payloads.size(); ++i)
    {
        BasePayload* pPayload = rPool.m_Payloads[i].Get();
        if (!pPayload->IsInPlay())
            continue;
        // Slot 0 is the shot whose contact and path are recorded. Payloads in the later slots are
        // only updated, and keep the trial running while they are in play.
        if (i != 0)
        {
            // The bomblets are placed by the shot search itself.
            if (Kind == kPayload_ClusterBomb || Kind == kPayload_ScatterBomb)
            {
                pPayload->RemoveFromPlay();
                continue;
            }
            pPayload->LogicalUpdate(rSim.m_uElapsed);
            bRan = true;
            continue;
        }
        // The trial shot itself.
        AvatarHandle& h = pPayload->GetAvatar();
        // Contacts are searched only until the first one that counts; after that m_vFirstContact
        // keeps its value.
        if (!rSim.m_bHit && pPhysics && h.IsValid())
        {
            // The contacts are read, not taken: the payload's own update
            // handles them below.
            const AvatarIndex_t uIdent = h.GetIdent();
            PhysicsAvatar& a = pPhysics->GetAvatar(uIdent);
            // Reading a contact pops it, so the list's head is remembered here and put back after
            // the loop. Without that the payload's own update would find the contacts gone.
            const int32_t nHead = a.m_nInteractionHead;
            PhysicsInteraction rec{};
            while (!rSim.m_bHit && pPhysics->PopInteraction(uIdent, rec))
            {
                const AvatarHandle& other = rec.m_A.GetIdent() == uIdent ? rec.m_B : rec.m_A;
                if (!other.IsValid() || other.GetIdent() >= AVATARS_MAX || uAiSensor == 0)
                    continue;
                const uint32_t uCat = pPhysics->GetWork(other.GetIdent()).m_auCategories[uAiSensor];
                // Category 1 counts as a hit only for payloads that don't count bounces; one that
                // does flies on past such a contact.
                if (uCat == 0 || uCat == 4 || (uCat == 1 && !pPayload->CountsBounces()))
                {
                    rSim.m_bHit = 1;
                    rSim.m_vFirstContact = rec.m_vPoint;
                }
            }
            a.m_nInteractionHead = nHead;
        }
        // A roller that has slowed to less than one unit of speed gets collisions switched back
        // on.
        if (IsRoller(Kind) && SpeedSquared(pPayload) < 1.0f && pPhysics)
            pPhysics->SetCollisionsSuspended(false);
        if ((IsRoller(Kind) || Kind == kPayload_Mine || Kind == kPayload_Dynamite) && pPayload->IsSettled())
        {
            pPayload->Explode();
            pPayload->RemoveFromPlay();
            // Collisions are suspended again once the settled payload is gone. Skipping the update
            // leaves bRan unset, so the trial ends unless another payload ran.
            if (pPhysics)
                pPhysics->SetCollisionsSuspended(true);
            continue;
        }
        if (h.IsValid())
        {
            const XVector2f vPos = h.GetPosition();
            const XVector2f vStep{vPos.x - rSim.m_vLastPosition.x, vPos.y - rSim.m_vLastPosition.y};
            // The path is summed from straight steps: a move of 3 across and 4 up adds 5.
            rSim.m_fPathLength += vStep.Length();
            rSim.m_vLastPosition = vPos;
            // A magnet is removed if it has all but stopped without settling after kMagnetRestMs,
            // or in any case after kMagnetMaxMs. This bounds a trial that might otherwise not end.
            if (Kind == kPayload_Electromagnet &&
                ((SpeedSquared(pPayload) < 1e-10f && !pPayload->IsSettled() && rSim.m_uElapsed > kMagnetRestMs) ||
                 rSim.m_uElapsed > kMagnetMaxMs))
            {
                pPayload->RemoveFromPlay();
                continue;
            }
        }
        pPayload->LogicalUpdate(rSim.m_uElapsed);
        bRan = true;
    }
    return !bRan;
}

// Sweeps all the pools, not just the current kind's, so no payload stays in play for the next
// trial.
void AIPayloadMan::EndSimulation()
{
    for (Pool& rPool : m_aPools)
        for (QorPtr<BasePayload>& rPayload : rPool.m_Payloads)
            if (rPayload->IsInPlay())
                rPayload->RemoveFromPlay();
    m_CurrentKind = kPayload_Max;
}
