/*
 * Runs a meteor strike as a small state machine. A fire press makes Launch plan the whole strike
 * at once: start points, velocities and a shuffled order. While it rains, RainMeteors drops the
 * real meteors one by one through PayloadSeam and flies decorative ones along arcs on the gadget's
 * own meshes. When both are done, EndStrike chooses a wait that leads either back to ready or to
 * the end of the turn. The plan, timers and states sit in m_Rs, which is saved as one block;
 * meshes, trails and sound stay outside it.
 */
#include "grubs/Gadgets/RandomStrikeGadget.h"

#include <cmath>
#include <cstring>

#include "grubs/Gadgets/FuseTimeHelper.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Gadgets/StrikeSeams.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/UISettings.h"
#include "grubs/World/BackgroundMan.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/BaseParticleEffect.h"
#include "grubs/World/BaseSound.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/TaskMan.h"
#include "xapp/TaskManager.h"
#include "xbase/XDebug.h"
#include "xmath/XMath.h"

QOR_IMPLEMENT_TASK_CLASS(RandomStrikeGadget, BaseGadget, XEntityClass, &CLSID_RandomStrikeGadget, &g_GameUnit)

namespace
{
constexpr float kPi = 3.14159265f;
constexpr float kAboveWorld = 140.0f;
constexpr int32_t kCameraInterest = 2;
constexpr uint32_t kReplayMarker_Strike = 8;
constexpr uint32_t kSplash_Large = 2;

// Fractions of a millisecond are cut off: 0.0015 seconds gives 1. The product must fit an unsigned
// integer, so delays must not be negative.
uint32_t Millis(float fSeconds) { return static_cast<uint32_t>(fSeconds * 1000.0f); }

float WorldHeight()
{
    float w = 0.0f, h = 0.0f;
    StrikeSeams::GetWorldSize(&w, &h);
    return h;
}

// The angle is measured from the y axis, not the x axis: 0 degrees gives (0, speed) and 90 gives
// (speed, 0).
void Velocity(float fDegrees, float fSpeed, float* pOut)
{
    float s = 0.0f, c = 0.0f;
    XMath::SinCos(fDegrees * (kPi / 180.0f), &s, &c);
    pOut[0] = s * fSpeed;
    pOut[1] = c * fSpeed;
    pOut[2] = 0.0f;
}
} // namespace

RandomStrikeGadget::RandomStrikeGadget() = default;

RandomStrikeGadget::~RandomStrikeGadget() = default;

float RandomStrikeGadget::WorldWidth() const
{
    float w = 0.0f, h = 0.0f;
    StrikeSeams::GetWorldSize(&w, &h);
    return w;
}

// Swaps two different random entries Count times, so the array keeps the same values and stays a
// valid list of indices.
void RandomStrikeGadget::Shuffle(uint32_t* pOrder, uint32_t Count)
{
    // With one entry "b differs from a" can never hold.
    if (Count < 2)
        return;
    for (uint32_t i = 0; i < Count; ++i)
    {
        const int32_t a = QorLogicRandInt(static_cast<int32_t>(Count));
        int32_t b = a;
        // Drawing again until b differs makes the number of random draws vary, but it depends on
        // the logic generator alone.
        while (b == a)
            b = QorLogicRandInt(static_cast<int32_t>(Count));
        const uint32_t t = pOrder[a];
        pOrder[a] = pOrder[b];
        pOrder[b] = t;
    }
}

