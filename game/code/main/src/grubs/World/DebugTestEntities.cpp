/*
 * Keeps two singleton test entities with their child effects. The constructors claim the static
 * instance pointers and the destructors give them up, while Initialise builds the children through
 * MakeChildEffect. The general entity also has a sound and a keyboard, which it updates on each
 * logical update until Shutdown lets the keyboard go.
 */
#include "grubs/World/DebugTestEntities.h"

#include <cstring>

#include "grubs/Input/DebugKeyboard.h"
#include "grubs/World/BaseParticleEffect.h"
#include "grubs/World/BaseSound.h"
#include "grubs/World/WorldIds.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/TaskMan.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(GeneralTestEntity, BaseEntity, XEntityClass, &CLSID_GeneralTestEntity, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(ParticleTestEntity, BaseEntity, XEntityClass, &CLSID_ParticleTestEntity, &g_GameUnit)

GeneralTestEntity* GeneralTestEntity::c_pTheInstance = nullptr;
ParticleTestEntity* ParticleTestEntity::c_pTheInstance = nullptr;

namespace
{
// A new effect appended to the parent's children.
QorPtr<BaseParticleEffect> MakeChildEffect(TaskObject* pParent)
{
    QorPtr<BaseParticleEffect> p(QorNewTask<BaseParticleEffect>());
    if (!p)
        return p;
    p->Initialise();
    // Without a task manager the effect is still returned, initialised but with no parent.
    if (TaskMan* pTaskMan = TaskMan::GetInstance())
        pTaskMan->AddChild(pParent, p.Get());
    return p;
}
} // namespace

GeneralTestEntity::GeneralTestEntity()
{
    // A second instance is reported and does not take the pointer over. The destructor compares
    // before clearing, so the second one's end leaves the first registered.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
}

GeneralTestEntity::~GeneralTestEntity()
{
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

void GeneralTestEntity::Initialise()
{
    std::memset(&m_Ld, 0, sizeof(m_Ld));
    m_Ld.nItem = -1;
    for (QorPtr<BaseParticleEffect>& p : m_apEffects)
    {
        p = MakeChildEffect(this);
        if (p)
            p->Load("BlastMediumFX");
    }
    m_pSound = BaseSound::CreateChild(this, "Fendle/Weapons/TestBeep");
    m_pKeyboard = new DebugKeyboard();
}

int32_t GeneralTestEntity::LogicalUpdate(uint32_t uTime)
{
    if (m_pKeyboard)
        m_pKeyboard->Update();
    return 33;
}

void GeneralTestEntity::Shutdown()
{
    m_pKeyboard = nullptr;
}

uint32_t GeneralTestEntity::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Ld, sizeof(m_Ld));
    // The suspended flag follows the 24 data bytes at offset 24, which makes the 25 bytes of
    // kSnapshotSize. LoadData reads the same layout, so both must change together.
    pDest[sizeof(m_Ld)] = IsSuspended() ? 1 : 0;
    return kSnapshotSize;
}

uint32_t GeneralTestEntity::LoadData(const uint8_t* pSource)
{
    std::memcpy(&m_Ld, pSource, sizeof(m_Ld));
    // The qualified calls run TaskObject's own versions directly, without going through an
    // override.
    if (pSource[sizeof(m_Ld)])
        TaskObject::Suspend();
    else
        TaskObject::Resume();
    return kSnapshotSize;
}

ParticleTestEntity::ParticleTestEntity()
{
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
}

ParticleTestEntity::~ParticleTestEntity()
{
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

void ParticleTestEntity::Initialise()
{
    for (QorPtr<BaseParticleEffect>& p : m_apEffects)
        p = MakeChildEffect(this);
}
