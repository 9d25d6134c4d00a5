/*
 * Gives movement tests a scripted set of hooks and a real physics world to run gadgets in. The
 * fake answers queries from values the test sets and records the calls it receives, so a test can
 * check them afterwards. The fixture connects both to the gadget manager: a test equips the grub,
 * then each StepWorld feeds the manager a record, applies what it asks for and moves the clock and
 * the world on together.
 */
#include "MovementTestSupport.h"

#include "grubs/Gadgets/GadgetMan.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/framework/TaskMan.h"

// Matches from the start of each entry, so "LoopOn(" counts the loops switched on and not those
// switched off.
size_t FakeMovement::Count(const std::string& prefix) const
{
    size_t n = 0;
    for (const std::string& s : m_Log)
        if (s.compare(0, prefix.size(), prefix) == 0)
            ++n;
    return n;
}

float FakeMovement::GetClassValue(int32_t GrubIdent, const char* pszName, float fDefault)
{
    // One table serves all grubs, as the ident is ignored; a name the test has not set yields the
    // caller's default.
    auto it = m_Class.find(pszName);
    return it == m_Class.end() ? fDefault : it->second;
}

bool FakeMovement::GetLaunchPoint(int32_t GrubIdent, int32_t EquipID, int32_t Facing, float fAim, float* pDir,
                                  float* pOffset)
{
    // On refusal neither output array is written.
    if (!m_bLaunchPoint)
        return false;
    pDir[0] = m_aLaunchDir[0];
    pDir[1] = m_aLaunchDir[1];
    // Clear of the grub's body (radius 1) along the launch direction.
    pOffset[0] = 1.6f * m_aLaunchDir[0];
    pOffset[1] = 1.6f * m_aLaunchDir[1];
    return true;
}

void FakeMovement::ShowCommentary(const char* pszTextId, const char* pszTag, const char* pszValue)
{
    Log(std::string("Commentary(") + pszTextId + "," + pszTag + "," + pszValue + ")");
}

void FakeMovement::SetRopePose(int32_t GrubIdent, uint32_t Pose)
{
    m_RopePose = Pose;
    Log("Pose(" + std::to_string(Pose) + ")");
}

void FakeMovement::PlaceMesh(uint32_t Mesh, const float* pPos, const float* pRot, const float* pScale)
{
    // Placements of other meshes, or with a null pointer, are dropped without a log entry.
    if (Mesh == kRopeMesh_Rope && pPos && pRot && pScale)
        m_RopeMeshPlacements.push_back({pPos[0], pPos[1], pRot[1], pRot[2], pScale[0], pScale[2]});
}

void FakeMovement::SetLoopSound(const char* pszEvent, bool bPlaying, uint16_t AvatarIndex)
{
    // The map keeps only the latest state per event, while the log keeps each call, repeats
    // included.
    m_Loops[pszEvent] = bPlaying;
    Log(std::string(bPlaying ? "LoopOn(" : "LoopOff(") + pszEvent + ")");
}

void MovementFixture::SetUp()
{
    m_pWorld = std::make_unique<PhysStepWorld>(PhysStepScene());
    m_Grub = m_pWorld->AddBody({false, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    GadgetFixture::SetUp();
    SetMovementHooks(&m_Move);
}

void MovementFixture::TearDown()
{
    // The hooks and the world outlast the base teardown, so gadgets released there can still reach
    // them.
    GadgetFixture::TearDown();
    SetMovementHooks(nullptr);
    m_pWorld.reset();
}

void MovementFixture::EquipGrub(int32_t EquipID)
{
    GadgetOwner Owner;
    Owner.m_EquipID = EquipID;
    Owner.m_Team = 0;
    Owner.m_Grub = 0;
    Owner.m_Avatar = AvatarHandle(m_Grub, Physics().GetKey(m_Grub));
    m_pMan->Equip(Owner);
}

GadgetUpdate MovementFixture::StepWorld(bool bContact, bool bGround)
{
    GadgetUpdate Update;
    Update.m_Time = Now();
    Update.m_Contact = bContact ? 1 : 0;
    Update.m_Supported = bContact ? 1 : 0;
    Update.m_GroundContact = bGround ? 1 : 0;
    Update.m_Ready = 1;
    Update.m_Facing = m_Facing;
    Update.m_FallingFast = m_FallingFast;
    m_pMan->Process(Update);
    // The push goes in after Process and before the world's Step, so it acts within this same
    // step.
    if (Update.m_Push.m_bSet)
        GrubBody().AddImpulse({Update.m_Push.m_Value.x, Update.m_Push.m_Value.y});
    // The new facing is kept in the fixture and reaches the gadget with the next step's record.
    if (Update.m_NewFacing.m_bSet)
        m_Facing = Update.m_NewFacing.m_Value;
    m_pTaskMan->SetGameClock(m_pTaskMan->GetGameClock() + 33);
    // Simulation time runs alongside the game clock, and only while a shot is simulated.
    if (m_TaskHooks.m_bSimulating)
        m_TaskHooks.m_SimulationTime += 33;
    LogicalGuiInput::Pump(m_pTaskMan->GetGameClock());
    m_pWorld->Step();
    return Update;
}

AvatarIndex_t MovementFixture::Wall(float x, float y, float w, float h)
{
    const AvatarIndex_t u = m_pWorld->AddBody({true, x, y, w, h, -1.0f, 0.0f, 0.5f, 0.0f, 0.0f});
    // Classified after it is added, because the handle needs the body's index and key.
    Postmaster::ClassifyAvatar("<Object>", AvatarHandle(u, Physics().GetKey(u)));
    return u;
}