void RandomStrikeGadget::Initialise()
{
    BaseGadget::Initialise();
    TaskMan* pTaskMan = TaskMan::GetInstance();
    for (QorPtr<BaseParticleEffect>& rTrail : m_FakeTrail)
    {
        rTrail = QorPtr<BaseParticleEffect>(QorNewTask<BaseParticleEffect>());
        if (!rTrail)
            continue;
        rTrail->Initialise();
        if (pTaskMan)
            pTaskMan->AddChild(this, rTrail.Get());
        // Trails and meshes are created once and then sleep; a launch wakes them, so no task has
        // to be made in the middle of a strike.
        rTrail->Suspend();
    }
    for (QorPtr<BaseMesh>& rMesh : m_FakeMesh)
    {
        rMesh = QorPtr<BaseMesh>(QorNewTask<BaseMesh>());
        if (!rMesh)
            continue;
        if (pTaskMan)
            pTaskMan->AddChild(this, rMesh.Get());
        rMesh->SetResourceName("3DMeteorWithFlame");
        rMesh->SetVisible(false);
        rMesh->Suspend();
    }
    QOR_CHECK(!m_RumbleSFX, "m_pRumbleSFX == 0");
    m_RumbleSFX = BaseSound::CreateChild(this, "Fendle/Weapons/DoomsdayRumble");
    std::memset(&m_Rs, 0, sizeof(m_Rs));
    // After the clearing, 0 would look like a real camera request; -1 is the value that
    // WithdrawCamera treats as none.
    m_Rs.m_CamReqId = -1;
    m_Rs.m_State = kState_Ready;
}

void RandomStrikeGadget::Shutdown()
{
    m_RumbleSFX = nullptr;
    KillTrails();
    WithdrawCamera();
    BaseGadget::Shutdown();
}

uint32_t RandomStrikeGadget::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Rs, sizeof(Data));
    return sizeof(Data) + BaseGadget::SaveData(pDest + sizeof(Data));
}

uint32_t RandomStrikeGadget::LoadData(const uint8_t* pSource)
{
    std::memcpy(&m_Rs, pSource, sizeof(Data));
    return sizeof(Data) + BaseGadget::LoadData(pSource + sizeof(Data));
}

void RandomStrikeGadget::WithdrawCamera()
{
    // Clearing the identifier afterwards makes a second call harmless, which matters because
    // Unequip, Shutdown and FinishWait may follow one another.
    if (m_Rs.m_CamReqId != -1)
        GetStrikeHooks().WithdrawCameraRequest(m_Rs.m_CamReqId);
    m_Rs.m_CamReqId = -1;
}

void RandomStrikeGadget::StopRumble()
{
    if (QOR_CHECK(m_RumbleSFX, "m_pRumbleSFX != 0") && !IsSimulating())
        m_RumbleSFX->Stop(1);
}

void RandomStrikeGadget::Unequip()
{
    BaseGadget::Unequip();
    StopRumble();
    // Put away in mid-shower, the decorative meteors would otherwise hang
    // in the sky with their trails until the next launch.
    for (uint32_t i = 0; i < kMaxFakeMeteors; ++i)
        ShowFakeMesh(i, false);
    KillTrails();
    // The rest of the strike is abandoned, not paused: the next launch builds a new plan from the
    // start.
    m_Rs.m_State = kState_Ready;
    WithdrawCamera();
}

void RandomStrikeGadget::PrepareMeteors()
{
    const uint32_t N = ReadUnsigned("NumMeteors");
    // The count is capped to the size of the arrays in the tracked block, whatever the item asks
    // for.
    m_Rs.m_NumMeteors = N > kMaxMeteors ? kMaxMeteors : N;
    std::memset(m_Rs.m_Position, 0, sizeof(m_Rs.m_Position));
    std::memset(m_Rs.m_Velocity, 0, sizeof(m_Rs.m_Velocity));
    for (uint32_t i = 0; i < kMaxMeteors; ++i)
        m_Rs.m_Order[i] = i;
}

void RandomStrikeGadget::SlicePosition(uint32_t Slice, float* pOut)
{
    const float fThird = WorldWidth() / 3.0f;
    // Places the meteor at random inside one third of the world: with a width of 3000, slice 1 and
    // a random value of 0.5, x is 500 + 1000 = 1500.
    pOut[0] = QorLogicRandFloat() * fThird + static_cast<float>(Slice) * fThird;
    pOut[1] = WorldHeight() + kAboveWorld;
    pOut[2] = 0.0f;
}

