/*
 * Keeps two fixed pools of effects that Initialise makes once and suspends, and that later calls
 * wake on demand. An effect of the first pool is known by its slot number, and the follow and
 * discard lists hold those numbers; one of the second has no id, and those playing stay at the
 * front of their array. LogicalUpdate moves the followers, recycles finished transients, blends
 * the depth of field and destroys discarded effects that have ended. The lists, their counts and
 * the follow records sit in m_Ld, which snapshots copy as one block.
 */
#include "grubs/World/EffectsMan.h"

#include <cstring>

#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/BaseParticleEffect.h"
#include "grubs/World/WorldClock.h"
#include "grubs/World/WorldIds.h"
#include "grubs/framework/DataSnapshot.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/ThemeMan.h"
#include "script/ScriptDatum.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(EffectsMan, BaseEntity, XEntityClass, &CLSID_EffectsMan, &g_GameUnit)

EffectsMan* EffectsMan::c_pTheInstance = nullptr;

namespace
{
constexpr float kHalfPi = 1.5707964f;
} // namespace

EffectsMan::EffectsMan()
{
    std::memset(static_cast<void*>(&m_Ld), 0, sizeof(m_Ld));
    // A zeroed ident would pass LogicalUpdate's range test as avatar 0, so the records start out
    // naming no avatar.
    for (FollowRecord& r : m_Ld.FollowRecords)
        r.uIdent = kPAI_Invalid;
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
}

