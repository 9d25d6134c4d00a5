/*
 * Backs the gadget tests with fakes that record calls and answer with values the test sets. SetUp
 * hooks both fakes into the payload and shot world seams, StepWith runs one gadget update and then
 * moves the clocks, and the test reads the log, the drop list and the live counts afterwards.
 * Count and PresentationCalls match on the text of the log entries, so rewording an entry changes
 * what they find. TearDown takes the fakes out again before the base fixture goes down.
 */
#include "ShotTestSupport.h"

#include <cstring>

#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/framework/TaskMan.h"
#include "xapp/TaskManager.h"

const char kShotItem[] = "        WeaponResetDelay = 0.5;\n"
                         "        PowerUpTime = 1.0;\n"
                         "        LaunchDelay = 0.0;\n"
                         "        MinShotPower = 2.0;\n"
                         "        MaxShotPower = 10.0;\n"
                         "        AimAngleRandomVariation = 0.0;\n"
                         "        NumBulletsPerShot = 1;\n"
                         "        DelayBetweenBullets = 0.0;\n"
                         "        InitialForwardsSpeed = 5.0;\n"
                         "        ResetDelay = 0.1;\n"
                         "        SecondaryDropVelocityScale = 1.0;\n";

bool RecordingPayloads::GetPayloadCollision(int32_t EquipID, PayloadDrop& rDrop, float fOwnerX, float fOwnerY)
{
    // Refused checks count too, and rDrop is left as the caller filled it.
    ++m_Checks;
    return m_bFits;
}

bool RecordingPayloads::Drop(const PayloadDrop& rDrop)
{
    m_Drops.push_back(rDrop);
    return true;
}

void RecordingWorld::GetLaunchPoint(int32_t GrubIdent, int32_t EquipID, int32_t Facing, float fAim, float* pDirection,
                                    float* pOffset)
{
    std::memcpy(pDirection, m_Direction, sizeof(m_Direction));
    std::memcpy(pOffset, m_Offset, sizeof(m_Offset));
    // Only x is mirrored: the default direction (0.6, 0.8) becomes (-0.6, 0.8). The offset stays
    // the same for both facings.
    if (Facing == 0)
        pDirection[0] = -pDirection[0];
}

void RecordingWorld::GetAvatarVelocity(uint16_t Index, float* pX, float* pY)
{
    *pX = m_Velocity[0];
    *pY = m_Velocity[1];
}

float RecordingWorld::RayCast(const float* pFrom, const float* pTo, uint32_t Flags, float* pPoint, uint16_t* pIndex,
                              uint32_t* pKey)
{
    Log("Ray");
    *pIndex = m_RayAvatar;
    *pKey = 0;
    // Only x and y are written; a third component in the caller's point keeps its old value.
    pPoint[0] = m_RayPoint[0];
    pPoint[1] = m_RayPoint[1];
    return m_RayFraction;
}

void RecordingWorld::SetAvatarStateParameter(uint16_t Index, float fValue) { Log("StateParameter(" + std::to_string(fValue) + ")"); }

void RecordingWorld::Explode(float x, float y, uint32_t Story, const char* pszEffect, bool bFlag)
{
    Log(std::string("Explode(") + (bFlag ? "1" : "0") + ")");
    // Two entries per explosion, so the nth one (from 0) lies at 2n and 2n + 1.
    m_Explosions.push_back(x);
    m_Explosions.push_back(y);
    if (m_OnExplode)
        m_OnExplode(Story);
}

void RecordingWorld::PlaySplash(uint32_t Kind, float x, float y) { Log("Splash(" + std::to_string(Kind) + ")"); }

void RecordingWorld::RequestAddWater(float x, float y, int32_t Amount, float fSpreadX, float fSpreadY, float vx, float vy)
{
    // Seven floats per request, in parameter order; the second request starts at index 7.
    m_Water.insert(m_Water.end(), {x, y, static_cast<float>(Amount), fSpreadX, fSpreadY, vx, vy});
}

bool RecordingWorld::GetWaterLevel(float* pLevel)
{
    *pLevel = m_WaterLevel;
    // The level is written even when the answer is that there is no water.
    return m_bWater;
}

void RecordingWorld::PlayWaterSplash(float x, float y, float fSpeed)
{
    Log("SoundSplash(" + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)) + ")");
}