void RandomStrikeGadget::SliceVelocity(uint32_t Slice, float x, uint32_t Counter, float* pOut)
{
    float fSpeed = ReadFloat("InitialSpeed");
    const bool bOuter = Slice != 1;
    const float fMin = ReadFloat(bOuter ? "MinAngleOuterSlice" : "MinAngleInnerSlice");
    const float fMax = ReadFloat(bOuter ? "MaxAngleOuterSlice" : "MaxAngleInnerSlice");
    const float fStep = (fMax - fMin) / 3.0f;
    // The counter, 0 to 2, picks a third of the angle range and the random value a place within
    // it, which spreads the angles evenly. With limits of 10 and 40, counter 1 and a random value
    // of 0.5 the angle is 5 + 10 + 10 = 25.
    float fAngle = QorLogicRandFloat() * fStep + static_cast<float>(Counter) * fStep + fMin;
    if (MatchSpec::GetCurrentRoundGravityFactor() > kWeakGravity)
    {
        // Above the gravity threshold the meteor starts half again as fast and nearer the
        // vertical: 25 degrees becomes 12.5.
        fSpeed *= 1.5f;
        fAngle *= 0.5f;
    }
    Velocity(fAngle, fSpeed, pOut);
    // One set of angles serves both halves of the world: right of the middle the sideways speed is
    // mirrored. This is why the position must be chosen before the velocity.
    if (x > WorldWidth() / 2.0f)
        pOut[0] = -pOut[0];
}

void RandomStrikeGadget::RandomPosition(float* pOut)
{
    pOut[0] = QorLogicRandFloat() * WorldWidth();
    pOut[1] = WorldHeight() + kAboveWorld;
    pOut[2] = 0.0f;
}

void RandomStrikeGadget::RandomVelocity(float x, float* pOut)
{
    // Despite the name nothing is drawn here: angle and speed come straight from the item, without
    // the gravity adjustment, and the start point just decides the mirroring.
    Velocity(ReadFloat("InitialAngle"), ReadFloat("InitialSpeed"), pOut);
    if (x > WorldWidth() / 2.0f)
        pOut[0] = -pOut[0];
}

void RandomStrikeGadget::SetupFakeMeteor(uint32_t i)
{
    const float W = WorldWidth();
    const float fCentre = W / 2.0f;
    // The start points lie evenly on an ellipse above the world. With four meteors the angles are
    // 0, 90, 180 and 270 degrees, so number 1 starts at the centre in x and at the full positive Z
    // radius.
    const float fTheta = (static_cast<float>(i) / static_cast<float>(m_Rs.m_NumFake)) * 2.0f * kPi;
    float s = 0.0f, c = 0.0f;
    XMath::SinCos(fTheta, &s, &c);
    float* pStart = m_Rs.m_FakeStart[i];
    pStart[0] = c * ReadFloat("FakeMeteorRadiusX") + fCentre;
    pStart[1] = WorldHeight() + kAboveWorld;
    pStart[2] = s * ReadFloat("FakeMeteorRadiusZ");
    float* pTarget = m_Rs.m_FakeTarget[i];
    pTarget[0] = QorLogicRandFloat() * W;
    pTarget[1] = 0.0f;
    // Meteors starting in front get end depths 5 apart by index; those behind share one depth. A
    // start depth of exactly 0, as for number 0, counts as behind.
    pTarget[2] = pStart[2] > 0.0f ? ReadFloat("FakeMeteorFinalFront_ZPosition") + 5.0f * static_cast<float>(i)
                                  : ReadFloat("FakeMeteorFinalBehind_ZPosition");
    // The current position must begin at the start, because UpdateFakeMeteor takes the heading
    // from the step between the two.
    std::memcpy(m_Rs.m_FakeCurrent[i], pStart, sizeof(float) * 3);
    m_Rs.m_FakeState[i] = kFake_Waiting;
    if (BaseMesh* pMesh = m_FakeMesh[i].Get())
        pMesh->SetPosition(pStart[0], pStart[1], pStart[2]);
    ShowFakeMesh(i, false);
}

