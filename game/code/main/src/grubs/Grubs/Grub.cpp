// The grub entity: construction, set-up from its class values, the
// snapshot record and the order of its per-step update.
#include "grubs/Grubs/Grub.h"

#include <cstring>

#include "grubs/Director/DirectorService.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/Grubs/GrubsIds.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/Match/BaseTurnEnder.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/Stats/StatsHooks.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TaskManHooks.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/Rezur.h"
#include "xbase/XDebug.h"
#include "xmath/XMath.h"

QOR_IMPLEMENT_TASK_CLASS(Grub, PhysicalEntity, XEntityClass, &CLSID_Grub, &g_GameUnit)

float Grub::s_fWaterJumpStrengthMod = 0.0f;
// Shared by all grubs and read again by each Initialise. They lie outside m_Data, so a snapshot
// does not carry them.
float Grub::s_fWaterJumpStrengthFade = 0.0f;

namespace
{
// Turns per-second values into per-step ones: once for a speed, twice for an acceleration.
constexpr float kStep = 0.033f;
constexpr float kDegToRad = 0.017453292f;

// A class value's kind, looked up once per name.
int32_t Kind(const char* pszKeyword)
{
    // Each call searches by name, so LogicalUpdate, which runs every step, keeps its results in
    // function statics.
    return GrubStats::FindKind(pszKeyword);
}

// The grub whose input link "Grub" of each round index is defined (it
// takes the link down when it goes, and no other grub does).
Grub* g_apLinkOwners[GrubStats::kMaxGrubs] = {};

Grub** LinkOwner(int32_t nGrubIndex)
{
    // Null for an index outside the round's range, such as the -1 a grub has before Setup; callers
    // test for it.
    return nGrubIndex >= 0 && nGrubIndex < GrubStats::kMaxGrubs ? &g_apLinkOwners[nGrubIndex] : nullptr;
}

// A required float option: a missing one is reported and reads 0.
float RequiredOption(const char* pszKey)
{
    float f = 0.0f;
    if (const Script::Datum* pRoot = GameOptions::GetRoot())
        if (XFAILED(Script::ToNumber(pRoot, pszKey, &f)))
            f = 0.0f;
    return f;
}
} // namespace

GrubPoserLink& GrubPoserLink::GetDefault()
{
    // Made on the first call and the same object for every caller, so it must hold nothing that
    // belongs to one grub.
    static GrubPoserLink s_Default;
    return s_Default;
}

Grub::Grub()
{
    // Zeroed whole (padding included) so two grubs save the same bytes.
    std::memset(static_cast<void*>(&m_Data), 0, sizeof(m_Data));
    // The clear also wiped what the members' constructors had set, so the handles are assigned
    // again, and fields whose "none" is not zero get their own marks: -1 for indices and keys, ~0u
    // for a story.
    m_Data.m_InteractionAvatar = AvatarHandle();
    m_Data.m_StandingOn = AvatarHandle();
    m_Data.m_NoCrateAvatar = AvatarHandle();
    for (GrubInteraction& r : m_Data.m_Interactions)
    {
        r.m_First = AvatarHandle();
        r.m_Second = AvatarHandle();
    }
    m_Data.m_Input.Reset();
    m_Data.m_State = kGrubState_Stable;
    m_Data.m_PoisonStory = ~0u;
    m_Data.m_GrubIndex = -1;
    m_Data.m_UnitIndex = -1;
    m_Data.m_HatedGrub = -1;
    m_Data.m_ActivityKey = -1;
    m_Data.m_GadgetActivityKey = -1;
    m_Data.m_LastBounceAt = -1;
    m_Data.m_PendingEquipment = kNoEquipment;
    BuildTransitionTable();
}

