/*
 * Fills a fixed table of particle effects from the front, each made a child task of this manager
 * and placed by a locator of a background mesh. AddEffect creates, loads and places an effect,
 * then starts it unless the world is simulating. Entries are not removed singly: ReleaseAll
 * empties the whole table, from Shutdown and again from the destructor, where a second pass finds
 * nothing left to do.
 */
#include "grubs/World/BackgroundParticleEffectManager.h"

#include "grubs/World/BaseMesh.h"
#include "grubs/World/BaseParticleEffect.h"
#include "grubs/World/WorldClock.h"
#include "grubs/World/WorldIds.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/TaskMan.h"
#include "xbase/XDebug.h"
#include "xmath/XMatrix.h"

QOR_IMPLEMENT_TASK_CLASS(BackgroundParticleEffectManager, BaseEntity, XEntityClass,
                         &CLSID_BackgroundParticleEffectManager, &g_GameUnit)

BackgroundParticleEffectManager::BackgroundParticleEffectManager() = default;

BackgroundParticleEffectManager::~BackgroundParticleEffectManager()
{
    ReleaseAll();
}

void BackgroundParticleEffectManager::Shutdown()
{
    ReleaseAll();
}

// The effect goes before its node because FollowNode gave it a plain pointer to a node this record
// owns.
void BackgroundParticleEffectManager::ReleaseAll()
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    for (Record& r : m_aRecords)
    {
        if (r.pEffect && pTaskMan && r.pEffect->GetParent() == this)
            pTaskMan->RemoveChild(this, r.pEffect.Get());
        r.pEffect = nullptr;
        r.pNode.reset();
        r.uFlags = 0;
    }
    m_NumParticleEffects = 0;
}

// The count rises only at the end, so a failed creation leaves the slot for the next call. With
// flags 5 (1 + 4) the effect follows the locator and starts at once; with 4 it follows but
// Activate gets false.
int32_t BackgroundParticleEffectManager::AddEffect(MeshView* pMesh, const char* pszEffect, const char* pszLocator,
                                                   uint32_t uFlags)
{
    // A full table would be written past its end: refused.
    if (!QOR_CHECK(m_NumParticleEffects < kMaxEffects, "Too many background particle effects"))
        return -1;
    const uint32_t uIndex = m_NumParticleEffects;
    Record& r = m_aRecords[uIndex];
    QOR_CHECK(!r.pEffect, "Particle emitter already created");

    r.pEffect = QorNewTask<BaseParticleEffect>();
    if (!QOR_CHECK(r.pEffect != nullptr, "Couldn't create particle effect"))
        return -1;
    r.pEffect->Initialise();
    if (TaskMan* pTaskMan = TaskMan::GetInstance())
        pTaskMan->AddChild(this, r.pEffect.Get());
    r.pEffect->Load(pszEffect);

    const bool bSimulating = WorldIsSimulating();
    if (uFlags & kFlag_FollowLocator)
    {
        // The record owns the node. With no mesh the effect is given a null node and the entry
        // still counts.
        r.pNode = pMesh ? pMesh->AttachNullNode(pszLocator, "MainBack:Background,BackgroundShadow:Shadow") : nullptr;
        XVector3f v{0.0f, 0.0f, 0.0f};
        if (r.pNode && r.pNode->GetWorldPosition(&v))
        {
            r.afPosition[0] = v.x;
            r.afPosition[1] = v.y;
            r.afPosition[2] = v.z;
        }
        r.pEffect->FollowNode(r.pNode.get());
        if (!bSimulating)
            r.pEffect->SetFlag(BaseParticleEffect::kFlag_TimedFinish, false);
    }
    else
    {
        XMatrix43f m;
        // A missing locator is reported, yet the effect stays in the table without a transform and
        // its index is returned.
        if (QOR_CHECK(pMesh && pMesh->GetLocatorTransform(pszLocator, &m),
                      "Couldn't find particle locator in background mesh!"))
        {
            r.afPosition[0] = m.m41;
            r.afPosition[1] = m.m42;
            r.afPosition[2] = m.m43;
            r.pEffect->SetTransform(m);
        }
    }

    // While the world is simulating, activation is skipped altogether, whatever the flags say.
    if (!bSimulating)
        r.pEffect->Activate((uFlags & kFlag_StartNow) != 0);
    r.uFlags = uFlags;
    ++m_NumParticleEffects;
    return static_cast<int32_t>(uIndex);
}