void RandomStrikeGadget::ShowFakeMesh(uint32_t i, bool bShow)
{
    // The computer player's look-ahead must leave the scene as it found it.
    BaseMesh* pMesh = m_FakeMesh[i].Get();
    if (!pMesh || IsSimulating())
        return;
    pMesh->SetVisible(bShow);
    if (bShow)
        pMesh->Resume();
    else
        pMesh->Suspend();
}

void RandomStrikeGadget::StartTrails()
{
    const char* pszEffect = ReadText("TrailEffect");
    // An item without an effect name simply has no trails, whereas an effect without a locator is
    // reported.
    if (!pszEffect || pszEffect[0] == 0 || IsSimulating())
        return;
    const char* pszLocator = ReadText("TrailLocator");
    if (!QOR_CHECK(pszLocator && pszLocator[0] != 0, "0 && \"No locator for fake doomsday meteors!\""))
        return;
    for (uint32_t i = 0; i < m_Rs.m_NumFake; ++i)
    {
        BaseParticleEffect* pTrail = m_FakeTrail[i].Get();
        if (!pTrail)
            continue;
        // The trail was suspended by Initialise or KillTrails, so it is resumed before the effect
        // is loaded and bound to the mesh.
        pTrail->Resume();
        pTrail->Load(pszEffect);
        pTrail->Activate(true);
        pTrail->Bind(m_FakeMesh[i].Get(), pszLocator, false, 0.5f * kPi);
    }
}

void RandomStrikeGadget::KillTrails()
{
    if (IsSimulating())
        return;
    for (QorPtr<BaseParticleEffect>& rTrail : m_FakeTrail)
    {
        if (!rTrail)
            continue;
        rTrail->Kill();
        rTrail->ReleaseEffect();
        rTrail->Suspend();
    }
}

void RandomStrikeGadget::SetupFakeMeteors()
{
    for (uint32_t i = 0; i < m_Rs.m_NumFake; ++i)
    {
        // This runs while simulating as well, since it draws a random number for the target and
        // fills the tracked block; just the mesh work below is left out.
        SetupFakeMeteor(i);
        if (BaseMesh* pMesh = m_FakeMesh[i].Get(); pMesh && !IsSimulating())
        {
            pMesh->CreateInstance("MainBack2:Weapons,ForegroundShadow:Shadow");
            pMesh->SetRotation(0.0f, 0.0f, 0.0f);
        }
        m_Rs.m_FakeOrder[i] = i;
    }
    Shuffle(m_Rs.m_FakeOrder, m_Rs.m_NumFake);
}

void RandomStrikeGadget::Launch(uint32_t Time)
{
    PrepareMeteors();
    m_Rs.m_NumLaunched = 0;
    m_Rs.m_NextLaunch = m_Rs.m_NextFakeLaunch = Time + Millis(ReadFloat("LaunchDelay"));
    const uint32_t N = m_Rs.m_NumMeteors;
    uint32_t R = ReadUnsigned("NumRandomMeteors");
    // Without this cap the unsigned N - R would wrap around to a huge count and the loop would run
    // past the arrays.
    if (R > N)
        R = N;
    uint32_t Counter = 0;
    for (uint32_t i = 0; i < N - R; ++i)
    {
        const uint32_t Slice = i % 3;
        SlicePosition(Slice, m_Rs.m_Position[i]);
        SliceVelocity(Slice, m_Rs.m_Position[i][0], Counter, m_Rs.m_Velocity[i]);
        // The counter moves on after each slice 0. With N = 7 and R = 2 the five planned meteors
        // take slices 0, 1, 2, 0, 1 and counters 0, 1, 1, 1, 2; the last two are placed by the
        // random pair of methods.
        if (Slice == 0)
            Counter = (Counter + 1) % 3;
    }
    for (uint32_t i = N - R; i < N; ++i)
    {
        RandomPosition(m_Rs.m_Position[i]);
        RandomVelocity(m_Rs.m_Position[i][0], m_Rs.m_Velocity[i]);
    }
    // The shuffle touches just the order list, so each position stays paired with its velocity
    // while planned and random meteors mix.
    Shuffle(m_Rs.m_Order, N);
    const uint32_t NumFake = ReadUnsigned("NumFakeMeteors");
    // The number must be set before the two calls below, which loop over it, and SetupFakeMeteor
    // also divides by it.
    m_Rs.m_NumFake = NumFake > kMaxFakeMeteors ? kMaxFakeMeteors : NumFake;
    SetupFakeMeteors();
    StartTrails();
    m_Rs.m_State = kState_Raining;
    if (QOR_CHECK(m_RumbleSFX, "m_pRumbleSFX != 0") && !IsSimulating())
        m_RumbleSFX->Play(0);
    // One deployment covers the whole strike, however many meteors fall; EndStrike later asks
    // whether another is left.
    Deploy();
    GadgetHooks& rHooks = GetGadgetHooks();
    if (!IsSimulating() && rHooks.IsReplayRecording())
        rHooks.AddReplayMarker(kReplayMarker_Strike, Time, 0.0f, 0.0f, -1);
}