Grub::~Grub()
{
    // A later grub of the same index may have taken the link over; the slot then names that grub,
    // and its link must stay.
    if (Grub** ppOwner = LinkOwner(m_Data.m_GrubIndex); ppOwner && *ppOwner == this)
    {
        // Forgetting the link takes its entry off the input channel too, so
        // a grub that goes while active (a round torn down mid-turn) leaves
        // no entry that calls it.
        LogicalGuiInput::UndefineLink(kInputLinkName, uint32_t(m_Data.m_GrubIndex));
        *ppOwner = nullptr;
    }
    if (m_Data.m_PoisonStory != ~0u)
    {
        GetStoryHooks().Release(m_Data.m_PoisonStory);
        m_Data.m_PoisonStory = ~0u;
    }
    // Only an owning handle destroys its circle; a handle that merely refers to one leaves it
    // alone.
    if (m_Data.m_InteractionAvatar.IsOwner())
        m_Data.m_InteractionAvatar.Destroy();
    if (m_Data.m_NoCrateAvatar.IsOwner())
        m_Data.m_NoCrateAvatar.Destroy();
}

void Grub::Initialise()
{
    ChangeState(kGrubState_Stable);

    // The poser, when its class is built: a child task that draws the grub.
    if (!m_pPoser)
    {
        // Without Rezur, or when no instance comes back, the grub simply runs without a poser.
        IXUnknown* pUnknown = QorGetRezur() ? QorGetRezur()->CreateInstance(CLSID_GrubPoser) : nullptr;
        TaskObject* pPoser = dynamic_cast<TaskObject*>(pUnknown);
        TaskMan* pTaskMan = TaskMan::GetInstance();
        if (pPoser && pTaskMan)
        {
            pPoser->Initialise();
            if (pTaskMan->AddChild(this, pPoser))
            {
                // The pointers are kept only once the task tree has accepted the poser as a child,
                // so a poser outside the tree is never used.
                m_pPoser = pPoser;
                m_pPoserLink = dynamic_cast<GrubPoserLink*>(pPoser);
            }
        }
        else if (pUnknown)
        {
            // An instance that is no task, or that has no tree to go into, gets a reference and
            // loses it again, which frees an object created with a count of zero.
            pUnknown->AddRef();
            pUnknown->Release();
        }
    }
    GetPoser().SetActorHandle(GetHandle());
    PokePoser(PropertyCode::Type, 2);

    m_Data.m_FlagsB = static_cast<uint8_t>(m_Data.m_FlagsB | kGrubB_DirectorActor);
    m_Data.m_WalkVelocity = 0.0f;
    m_Data.m_LastPosition = {0.0f, 0.0f};
    m_Data.m_LastVelocity = {0.0f, 0.0f};
    m_Data.m_GroundNormal = {0.0f, 1.0f};
    m_Data.m_LookDirection = {0.0f, 1.0f};
    // Written directly after the ChangeState above, so sub-state and timers start at zero whatever
    // entering the state did to them.
    m_Data.m_State = kGrubState_Stable;
    m_Data.m_SubState = 0;
    m_Data.m_Timer = 0;
    m_Data.m_StateEnteredAt = 0;
    // Indices and activity keys go back to "none" here, so Setup has to come after Initialise.
    m_Data.m_GrubIndex = -1;
    m_Data.m_UnitIndex = -1;
    m_Data.m_Equipment = 0;
    m_Data.m_PendingEquipment = kNoEquipment;
    m_Data.m_ActivityKey = -1;
    m_Data.m_GadgetActivityKey = -1;
    m_Data.m_Hidden = m_Data.m_KnockedOut = m_Data.m_Invulnerable = 0;
    m_Data.m_Surrendered = m_Data.m_SurrenderPending = m_Data.m_Resurrected = m_Data.m_Electrocuted = 0;
    m_Data.m_Word0 = 0;
    m_Data.m_ShockTotal = m_Data.m_FallTotal = m_Data.m_FireTotal = 0.0f;
    m_Data.m_PoisonTotal = m_Data.m_DrowningTotal = m_Data.m_HealthTotal = 0.0f;
    m_Data.m_HatedGrub = -1;
    m_Data.m_SlideSpeed = 0.0f;
    m_Data.m_LastBounceAt = -1;
    m_Data.m_BounceCount = 0;
    m_Data.m_Word1 = 0;
    m_Data.m_Word2 = 0;
    m_Data.m_PoisonStory = ~0u;
    m_Data.m_WaterJumpStrength = 0.0f;
    m_Data.m_VaultFrames = 0;
    m_Data.m_VaultTarget = {0.0f, 0.0f};
    m_Data.m_ClimbFrames = 0;
    m_Data.m_ClimbTarget = {0.0f, 0.0f};
    SetFacing(0);

    // A missing option reads 0. A fade of 0 ends a water jump's lift at the next step.
    s_fWaterJumpStrengthMod = RequiredOption("WaterJumpStrengthMod");
    s_fWaterJumpStrengthFade = RequiredOption("WaterJumpStrengthFade");
}