EffectsMan::~EffectsMan()
{
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

void EffectsMan::Initialise()
{
    // Initialise may run again on the same object: the counts return to zero, while pool entries
    // that already exist are kept and only suspended.
    m_NumTransients = 0;
    m_Ld.m_ParticleEffectCount = 0;
    m_Ld.NumFollowing = 0;
    m_Ld.NumDiscarded = 0;
    const Script::Datum* pTheme = ThemeMan::GetTheme();
    m_Dof.Load(pTheme ? pTheme->Find("Theme.Dof") : nullptr);

    TaskMan* pTaskMan = TaskMan::GetInstance();
    for (QorPtr<BaseParticleEffect>& p : m_apEffects)
    {
        if (!p)
        {
            p = QorNewTask<BaseParticleEffect>();
            p->Initialise();
            if (pTaskMan)
                pTaskMan->AddChild(this, p.Get());
        }
        p->Suspend();
    }
    for (QorPtr<TransientParticleEffect>& p : m_apTransients)
    {
        if (!p)
        {
            p = QorNewTask<TransientParticleEffect>();
            p->Initialise();
            if (pTaskMan)
                pTaskMan->AddChild(this, p.Get());
        }
        p->Suspend();
    }
}

BaseParticleEffect* EffectsMan::Effect(int32_t nId) const
{
    if (nId == -1)
        return nullptr;
    if (!QOR_CHECK(nId >= 0 && nId < kMaxParticleEffects, "Invalid Particle Handle"))
        return nullptr;
    return m_apEffects[nId].Get();
}

// Stays silent on a bad id, unlike Effect. LogicalUpdate uses it for ids taken from the lists,
// which a loaded snapshot may have filled.
BaseParticleEffect* EffectsMan::GetEffect(int32_t nId) const
{
    return (nId >= 0 && nId < kMaxParticleEffects) ? m_apEffects[nId].Get() : nullptr;
}

// The index is a place in the array and no lasting handle: LogicalUpdate swaps entries as effects
// end, so the same index can give another effect after an update.
TransientParticleEffect* EffectsMan::GetTransient(uint32_t i) const
{
    return i < kMaxTransients ? m_apTransients[i].Get() : nullptr;
}

// Takes the first free slot and returns its index as the id, or -1 when none is free. The other
// methods treat -1 as no effect, so a caller may pass the result on unchecked.
int32_t EffectsMan::CreateParticleEffect(const char* pszName)
{
    QOR_CHECK(m_Ld.m_ParticleEffectCount < kMaxParticleEffects,
              "Ran out of particle effect instances, you'll need to up the kMaxParticleEffects in the header");
    for (int32_t i = 0; i < kMaxParticleEffects; ++i)
    {
        BaseParticleEffect* p = m_apEffects[i].Get();
        if (!p || !p->IsFree())
            continue;
        p->Resume();
        p->Load(pszName);
        ++m_Ld.m_ParticleEffectCount;
        return i;
    }
    return -1;
}

void EffectsMan::DestroyParticleEffect(int32_t nId)
{
    BaseParticleEffect* p = Effect(nId);
    // A slot without the flag holds no effect to release; going on would lower the count for
    // something that was never added to it.
    if (!p || !p->HasFlag(BaseParticleEffect::kFlag_Initialised))
        return;
    p->Suspend();
    p->ReleaseEffect();
    --m_Ld.m_ParticleEffectCount;
    QOR_CHECK(m_Ld.m_ParticleEffectCount >= 0,
              "Too many particle effects have been destroyed compared with how many have been created");
    // The id leaves the follow list as well, or the slot's next effect would be moved to the old
    // one's avatar.
    DetachParticleEffect(nId);
}

void EffectsMan::DiscardParticleEffect(int32_t nId)
{
    if (nId == -1)
        return;
    // An id outside the pool would later be used as an index: refused.
    if (!QOR_CHECK(nId >= 0 && nId < kMaxParticleEffects, "Invalid Particle Handle"))
        return;
    if (!QOR_CHECK(m_Ld.NumDiscarded < static_cast<uint32_t>(kMaxParticleEffects),
                   "No space in discard list for particle handle"))
        return;
    // Nothing happens to the effect yet. Its slot stays taken until LogicalUpdate finds it no
    // longer active and destroys it.
    m_Ld.DiscardList[m_Ld.NumDiscarded++] = static_cast<uint32_t>(nId);
}

void EffectsMan::StartParticleEffectAt(float x, float y, int32_t nId)
{
    if (BaseParticleEffect* p = Effect(nId))
    {
        // The position is set first, so the effect is already in place when it is activated.
        p->SetPosition(x, y, 0.0f);
        p->Activate(true);
    }
}

void EffectsMan::StartParticleEffect(int32_t nId)
{
    StartParticleEffectAt(0.0f, 0.0f, nId);
}

void EffectsMan::StopParticleEffect(int32_t nId, bool bKill)
{
    BaseParticleEffect* p = Effect(nId);
    if (!p)
        return;
    if (bKill)
        p->Kill();
    else
        p->StopEmitting();
    // Even a gentle stop ends the following: what is still to be seen of the effect no longer
    // moves with the avatar.
    DetachParticleEffect(nId);
}

void EffectsMan::SetParticleEffectPosition2D(float x, float y, int32_t nId)
{
    if (BaseParticleEffect* p = Effect(nId))
        p->SetPosition(x, y, 0.0f);
}

// Stores only the avatar's ident and key, so the attachment holds no claim on the avatar.
// Attaching an id again overwrites its record, which is how an effect changes from one avatar to
// another.
void EffectsMan::AttachParticleEffect(int32_t nId, const AvatarHandle& rAvatar, bool bRotate)
{
    BaseParticleEffect* p = Effect(nId);
    if (!p)
        return;
    FollowRecord& r = m_Ld.FollowRecords[nId];
    r.uIdent = rAvatar.GetIdent();
    // A non-owning copy: an owning handle gives the avatar's current key.
    r.uKey = rAvatar.GetKey();
    if (rAvatar.IsOwner())
    {
        PhysicsMan* pPhysics = PhysicsMan::GetInstance();
        r.uKey = pPhysics ? pPhysics->GetKey(rAvatar.GetIdent()) : 0;
    }
    r.bRotate = bRotate ? 1 : 0;
    bool bListed = false;
    // An id may be listed once only: DetachParticleEffect removes the first match and returns, so
    // a second entry would go on following.
    for (uint32_t i = 0; i < m_Ld.NumFollowing; ++i)
        bListed = bListed || m_Ld.FollowList[i] == static_cast<uint32_t>(nId);
    if (!bListed && m_Ld.NumFollowing < static_cast<uint32_t>(kMaxParticleEffects))
        m_Ld.FollowList[m_Ld.NumFollowing++] = static_cast<uint32_t>(nId);
    if (!WorldIsSimulating())
        p->SetFlag(BaseParticleEffect::kFlag_TimedFinish, false);
}

void EffectsMan::DetachParticleEffect(int32_t nId)
{
    BaseParticleEffect* p = Effect(nId);
    if (!p)
        return;
    for (uint32_t i = 0; i < m_Ld.NumFollowing; ++i)
    {
        if (m_Ld.FollowList[i] != static_cast<uint32_t>(nId))
            continue;
        // The last entry fills the gap, so the list stays dense but loses its order: detaching 3
        // from {3, 5, 9} leaves {9, 5}.
        m_Ld.FollowList[i] = m_Ld.FollowList[--m_Ld.NumFollowing];
        m_Ld.FollowList[m_Ld.NumFollowing] = 0;
        p->ClearBound();
        return;
    }
}

void EffectsMan::BindEffect(int32_t nId, BaseMesh* pMesh, const char* pszNode)
{
    if (BaseParticleEffect* p = Effect(nId))
        p->Bind(pMesh, pszNode, false, kHalfPi);
}

void EffectsMan::BindEffectToMesh(int32_t nId, MeshView* pMesh, const char* pszNode, float fAngle)
{
    if (BaseParticleEffect* p = Effect(nId))
        p->AttachToMeshInstance(pMesh, pszNode, fAngle);
}

HRESULT EffectsMan::PlayTransientEffect(const char* pszName, float x, float y, float z)
{
    // A full pool is refused before the simulation is looked at, so the call can fail during a
    // simulated shot too. With room left, a simulated call reports success and plays nothing.
    if (m_NumTransients >= kMaxTransients)
        return E_FAIL;
    if (WorldIsSimulating())
        return S_OK;
    // The playing effects fill slots 0 to m_NumTransients - 1, so the next idle one sits at
    // exactly that index.
    TransientParticleEffect* p = m_apTransients[m_NumTransients].Get();
    if (!p)
        return E_FAIL;
    p->Resume();
    p->Load(pszName);
    p->SetPosition(XVector3f{x, y, z});
    p->Start();
    ++m_NumTransients;
    return S_OK;
}

int32_t EffectsMan::LogicalUpdate(uint32_t uTime)
{
    const bool bSimulating = WorldIsSimulating();
    for (uint32_t i = 0; i < m_Ld.NumFollowing; ++i)
    {
        const int32_t nId = static_cast<int32_t>(m_Ld.FollowList[i]);
        BaseParticleEffect* p = GetEffect(nId);
        if (!p)
            continue;
        QOR_CHECK(p->IsEffectActive(), "pEffect->IsEffectActive()");
        const FollowRecord& r = m_Ld.FollowRecords[nId];
        // A dead avatar (its key changed) leaves its effect where it was
        // until detached.
        PhysicsMan* pPhysics = PhysicsMan::GetInstance();
        // The range test comes first, so that GetKey and GetAvatar are given only idents below
        // AVATARS_MAX.
        if (r.uIdent >= AVATARS_MAX || !pPhysics || pPhysics->GetKey(static_cast<AvatarIndex_t>(r.uIdent)) != r.uKey ||
            bSimulating)
            continue;
        const PhysicsAvatar& rAvatar = pPhysics->GetAvatar(static_cast<AvatarIndex_t>(r.uIdent));
        p->SetPosition(rAvatar.m_vPos.x, rAvatar.m_vPos.y, 0.0f);
        if (r.bRotate)
            p->SetRotation(0.0f, 0.0f, rAvatar.m_fAngle);
    }

    // A finished effect changes places with the last playing one, and i stays put so that the
    // newcomer is tested too. With 5 playing and slot 1 finished, the count drops to 4, slots 1
    // and 4 swap, and slot 1 is looked at again.
    for (uint32_t i = 0; i < m_NumTransients;)
    {
        TransientParticleEffect* p = m_apTransients[i].Get();
        if (p->IsAlive())
        {
            ++i;
            continue;
        }
        p->Suspend();
        --m_NumTransients;
        p->Reset();
        std::swap(m_apTransients[i], m_apTransients[m_NumTransients]);
    }

    m_Dof.Blend();

    // Works like the loop above, with the last id moved into the gap. An id outside the pool gives
    // a null effect here, DestroyParticleEffect then does nothing but report it, and the entry is
    // dropped.
    for (uint32_t i = 0; i < m_Ld.NumDiscarded;)
    {
        const int32_t nId = static_cast<int32_t>(m_Ld.DiscardList[i]);
        BaseParticleEffect* p = GetEffect(nId);
        if (p && p->IsEffectActive())
        {
            ++i;
            continue;
        }
        DestroyParticleEffect(nId);
        m_Ld.DiscardList[i] = m_Ld.DiscardList[--m_Ld.NumDiscarded];
        m_Ld.DiscardList[m_Ld.NumDiscarded] = 0;
    }
    return 33;
}

void EffectsMan::Shutdown()
{
    m_Dof.Shutdown();
}

// Writes the depth-of-field block, then m_Ld, then one byte for the suspended state. The first two
// make 2192 bytes, so that byte is at offset 2192 and pDest needs room for 2193. LoadData reads
// the same layout.
uint32_t EffectsMan::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Dof.GetBlock(), sizeof(DofEffects::Block));
    std::memcpy(pDest + sizeof(DofEffects::Block), &m_Ld, sizeof(m_Ld));
    pDest[kSnapshotSize - 1] = IsSuspended() ? 1 : 0;
    return kSnapshotSize;
}