void RandomStrikeGadget::NextState(uint32_t Time)
{
    switch (m_Rs.m_State)
    {
    case kState_Ready:
        Launch(Time);
        QOR_CHECK(m_Rs.m_CamReqId == -1, "m_Ld.m_tCamReqId == kInvalidCameraRequestId");
        if (!IsSimulating())
            m_Rs.m_CamReqId = GetStrikeHooks().RequestCameraTarget(Trackable::GetHandle().m_uValue, kCameraInterest);
        break;
    case kState_Raining:
        EndStrike(Time);
        break;
    case kState_RearmWait:
        m_Rs.m_State = kState_Ready;
        break;
    case kState_FinishWait:
        m_Rs.m_State = kState_Done;
        break;
    default:
        QOR_CHECK(false, "!\"Unknown RandomStrike State!\"");
        break;
    }
}

void RandomStrikeGadget::DropMeteor(uint32_t Time)
{
    // RainMeteors calls this just while meteors remain, which keeps the index inside the planned
    // part of the order.
    const uint32_t k = m_Rs.m_Order[m_Rs.m_NumLaunched];
    PayloadDrop Drop;
    Drop.m_StoryID = m_Ld.m_SourceStory;
    GadgetHooks& rHooks = GetGadgetHooks();
    Drop.m_GrubId = rHooks.HasTeamLogic() ? rHooks.GetGrubIdent(GetTeam(), GetGrub()) : -1;
    Drop.m_Team = GetTeam();
    Drop.m_Array = m_pItemDatum;
    Drop.m_Time = Time;
    if (const UISettings* pSettings = UISettings::GetInstance())
        Drop.m_Facing = pSettings->GetAiShotValue();
    std::memcpy(Drop.m_Position, m_Rs.m_Position[k], sizeof(Drop.m_Position));
    std::memcpy(Drop.m_Velocity, m_Rs.m_Velocity[k], sizeof(Drop.m_Velocity));
    Drop.m_Rotation[1] = kPi / 2.0f;
    Drop.m_FuseTime = m_FuseTimeHelper ? static_cast<int32_t>(m_FuseTimeHelper->GetFuseTime()) : -1;
    Drop.m_pWatcher = this;
    Drop.m_RandomSeed = QorLogicRand();
    Drop.m_Interest = GameOptions::GetInterest("Payload");
    PayloadSeam::Drop(Drop);
    // The meteor counts as launched even if the drop was refused, so the strike still reaches its
    // end.
    ++m_Rs.m_NumLaunched;
    const float fMin = ReadFloat("MinDelay"), fMax = ReadFloat("MaxDelay");
    // The next gap lies between the two delays: 0.25 and 0.75 seconds with a random value of 0.5
    // give 500 ms.
    m_Rs.m_NextLaunch = Time + Millis(fMin + QorLogicRandFloat() * (fMax - fMin));
}