void Grub::AttachPoser(TaskObject* pPoser)
{
    // A poser attached before Initialise keeps Initialise from creating one. It is not added to
    // the task tree here, and the link is null when the poser does not implement GrubPoserLink.
    m_pPoser = pPoser;
    m_pPoserLink = dynamic_cast<GrubPoserLink*>(pPoser);
}

void Grub::Setup(int32_t nGrubIndex, int32_t nTeam, int32_t nUnit, const char* pszName)
{
    // The index comes first because class values, health and the input link are all looked up by
    // it.
    m_Data.m_GrubIndex = nGrubIndex;
    GetState().m_nSubclass = nTeam;
    m_Data.m_UnitIndex = nUnit;
    SetName(pszName);

    // The interaction circle and the no-crate trigger: massless-looking
    // circles that only report overlaps.
    auto makeCircle = [&](AvatarHandle& rCircle, float fRadius, const char* pszSensor, const char* pszTags,
                          uint32_t uMaskBits) {
        // The circle is enabled last, once its sensor, tags and masks are in place. One that
        // cannot be created is left out, and LogicalUpdate passes over it.
        rCircle.Create(kAS_Circle, -1);
        if (!rCircle.IsValid())
            return;
        rCircle.GetAvatar().m_fSpin = 0.0f;
        rCircle.SetAngle(0.0f);
        rCircle.SetMass(1.0f);
        rCircle.SetMomentOfInertia(-1.0f);
        rCircle.SetElasticity(0.0f);
        rCircle.SetFriction(0.0f);
        rCircle.SetRadius(fRadius);
        rCircle.SetSensor(pszSensor);
        Postmaster::ClassifyAvatar(pszTags, rCircle);
        rCircle.SetCategoryBitsB(uMaskBits);
        rCircle.SetFlags(kAF_Flag2);
        rCircle.Enable();
    };
    makeCircle(m_Data.m_InteractionAvatar, 15.0f, "GrubInteractionSensor", "<GrubInteractionSensor>", 0x1Fu);
    float fNoCrateRadius = 15.0f;
    if (const Script::Datum* pRoot = GameOptions::GetRoot())
        if (XFAILED(Script::ToNumber(pRoot, "?GrubNoCrateRadius", &fNoCrateRadius)))
            fNoCrateRadius = 15.0f;
    // The mask 0x0F lacks the bit 0x10 that the interaction circle's 0x1F has, so the two circles
    // do not share the same mask.
    makeCircle(m_Data.m_NoCrateAvatar, fNoCrateRadius, "TriggerSensor", "<NoCrateTrigger>", 0x0Fu);

    // The class values: the turn-start story told with the grub's words.
    StoryHooks& story = GetStoryHooks();
    // Has to run before the rest of Setup: health, jump impulses and the body are all computed
    // from the class values this story yields. The story hangs under the round's, or under ~0u
    // when there is no round.
    StoryHelper* pHelper = story.GetHelper();
    const BaseRoundStats* pRound = BaseRoundStats::GetInstance();
    story.Open(pHelper, pRound ? pRound->GetRoundStoryId() : ~0u);
    AddStorySource(pHelper);
    const StoryId Own = story.Close(pHelper);
    if (GrubStats* pStats = GrubStats::GetInstance())
        pStats->ComputeClassValues(nGrubIndex, Own);
    // The story was needed only for that computation, so its reference is given back at once.
    if (Own != ~0u)
        story.Release(Own);
    if (!IsSimulating())
        GetPoser().CreateGrubMesh(nGrubIndex);

    // Health: the round's grub health scaled by the class, rounded up.
    const int32_t nRound = MatchSpec::GetCurrentRoundIndex();
    // All three indices are tested before the casts, because -1 would become a huge unsigned
    // index. A grub without a place in the round gets a base of 0.
    const float fBase =
        (nRound >= 0 && nTeam >= 0 && nUnit >= 0)
            ? static_cast<float>(MatchSpec::GetRoundGrubHealth(uint32_t(nRound), uint32_t(nTeam), uint32_t(nUnit)))
            : 0.0f;
    const float fHealth = GetClassValue(Kind("DefaultHealthMultiplier")) * fBase;
    // A multiplier of 1.5 on 75 gives 112.5; should StoryInt yield 112, the test below lifts it to
    // 113, while an exact 100 stays 100. Rounding up keeps a small positive health from becoming
    // 0, and the upper bound keeps the increment from overflowing.
    int32_t nHealth = StoryInt(fHealth);
    if (static_cast<float>(nHealth) < fHealth && nHealth < 2147483647)
        ++nHealth;
    SetHealth(nHealth);
    PokePoser(PropertyCode::Heal, nHealth);
    PokePoserBool(PropertyCode::Sick, false);

    ComputeJumpImpulses();
    if (ActivityMan* pActivities = ActivityMan::GetInstance())
        m_Data.m_ActivityKey = pActivities->BeginActivity(GetHandle());
    SetUpAvatar();
    DefineInputLink();
}