int32_t RecordingWorld::CreateParticleEffect(const char* pszName)
{
    Log(std::string("EffectCreate(") + pszName + ")");
    ++m_LiveEffects;
    // Ids count up from 0 and are not reused after a release, so a stale id never names a newer
    // effect.
    return m_NextEffect++;
}

void RecordingWorld::ReleaseParticleEffect(int32_t Id)
{
    Log("EffectRelease");
    --m_LiveEffects;
}

int32_t RecordingWorld::BeginActivity(uint32_t OwnerHandle, bool bBusy, int32_t Value)
{
    Log("ActivityBegin(" + std::to_string(Value) + ")");
    ++m_LiveActivities;
    return m_NextActivity++;
}

void RecordingWorld::EndActivity(int32_t Key)
{
    Log("ActivityEnd");
    --m_LiveActivities;
}

void RecordingWorld::GetTrackedGrubPosition(int32_t GrubIdent, float* pX, float* pY)
{
    // Grub n stands n * 20 to the right along the default direction.
    *pX = 12.0f * static_cast<float>(GrubIdent);
    *pY = 16.0f * static_cast<float>(GrubIdent);
}

void RecordingWorld::SetGrubTargeted(int32_t GrubIdent, bool bTargeted)
{
    Log("Targeted(" + std::to_string(GrubIdent) + "," + (bTargeted ? "1" : "0") + ")");
}

void RecordingWorld::PlaceModel(const char* pszName, float x, float y, bool bShow)
{
    Log(std::string("Model(") + pszName + "," + (bShow ? "1" : "0") + ")");
    m_ModelAt = {x, y};
}

size_t RecordingWorld::Count(const std::string& prefix) const
{
    size_t n = 0;
    // A plain prefix match: "Effect" also finds "EffectCreate(" and "EffectRelease", while
    // "Effect(" finds just the transient ones.
    for (const std::string& s : m_Log)
        if (s.compare(0, prefix.size(), prefix) == 0)
            ++n;
    return n;
}

size_t RecordingWorld::PresentationCalls() const
{
    size_t n = 0;
    // No name here is a prefix of another, so an entry counts at most once. "Sound" takes in
    // "SoundSplash(" and "Model" takes in "ModelAnim"; "Ray" and "Explode(" entries are left out.
    const char* const kNames[] = {"Sound", "Effect", "Activity", "Targeted", "Commentary", "HudValue", "HudVector", "Model"};
    for (const std::string& s : m_Log)
        for (const char* pszName : kNames)
            if (s.compare(0, std::strlen(pszName), pszName) == 0)
                ++n;
    return n;
}

void ShotFixture::SetUp()
{
    GadgetFixture::SetUp();
    PayloadSeam::SetHooks(&m_Payloads);
    ShotWorld::SetHooks(&m_World);
    // The engine's task manager only to say that the steps are logical
    // updates.
    if (!TaskManager::GetInstance())
        m_pTaskManager = new TaskManager();
    // m_pTaskManager is set only when the fixture made the manager itself. One that already
    // existed leaves it null, and the delete in TearDown then does nothing.
    TaskManager::SetUpdateType(kUpdateTypeLogical);
}

void ShotFixture::TearDown()
{
    TaskManager::SetUpdateType(kUpdateTypeNone);
    delete m_pTaskManager;
    m_pTaskManager = nullptr;
    ShotWorld::SetHooks(nullptr);
    PayloadSeam::SetHooks(nullptr);
    GadgetFixture::TearDown();
}

GadgetUpdate ShotFixture::Step(bool bContact) { return GadgetFixture::Step(bContact); }

GadgetUpdate ShotFixture::StepWith(GadgetUpdate Update)
{
    // The parameter is a copy, so the caller's own update keeps its old time; the stamped one is
    // returned.
    Update.m_Time = Now();
    m_pMan->Process(Update);
    // The clock moves on by 33 after the gadgets have run, so they see the time from before the
    // step, while the input pump below gets the new time.
    m_pTaskMan->SetGameClock(m_pTaskMan->GetGameClock() + 33);
    if (m_TaskHooks.m_bSimulating)
        m_TaskHooks.m_SimulationTime += 33;
    LogicalGuiInput::Pump(m_pTaskMan->GetGameClock());
    return Update;
}