void RandomStrikeGadget::RainMeteors(uint32_t Time)
{
    if (Time >= m_Rs.m_NextLaunch)
    {
        if (m_Rs.m_NumLaunched >= m_Rs.m_NumMeteors)
        {
            // The last meteor's delay has run out, but the strike waits until each decorative
            // meteor is done, including those not yet launched.
            bool bFlying = false;
            for (uint32_t i = 0; i < m_Rs.m_NumFake; ++i)
                bFlying = bFlying || m_Rs.m_FakeState[m_Rs.m_FakeOrder[i]] != kFake_Done;
            if (!bFlying)
            {
                NextState(Time);
                // The strike has just been closed; going on would still draw random numbers in the
                // loop below.
                return;
            }
        }
        else
            DropMeteor(Time);
    }
    if (Time >= m_Rs.m_NextFakeLaunch)
    {
        // Every entry visited draws once, with or without a launch, so the
        // stream stays the same whether or not anything is drawn.
        const float fMin = ReadFloat("MinFakeMeteorDelay"), fMax = ReadFloat("MaxFakeMeteorDelay");
        for (uint32_t j = 0; j < m_Rs.m_NumFake; ++j)
        {
            const float r = QorLogicRandFloat();
            // Each draw overwrites the time, so the last entry visited decides the next launch.
            // With two of four already started, the third entry launches after three draws.
            m_Rs.m_NextFakeLaunch = Time + Millis(fMin + r * (fMax - fMin));
            const uint32_t i = m_Rs.m_FakeOrder[j];
            if (m_Rs.m_FakeState[i] != kFake_Waiting)
                continue;
            m_Rs.m_FakeState[i] = kFake_Flying;
            m_Rs.m_FakeStartTime[i] = Time;
            ShowFakeMesh(i, true);
            if (BaseParticleEffect* pTrail = m_FakeTrail[i].Get();
                pTrail && !IsSimulating() && pTrail->HasFlag(BaseParticleEffect::kFlag_Initialised))
                pTrail->Activate(true);
            // One launch per pass keeps the meteors from setting off together.
            break;
        }
    }
    for (uint32_t i = 0; i < m_Rs.m_NumFake; ++i)
        if (m_Rs.m_FakeState[i] == kFake_Flying)
            UpdateFakeMeteor(i, Time);
}

void RandomStrikeGadget::UpdateFakeMeteor(uint32_t i, uint32_t Time)
{
    const float fImpact = ReadFloat("FakeMeteorTimeToImpact");
    // The time to impact is used as milliseconds, unlike the delays read in seconds: 1000 ms after
    // the start with a value of 4000 gives 0.25. The result is not capped at 1, so a meteor still
    // above the water keeps falling past its target.
    const float t = fImpact > 0.0f ? static_cast<float>(Time - m_Rs.m_FakeStartTime[i]) / fImpact : 1.0f;
    const float* pStart = m_Rs.m_FakeStart[i];
    const float* pTarget = m_Rs.m_FakeTarget[i];
    float p[3];
    for (int k = 0; k < 3; ++k)
        p[k] = pStart[k] + (pTarget[k] - pStart[k]) * t;
    float s = 0.0f, c = 0.0f;
    XMath::SinCos(t * kPi, &s, &c);
    // The arc adds its full height halfway: from 1140 down to 0 with an arc of 200, the meteor is
    // at 570 + 200 = 770 when t is 0.5.
    p[1] += s * ReadFloat("MaxArcHeight");
    BaseMesh* pMesh = IsSimulating() ? nullptr : m_FakeMesh[i].Get();
    const float dx = p[0] - m_Rs.m_FakeCurrent[i][0], dy = p[1] - m_Rs.m_FakeCurrent[i][1];
    const float fLength = QorSqrt(dx * dx + dy * dy);
    // Turns the mesh by its sideways share of the step: straight down gives 2 pi, no visible turn,
    // and fully right or left a quarter turn either way. The first update has a step of length 0,
    // which must not be divided by.
    if (pMesh && fLength != 0.0f)
        pMesh->SetRotation(0.0f, 0.0f, (0.5f * (dx / fLength) + 0.5f) * kPi + 1.5f * kPi);
    if (pMesh)
    {
        // Meteors in front shrink from 3.5 to no less than 0.5, being 1.75 at half time; those
        // behind grow from 0 to 1.
        const float fScale = p[2] > 0.0f ? std::fmax(3.5f * (1.0f - t), 0.5f) : t;
        pMesh->SetScale(fScale, fScale, fScale);
        pMesh->SetPosition(p[0], p[1], p[2]);
    }
    std::memcpy(m_Rs.m_FakeCurrent[i], p, sizeof(p));
    const float fWater = GetStrikeHooks().GetWaterLevel();
    // Reaching the water ends the flight, not the elapsed time, and it is tested while simulating
    // too, so the strike ends by the same rule there.
    if (fWater >= p[1])
    {
        p[1] = fWater;
        if (pMesh && p[2] >= 25.0f)
            if (BackgroundMan* pBackground = BackgroundMan::GetInstance())
                pBackground->PlaySplash(kSplash_Large, p);
        m_Rs.m_FakeState[i] = kFake_Done;
        ShowFakeMesh(i, false);
        // The mesh pointer is null while simulating, so testing it also leaves the trail alone
        // then.
        if (BaseParticleEffect* pTrail = m_FakeTrail[i].Get(); pTrail && pMesh)
        {
            pTrail->Kill();
            // Out of sight while the last of its particles fade.
            pTrail->SetPosition(-1000.0f, -1000.0f, -1000.0f);
        }
    }
}