bool Grub::DefineInputLink()
{
    // Only a grub of one of the round's indices defines a link: it has an
    // owner slot, by which the grub that defined the link takes it down when
    // it goes. A link no grub takes down would go on calling a gone grub.
    Grub** ppOwner = LinkOwner(m_Data.m_GrubIndex);
    if (!ppOwner)
        return false;
    // A link left by an earlier grub of the same index is taken over (its
    // entry, still calling the earlier grub, leaves the channel with it), so
    // that input never reaches a grub that is gone.
    const uint32_t uIndex = static_cast<uint32_t>(m_Data.m_GrubIndex);
    if (LogicalGuiInput::IsLinkDefined(kInputLinkName, uIndex))
        LogicalGuiInput::UndefineLink(kInputLinkName, uIndex);
    *ppOwner = LogicalGuiInput::DefineLink(kInputLinkName, uIndex, &Grub::OnInputLink, this) ? this : nullptr;
    // When the definition fails the slot is null, so the destructor will not take down a link this
    // grub never had. After a takeover the earlier grub no longer finds itself in the slot and
    // leaves the new link alone.
    return *ppOwner == this;
}

void Grub::ComputeJumpImpulses()
{
    const float fMass = GetClassValue(Kind("Mass"));
    // Impulse is speed times mass times step: JumpX 100 at mass 2 gives 100 * 2 * 0.033 = 6.6. The
    // results are kept, so they must be computed again if the class values change.
    m_vForwardJump = {GetClassValue(Kind("JumpX")) * fMass * kStep, GetClassValue(Kind("JumpY")) * fMass * kStep};
    m_vBackflip = {GetClassValue(Kind("BackflipX")) * fMass * kStep, GetClassValue(Kind("BackflipY")) * fMass * kStep};
    float s = 0.0f, c = 1.0f;
    XMath::SinCos(GetClassValue(Kind("Max-Walkable-Slope")) * kDegToRad, &s, &c);
    // Keeping the cosine allows slopes to be compared without computing angles. It falls as the
    // slope gets steeper: a limit of 60 degrees gives 0.5.
    m_fWalkableSlopeCos = c;
}