// Only the counts are limited here. The ids inside the lists are checked where they are used, by
// GetEffect in LogicalUpdate.
uint32_t EffectsMan::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Dof.GetBlock()), pSource, sizeof(DofEffects::Block));
    std::memcpy(static_cast<void*>(&m_Ld), pSource + sizeof(DofEffects::Block), sizeof(m_Ld));
    // Counts from outside stay within their lists.
    if (m_Ld.NumFollowing > static_cast<uint32_t>(kMaxParticleEffects))
        m_Ld.NumFollowing = kMaxParticleEffects;
    if (m_Ld.NumDiscarded > static_cast<uint32_t>(kMaxParticleEffects))
        m_Ld.NumDiscarded = kMaxParticleEffects;
    if (pSource[kSnapshotSize - 1])
        TaskObject::Suspend();
    else
        TaskObject::Resume();
    return kSnapshotSize;
}

void EffectsMan::SwitchFluidLayers()
{
    for (const char* psz : {"InitialFluidClear", "InitialSmokeClear", "FluidClear2", "FluidClear3", "FluidClear4",
                            "FluidClear5"})
        DofEffects::SwitchRenderLayer(psz, true);
}

void EffectsMan::PostLoad()
{
    SwitchFluidLayers();
    // The match spec's network flag, as the snapshot parts answer it.
    SnapshotParts* pParts = DataSnapshot::GetParts();
    m_Dof.Recompute(pParts && pParts->IsNetworkGame());
}

void EffectsMan::RegisterProperties()
{
    const DofEffects::Block& rBlock = m_Dof.GetBlock();
    // Each call passes the first byte of a block and the address just past its last.
    Property::Register(&rBlock, reinterpret_cast<const uint8_t*>(&rBlock) + sizeof(rBlock));
    Property::Register(&m_Ld, reinterpret_cast<const uint8_t*>(&m_Ld) + sizeof(m_Ld));
}