void RandomStrikeGadget::EndStrike(uint32_t Time)
{
    if (IsTurnEnding() || !HasDeploymentsLeft())
    {
        // With nothing left to fire, both times are set to now and FinishWait passes on the next
        // step without a delay.
        m_Rs.m_NextLaunch = m_Rs.m_NextFakeLaunch = Time;
        m_Rs.m_State = kState_FinishWait;
    }
    else
    {
        m_Rs.m_State = kState_RearmWait;
        m_Rs.m_NextLaunch = m_Rs.m_NextFakeLaunch = Time + Millis(ReadFloat("ResetDelay"));
    }
    for (uint32_t i = 0; i < kMaxFakeMeteors; ++i)
    {
        m_Rs.m_FakeState[i] = kFake_Done;
        ShowFakeMesh(i, false);
    }
    KillTrails();
    StopRumble();
}

void RandomStrikeGadget::FinishWait(uint32_t Time)
{
    if (Time < m_Rs.m_NextLaunch)
        return;
    WithdrawCamera();
    // Moving to the final state first means the completion and the end of the turn are not
    // repeated by the next step.
    NextState(Time);
    Complete();
    if (!IsSimulating())
        EndTurn();
}

void RandomStrikeGadget::Process(GadgetUpdate& rUpdate)
{
    UpdateAimPose();
    const uint32_t Time = rUpdate.m_Time;
    // The state is copied before the step may change it, so the movement lock below follows the
    // state at entry: the step that launches leaves movement alone, and the one that finishes
    // still blocks it.
    const uint32_t State = m_Rs.m_State;
    switch (State)
    {
    case kState_Ready:
    {
        // A strike chained from another gadget listens to the alternate fire input instead of the
        // main one.
        const uint32_t Channel = (m_Ld.m_Flags & kFlag_Chained) ? kInput_AltFire : kInput_Fire;
        if (CanFire(rUpdate) && rUpdate.m_Contact && m_Ld.m_Input.GetState(Channel).IsPressed())
            NextState(Time);
        break;
    }
    case kState_Raining:
        RainMeteors(Time);
        break;
    case kState_RearmWait:
        if (Time >= m_Rs.m_NextLaunch)
            NextState(Time);
        break;
    case kState_FinishWait:
        FinishWait(Time);
        break;
    case kState_Done:
        break;
    default:
        QOR_CHECK(false, "!\"Unknown Strike State!\"");
        break;
    }
    // The range test relies on the order of the state values: both waits must stay between raining
    // and the final state.
    if (State >= kState_Raining && State <= kState_FinishWait)
    {
        rUpdate.m_CanWalk = 0;
        rUpdate.m_CanJump = 0;
        rUpdate.m_CanMove = 0;
    }
    BaseGadget::Process(rUpdate);
}