void Grub::SetUpAvatar()
{
    CreateAvatar(kAS_Box);
    AvatarHandle& body = GetAvatar();
    // A grub may go on without a body; LogicalUpdate tests for one before each use.
    if (!body.IsValid())
        return;
    body.SetPosition({384.0f, 300.0f});
    body.SetSensor("GrubSensor");
    body.SetCategoryBitsA(0xFFFu);
    body.ClearCategoryBits(0x84u);
    PhysicsWork& w = body.GetWork();
    w.m_fRestThreshold = 0.003f;
    w.m_uRestCounter = 0;
    SetTags();
    const float fMass = GetClassValue(Kind("Mass"));
    body.SetMass(fMass);
    body.SetMomentOfInertia(-1.0f);
    body.SetElasticity(GetClassValue(Kind("Elasticity")));
    body.SetFriction(GetClassValue(Kind("Friction")));
    w.m_fWaterThreshold = GetClassValue(Kind("MinWaterDislodgeFlow"));
    w.m_fWaterMassFactor = GetClassValue(Kind("WaterFlowCoefficient"));
    w.m_fWaterQueryFactor = GetClassValue(Kind("PushWaterCoefficient"));
    w.m_fWaterDrag = GetClassValue(Kind("UnderwaterFriction"));
    w.m_fWaterCap = GetClassValue(Kind("WaterPushForceCap"));
    body.SetDrag(0.99f);
    PhysicsAvatar& a = body.GetAvatar();
    a.m_fSpin = 0.0f;
    body.SetAngle(0.0f);
    a.SetVelocity({0.0f, 0.0f});
    const float fScale = GetClassValue(Kind("GrubScale"));
    body.SetExtents(fScale * GetClassValue(Kind("CollisionBoxWidth")),
                    fScale * GetClassValue(Kind("CollisionBoxHeight")));
    // The body is left switched off after set-up. SetInPlay enables it when the grub enters play,
    // provided its caller asks for the avatar to be touched.
    body.Disable();
    body.SetFlags(kAF_Flag2);
}

// The order matters: forces first, then the turn ender, then for a grub in play its equipment,
// contacts, support, gadget, input and state, and last the circles, water and display, which use
// the resulting position. A grub out of play still gets its gadget update while the turn is its
// own.
int32_t Grub::LogicalUpdate(uint32_t uClock)
{
    AvatarHandle& body = GetAvatar();
    const bool bBody = body.IsValid();
    if (bBody)
    {
        PhysicsAvatar& a = body.GetAvatar();
        PhysicsWork& w = body.GetWork();
        // Taken before anything in this update can move the body.
        m_Data.m_LastPosition = a.m_vPos;
        // Gravity.
        static const int32_t s_nMass = Kind("Mass"), s_nDrag = Kind("Drag"), s_nFlow = Kind("WaterFlowCoefficient");
        // The kinds above are looked up on the first call by any grub and then kept for the life
        // of the program.
        const float fMass = GetClassValue(s_nMass);
        const float fGravity =
            MatchSpec::GetCurrentRoundIndex() >= 0 ? MatchSpec::GetCurrentRoundGravityFactor() : 0.0f;
        // Gravity is an acceleration, hence the step squared where the jump impulses have it once.
        // Mass 10 and a factor of 100 give 10 * 100 * 0.001089, about 1.09 per step. Outside a
        // round the factor is 0.
        a.AddImpulse({0.0f, fMass * fGravity * kStep * kStep});
        // Drag, and the water jump's lift out of the current.
        w.m_fDrag = GetClassValue(s_nDrag);
        // The strength fades before it is used: from 1.0 with a fade of 0.9 the next steps see
        // 0.9, then 0.81. The mass factor is rebuilt from the class value each step, so the lift
        // never accumulates in it.
        m_Data.m_WaterJumpStrength *= s_fWaterJumpStrengthFade;
        w.m_fWaterMassFactor = GetClassValue(s_nFlow) + m_Data.m_WaterJumpStrength * s_fWaterJumpStrengthMod;
    }

    // The turn ender's verdict takes the turn from the active grub.
    if (IsActive() && !IsSimulating())
        if (BaseTurnEnder* pEnder = BaseTurnEnder::GetInstance())
        {
            // Asked before the in-play part, so a grub whose turn has just been taken gets no
            // equipment change or input in this same step. A simulated shot does not ask the
            // ender.
            const int32_t nSignal = pEnder->GetSignal();
            if (nSignal == BaseFlowEnder::kSignal_Redo || nSignal == BaseFlowEnder::kSignal_Done ||
                nSignal == BaseFlowEnder::kSignal_Abort)
                SetActive(false);
        }

    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    if (IsInPlay())
    {
        if (bBody)
        {
            static const int32_t s_nFriction = Kind("Friction"), s_nUnderwater = Kind("UnderwaterFriction");
            PhysicsWork& w = body.GetWork();
            if (IsActive())
            {
                // Set on every step from a different class value for active and inactive grubs, so
                // a change of turn takes effect without any separate reset.
                w.m_fWaterDrag = GetClassValue(s_nFriction);
                // A requested item, or one the weapon panel left on the filter.
                int32_t nSelect = -1;
                // A pending request goes before the panel's choice. The filter is not asked in
                // that step, so a selection waiting there is not taken.
                if (m_Data.m_PendingEquipment == kNoEquipment)
                {
                    int32_t nEquip = 0;
                    if (m_EquipFilter.TakeSelection(&nEquip))
                        nSelect = nEquip;
                }
                else
                {
                    // Copied out before the state change and cleared after it, so the request is
                    // used exactly once whatever ChangeState does to the field.
                    nSelect = m_Data.m_PendingEquipment;
                    ChangeState(kGrubState_Stable);
                    m_Data.m_PendingEquipment = kNoEquipment;
                }
                if (nSelect >= 0)
                    SelectEquipment(nSelect);
            }
            else
                w.m_fWaterDrag = GetClassValue(s_nUnderwater);
        }
        ProcessContacts();
        // Recorded after the contacts have been processed, so it includes what they did to the
        // velocity.
        if (bBody)
            m_Data.m_LastVelocity = body.GetAvatar().m_vVel;
        if (TestE(kGrubE_Supported))
            CheckSupport();
        // The gadget goes before input and state, so both work with what it has settled in this
        // step rather than the last.
        UpdateGadgetControl(uClock);
        if (IsActive())
            ProcessActiveInput();
        UpdateState();
        if (bBody)
        {
            // Read after the state update, so the circles and the water test use the position the
            // grub has now.
            const XVector2f p = body.GetAvatar().m_vPos;
            for (AvatarHandle* pCircle : {&m_Data.m_InteractionAvatar, &m_Data.m_NoCrateAvatar})
                if (pCircle->IsValid())
                    pCircle->SetPosition(p);
            // A body exactly at the water level counts as in it: with the level at 50 a grub at 50
            // enters, one at 50.5 does not.
            if (pTurn && pTurn->GetWaterLevel() >= p.y)
                EnterWater();
        }
    }
    else if (pTurn && m_Data.m_GrubIndex >= 0 && pTurn->GetGrubIndex() == uint32_t(m_Data.m_GrubIndex))
        UpdateGadgetControl(uClock);

    if (!IsSimulating())
    {
        // Look direction and poser serve the display only, so a simulated shot leaves both alone.
        m_Data.m_LookDirection = StepLookDirection(m_Data.m_LookDirection, m_Data.m_GroundNormal);
        const bool bShowLook = TestB(kGrubB_DirectorActor) && !TestA(kGrubA_Phantom) && TestC(kGrubC_ShowLookDirection);
        const XVector2f vZero{0.0f, 0.0f};
        GetPoser().UpdateFromGrub(bBody ? body.GetAvatar().m_vPos : vZero, bBody ? body.GetAvatar().m_vVel : vZero,
                                  m_Data.m_LookDirection, GetFacing(), bShowLook);
    }
    return 1;
}

int32_t Grub::GraphicalUpdate(uint32_t uClock)
{
    // The poser is a child task: the tree's walk gives it its own update.
    return 0;
}

XVector2f Grub::StepLookDirection(const XVector2f& vLook, const XVector2f& vNormal)
{
    // The aim is a third of the way to the normal, with at most 0.05 covered per step. From look
    // (0, 1) towards normal (1, 0) the candidate is (0.333, 0.667), about 0.471 away, so the step
    // is cut to give about (0.035, 0.965). The result is not normalised.
    const XVector2f vCandidate{(vNormal.x + 2.0f * vLook.x) / 3.0f, (vNormal.y + 2.0f * vLook.y) / 3.0f};
    const XVector2f d{vCandidate.x - vLook.x, vCandidate.y - vLook.y};
    const float fDistSq = d.x * d.x + d.y * d.y;
    // Comparing squares spares the root for small moves, and a distance of zero returns here
    // before the division below.
    if (fDistSq <= 0.05f * 0.05f)
        return vCandidate;
    const float fScale = 0.05f / QorSqrt(fDistSq);
    return {vLook.x + d.x * fScale, vLook.y + d.y * fScale};
}

uint32_t Grub::SaveData(uint8_t* pDest)
{
    // The record is copied as raw bytes, so m_Data must hold nothing that owns memory through a
    // pointer. The caller provides kDataSize bytes. Poser, custom name, filter and jump impulses
    // lie outside the record and are not saved in it.
    std::memcpy(pDest, &m_Data, sizeof(m_Data));
    PhysicalEntity::SaveData(pDest + sizeof(m_Data));
    return kDataSize;
}

uint32_t Grub::LoadData(const uint8_t* pSource)
{
    // Mirrors SaveData: this record first, then the physical part at the same offset. Changing the
    // order or size on one side breaks the other.
    std::memcpy(static_cast<void*>(&m_Data), pSource, sizeof(m_Data));
    PhysicalEntity::LoadData(pSource + sizeof(m_Data));
    return kDataSize;
}

void Grub::PostLoad()
{
    const bool bSimulating = IsSimulating();
    // The poser is not in the snapshot, so its health display is brought up to date from the
    // restored value.
    if (!bSimulating)
        PokePoser(PropertyCode::Heal, GetHealth());
    GetPoser().RefreshDisplay();
    // The request is made for either answer, so restoring to a moment before a surrender also
    // switches the effect off.
    if (!bSimulating)
        GetPoser().RequestScreenEffect("PostProcess:WindEffects", IsInState(kGrubState_Surrendering));
    // The filter is not in the snapshot: a grub restored in the air keeps
    // the hold rules of its state.
    RefreshEquipFilterFromState();
}

void Grub::RegisterProperties()
{
    PhysicalEntity::RegisterProperties();
    // The range runs from the record's first byte to one past its last, so a property placed
    // outside m_Data is not covered by it.
    Property::Register(&m_Data, reinterpret_cast<const uint8_t*>(&m_Data) + sizeof(m_Data));
}

const std::string& Grub::GetName() const
{
    // The flag decides, not the text: an empty custom name still hides the entity's own name.
    return m_HasCustomName ? m_CustomName : PhysicalEntity::GetName();
}

void Grub::SetCustomName(const char* pszName)
{
    m_HasCustomName = 1;
    // Null is stored as an empty custom name; only ClearCustomName goes back to the entity's name.
    m_CustomName = pszName ? pszName : "";
}

void Grub::ClearCustomName()
{
    m_HasCustomName = 0;
    m_CustomName.clear();
}

void Grub::Peek(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart)
{
    // The poser answers first and the physical part only fills in what is still incomplete.
    // Without a poser the cast gives null and the physical part answers alone.
    if (Trackable* pPoser = dynamic_cast<Trackable*>(m_pPoser))
        pPoser->Peek(uCode, rValue, uPart);
    if (!rValue.IsComplete())
        PhysicalEntity::Peek(uCode, rValue, uPart);
}

void Grub::Poke(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart)
{
    // The poser keeps the actor properties; the physical part answers only
    // for the body's position, which the poser does not hold.
    if (Trackable* pPoser = dynamic_cast<Trackable*>(m_pPoser))
        pPoser->Poke(uCode, rValue, uPart);
    // Unlike Peek, a write always reaches both parts, even when the poser has already taken it.
    PhysicalEntity::Poke(uCode, rValue, uPart);
}

void Grub::SetInPlay(bool bInPlay, bool bTouchAvatar)
{
    // Calls that change nothing end here, so the director is not given the same actor twice.
    if (IsInPlay() == bInPlay)
        return;
    const bool bSimulating = IsSimulating();
    if (bInPlay)
    {
        if (!bSimulating)
            if (DirectorService* pDirector = DirectorService::GetInstance())
                pDirector->AddActor(GetHandle());
        // Set even in a simulated shot, where the director itself is not told.
        m_Data.m_FlagsB = static_cast<uint8_t>(m_Data.m_FlagsB | kGrubB_DirectorActor);
        // A caller can pass false to change the play state without switching the body on or off.
        if (bTouchAvatar && GetAvatar().IsValid())
            GetAvatar().Enable();
    }
    else
    {
        if (!bSimulating)
        {
            if (ActivityMan* pActivities = ActivityMan::GetInstance())
                pActivities->SetActivityValue(m_Data.m_ActivityKey, 0);
            if (DirectorService* pDirector = DirectorService::GetInstance())
                pDirector->RemoveActor(GetHandle());
        }
        m_Data.m_FlagsB = static_cast<uint8_t>(m_Data.m_FlagsB & ~kGrubB_DirectorActor);
        if (bTouchAvatar && GetAvatar().IsValid())
            GetAvatar().Disable();
    }
    // Comes after the steps above, which chose their branch by comparing the old play state with
    // the new one.
    SetEnabled(bInPlay);
    m_Data.m_FlagsB = static_cast<uint8_t>(m_Data.m_FlagsB & ~kGrubB_Bit2);
    UpdateActivityBusy();
}

void Grub::Stop()
{
    // The state is changed while the grub is still in play; only then is it taken out and its body
    // disabled.
    ChangeState(kGrubState_Stable);
    SetInPlay(false, true);
}

void Grub::OnTurnEnd()
{
    m_Data.m_FlagsB = static_cast<uint8_t>(m_Data.m_FlagsB & ~kGrubB_TurnDone);
    // Turn time is counted only for a grub with health left and a place in the round.
    if (GetHealth() != 0 && m_Data.m_GrubIndex >= 0)
        GetStatsMan().AddTurnSeconds(uint32_t(m_Data.m_GrubIndex));
    // Only walking is cut short at the turn's end; a grub in another state keeps it.
    if (IsInState(kGrubState_Walking))
        ChangeState(kGrubState_Stable);
}

float Grub::GetClassValue(int32_t nKind) const
{
    GrubStats* pStats = GrubStats::FindInstance();
    // Missing stats, an unknown kind and a grub not yet set up all read 0, so a caller cannot tell
    // these from a class value that really is 0.
    if (!pStats || nKind < 0 || m_Data.m_GrubIndex < 0)
        return 0.0f;
    return pStats->GetClassValue(nKind, m_Data.m_GrubIndex);
}

uint32_t Grub::Now() const
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    // Without a task manager the time reads 0.
    return pTaskMan ? pTaskMan->GetTime() : 0;
}

bool Grub::IsSimulating() const
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    TaskManHooks* pHooks = pTaskMan ? pTaskMan->GetHooks() : nullptr;
    // With no task manager or no hooks the answer is false, so the grub behaves as in real play
    // and does update the display.
    return pHooks && pHooks->IsSimulatingShot();
}
