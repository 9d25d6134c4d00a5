/*
 * Keeps what each grub of the round takes from its class: the numeric values, class name, badges
 * and launch-point row, all in one block that is saved and restored as raw bytes. SetupForMatch
 * clears that block and fills in names, badges and rows; ComputeClassValues then reads a grub's
 * numbers from its story, so it has to come second. The getters only read the block. The
 * launch-point cache lies outside it, and the rows saved in the block are indices into that cache.
 */
#include "grubs/Grubs/GrubStats.h"

#include <cstring>

#include "grubs/Director/StoryHelper.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/framework/Dictionary.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ResourceGroupReaders.h"
#include "script/ScriptToken.h"
#include "script/ScriptUtils.h"
#include "xapp/QorTaskAppBase.h"
#include "xbase/QorPtr.h"
#include "xbase/XDebug.h"
#include "xrm/XMeshInstance.h"
#include "xrm/XResourceInstance.h"

QOR_IMPLEMENT_TASK_CLASS(GrubStats, BaseEntity, XEntityClass, &CLSID_GrubStats, &g_GameUnit)

GrubStats* GrubStats::c_pTheInstance = nullptr;

namespace
{
// The keyword of each kind, in kind order.
constexpr const char* kKeywords[GrubStats::kNumKinds] = {
    "GrubScale", "WalkSpeed", "Mass", "DefaultHealthMultiplier", "DefaultResurrectedHealth", "RetreatTimeModifier",
    "JumpX", "JumpY", "BackflipXCap", "BackflipX", "BackflipY", "MaxFallDamageAmount", "MinImpactDamageVelocity",
    "MaxImpactDamageVelocity", "JetpackFuelMultiplier", "CollisionBoxWidth", "CollisionBoxHeight", "TurnDelay",
    "JumpDelay", "GrubJumpingRestitution", "GrubRestitution", "StepUpHeight", "StepUpHeightLookAheadMultiplier",
    "JumpAfterTouch", "BackflipAfterTouch", "Elasticity", "GrubPushY", "Max-Walkable-Slope", "Friction", "Drag",
    "GrubInteractionRadius", "UnderwaterFriction", "MinWaterDislodgeFlow", "WaterFlowCoefficient",
    "WaterPushForceCap", "PushWaterCoefficient", "NumClimbingRopeSwings", "ClimbingRopeAutoHopX",
    "ClimbingRopeAutoHopY", "ClimbingRopeAutoHopAfterTouch", "ClimbingRopeAutoHopDelay",
    "JetPackManoeuverabilityMultiplier", "ParachuteManoeuverabilityMultiplier", "BlowtorchDurationMultiplier",
    "DrillDurationMultiplier", "RecoverMaxVerticalAngle", "RecoverMinImpactSpeed", "StableThresholdSpeed",
    "SlideMaxSlideableSlope", "SlideMinDeceleration", "SlideMaxDeceleration", "SlideMaxSlopeForSlowDown",
    "SlideMaxSlideDuration", "SlideMinSlideSpeed", "SlideMaxSlideSpeed", "SlideInitialSpeedMultiplier",
    "SlideInitialSpeedMultiplierFromRope", "SlideMinImpactSpeedFromRope", "SlideMaxImpactSpeed",
    "SlideMaxImpactAngle", "SlidingFriction", "SlidingDrag", "SlidingMass", "SlidingFrictionRampUpTime", "GrubAngle",
    "WalkAnimSpeedTweak", "WalkAnimThrustTweak", "CrushThreshold", "CrushScale", "CrushDamageCap"};

constexpr const char* kMeshLayers = "Main:Grubs,ForegroundShadow:Shadow";

// Whether a mesh resource of the name can be made now.
bool MeshExists(const char* pszName)
{
    // Creates an instance just to see whether it works; the smart pointer drops it on return.
    QorPtr<XMeshInstance> pMesh;
    return pszName && *pszName && XSUCCEEDED(GrmCreateInstance(pszName, pMesh, kMeshLayers, false)) && pMesh;
}
} // namespace

GrubStats::GrubStats()
{
    ResetData();
    m_LaunchPointCache.Init();
    m_LaunchPointCache.SetMaxEquips(kEquip_Max);
    QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0");
    // The newest object becomes the instance even if the check above failed. The destructor
    // therefore clears the pointer only when it still names the object being destroyed.
    c_pTheInstance = this;
}

GrubStats::~GrubStats()
{
    m_LaunchPointCache.Clear();
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

GrubStats* GrubStats::GetInstance()
{
    QOR_CHECK(c_pTheInstance != nullptr,
              "c_pTheInstance != 0 && \"not instanced yet - these are not real singletons, and must be instanced explicitly\"");
    return c_pTheInstance;
}

void GrubStats::ResetData()
{
    std::memset(static_cast<void*>(&m_Ld), 0, sizeof(m_Ld));
    for (int32_t g = 0; g < kMaxGrubs; ++g)
    {
        // Zero is a usable row or badge, so "none" has to be -1 and is written after the block has
        // been zeroed.
        m_Ld.m_LaunchRows[g] = -1;
        for (int32_t b = 0; b < kMaxBadges; ++b)
            m_Ld.m_Badges[g][b] = -1;
    }
}

uint32_t GrubStats::SaveData(uint8_t* pDest)
{
    // The destination must have room for the whole block; its size is not passed in and cannot be
    // checked here.
    std::memcpy(pDest, &m_Ld, sizeof(m_Ld));
    return kSnapshotSize;
}

uint32_t GrubStats::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Ld), pSource, sizeof(m_Ld));
    // Every reader takes the names as terminated texts.
    for (int32_t g = 0; g < kMaxGrubs; ++g)
        m_Ld.m_ClassNames[g][kClassNameSize - 1] = '\0';
    return kSnapshotSize;
}

const char* GrubStats::GetKeyword(int32_t nKind)
{
    return nKind >= 0 && nKind < kNumKinds ? kKeywords[nKind] : nullptr;
}

// Compares exactly, including case, and walks the whole list for an unknown keyword. Callers that
// ask often should keep the index, as the grub's states do. Null and unknown keywords give -1.
int32_t GrubStats::FindKind(const char* pszKeyword)
{
    if (!pszKeyword)
        return -1;
    for (int32_t k = 0; k < kNumKinds; ++k)
        if (std::strcmp(kKeywords[k], pszKeyword) == 0)
            return k;
    return -1;
}

bool GrubStats::IsGrub(int32_t nGrub)
{
    return QOR_CHECK(nGrub >= 0 && nGrub < kMaxGrubs, "nGrubIndex < kMaxGrubsPerRound");
}

float GrubStats::GetClassValue(int32_t nKind, int32_t nGrub) const
{
    const int32_t nIndex = nKind * kMaxGrubs + nGrub;
    // Kinds are rows and grubs are columns: with 16 grubs, kind 2 (Mass) of grub 3 is at 2 * 16 +
    // 3 = 35. Both numbers are checked singly, because grub 16 of kind 0 would land inside the
    // table on kind 1 of grub 0.
    if (!QOR_CHECK(nKind >= 0 && nKind < kNumKinds && nGrub >= 0 && nGrub < kMaxGrubs,
                   "(0 <= nIndex) && (nIndex < size)"))
        return 0.0f;
    return m_Ld.m_Values[nIndex];
}

float GrubStats::FindClassValue(int32_t nGrub, const char* pszKeyword, float fDefault)
{
    const int32_t nKind = FindKind(pszKeyword);
    // Unlike GetClassValue, this accepts a missing instance, keyword or grub and answers with the
    // caller's default.
    if (!c_pTheInstance || nKind < 0 || nGrub < 0 || nGrub >= kMaxGrubs)
        return fDefault;
    return c_pTheInstance->GetClassValue(nKind, nGrub);
}

void GrubStats::SetGrubAngle(int32_t nGrub, float fAngle)
{
    // Writes into the same table the story fills, so a later ComputeClassValues for this grub
    // replaces the angle.
    if (IsGrub(nGrub))
        m_Ld.m_Values[kKind_GrubAngle * kMaxGrubs + nGrub] = fAngle;
}

void GrubStats::SetClassName(int32_t nGrub, const char* pszName)
{
    if (!IsGrub(nGrub))
        return;
    char* pOut = m_Ld.m_ClassNames[nGrub];
    // The whole field is cleared first, which ends the copied text with a zero and leaves an empty
    // name when the new one is null or too long.
    std::memset(pOut, 0, kClassNameSize);
    const size_t nLength = pszName ? std::strlen(pszName) : 0;
    // A name that does not fit is not cut short into another class's name.
    if (QOR_CHECK(nLength < kClassNameSize, "strGrubClass.GetLength() < sizeof(Temp.m_Text)") && nLength)
        std::memcpy(pOut, pszName, nLength);
}

void GrubStats::SetupForMatch()
{
    // Also wipes the class values, so they must be computed again after every set-up.
    ResetData();

    // The grub manager's numbering: team by team, the units of the current
    // round, so a team fielding fewer grubs this round shifts nobody.
    struct Slot
    {
        uint32_t uTeam;
        uint32_t uUnit;
    };
    Slot aSlots[kMaxGrubs] = {};
    int32_t nGrubs = 0;
    const int32_t nRound = MatchSpec::GetCurrentRoundIndex();
    uint32_t uTeams = MatchSpec::GetNumTeams();
    if (uTeams > static_cast<uint32_t>(TeamLogic::kMaxTeamsPerRound))
        uTeams = TeamLogic::kMaxTeamsPerRound;
    // With no current round (negative index) the loop does not run, and the match is set up
    // without grubs.
    for (uint32_t t = 0; nRound >= 0 && t < uTeams; ++t)
    {
        const uint32_t uUnits = MatchSpec::GetRoundTeamNumGrubs(static_cast<uint32_t>(nRound), t);
        for (uint32_t u = 0; u < uUnits; ++u)
        {
            if (!QOR_CHECK(nGrubs < kMaxGrubs, "NumGrubs <= kMaxGrubsPerRound"))
                break;
            // Slots are filled without gaps: teams of 3 and 2 grubs take 0 to 2 and 3 to 4, so
            // unit 1 of the second team is grub 4.
            aSlots[nGrubs++] = {t, u};
        }
    }

    for (int32_t i = 0; i < nGrubs; ++i)
    {
        const Slot& s = aSlots[i];
        // Badges beyond kMaxBadges are dropped; unused places keep the -1 from ResetData.
        uint32_t uBadges = MatchSpec::GetTeamGrubNumBadges(s.uTeam, s.uUnit);
        if (uBadges > static_cast<uint32_t>(kMaxBadges))
            uBadges = kMaxBadges;
        for (uint32_t b = 0; b < uBadges; ++b)
        {
            const XString strBadge = MatchSpec::GetTeamGrubBadge(s.uTeam, s.uUnit, b);
            m_Ld.m_Badges[i][b] = static_cast<int32_t>(Dictionary::Lookup(strBadge));
        }
        SetClassName(i, MatchSpec::GetTeamGrubClass(s.uTeam, s.uUnit));
    }

    if (QorHelp::QorTaskAppBase::IsDataCompiling())
    {
        // While data is being compiled the cache is made from the meshes and written out; a normal
        // run only loads the result.
        BuildLaunchPointCache();
        QOR_CHECK(XSUCCEEDED(m_LaunchPointCache.Save()), "the launch-point cache could not be saved");
    }
    else
    {
        // A missing or refused file leaves empty rows: launches then start
        // at the grub's origin.
        m_LaunchPointCache.Load();
    }
    // Done after the cache has been built or loaded, since the row numbers refer to its contents.
    // Grubs of the same class share one row.
    for (int32_t i = 0; i < nGrubs; ++i)
        m_Ld.m_LaunchRows[i] =
            static_cast<int32_t>(m_LaunchPointCache.FindOrAddClass(Script::Token::CalcHash(m_Ld.m_ClassNames[i])));
}

void GrubStats::ComputeClassValues(int32_t nGrub, StoryId GrubStory)
{
    StoryHelper* pHelper = StoryHelper::GetInstance();
    if (!IsGrub(nGrub) || !QOR_CHECK(pHelper != nullptr, "StoryHelper::GetInstance() != 0"))
        return;
    const StoryId Start = pHelper->AddWords(~0u, "Turn-Start");
    // Joins a turn-start story to the grub's own, so the keywords are evaluated as they stand at
    // the start of a turn.
    const StoryId Story = pHelper->Join(Start, GrubStory);
    pHelper->Select(Story);
    for (int32_t k = 0; k < kNumKinds; ++k)
    {
        float fValue = 0.0f;
        const HRESULT Result = pHelper->GetNumber(kKeywords[k], fValue);
        // Requires exactly S_OK; another success code counts as missing too. The grub then keeps
        // the value it had before for that kind.
        if (QOR_CHECK(Result == S_OK, "Result == S_OK && \"Keyword missing from story grammer\""))
            m_Ld.m_Values[k * kMaxGrubs + nGrub] = fValue;
    }
    // The selection is dropped before the stories it refers to are released. Both Start and Story
    // were obtained here and are given back here.
    pHelper->Reset();
    pHelper->Release(Story);
    pHelper->Release(Start);
}

const char* GrubStats::GetClassName(int32_t nGrub) const
{
    return IsGrub(nGrub) ? m_Ld.m_ClassNames[nGrub] : "";
}

XString GrubStats::GetClassShortName(int32_t nGrub) const
{
    const char* pszShort = nullptr;
    if (!QOR_CHECK(XSUCCEEDED(ResourceGroupMan::GetGrubClassShortName(GetClassName(nGrub), &pszShort)),
                   "false && \"No match to grub class name\""))
        return XString("SD");
    return XString(pszShort ? pszShort : "");
}

float GrubStats::GetSpeechPitch(int32_t nGrub) const
{
    GrubClassEntry entry = {};
    // A grub whose class has no entry speaks at the unchanged pitch of 1.
    if (XFAILED(ResourceGroupGrubClass::GetEntryByName(GetClassName(nGrub), &entry)))
        return 1.0f;
    return entry.SpeechPitch;
}

int32_t GrubStats::GetBadge(int32_t nGrub, int32_t nSlot) const
{
    if (!IsGrub(nGrub) || !QOR_CHECK(nSlot >= 0 && nSlot < kMaxBadges, "nSlot < kMaxBadges"))
        return -1;
    return m_Ld.m_Badges[nGrub][nSlot];
}

int32_t GrubStats::GetLaunchRow(int32_t nGrub) const
{
    return IsGrub(nGrub) ? m_Ld.m_LaunchRows[nGrub] : -1;
}

void GrubStats::AddClassStoryWords(int32_t nTeam, int32_t nSlot, StoryHelper* pHelper) const
{
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    if (!pHelper || !QOR_CHECK(pTeams != nullptr, "TeamLogic::GetInstance()!=0 && \"TeamLogic not initialised\""))
        return;
    const int32_t nGrub = pTeams->GetGrubIdent(nTeam, nSlot);
    // An unfilled slot or a grub without a class name adds no words to the story.
    if (nGrub < 0 || nGrub >= kMaxGrubs || !m_Ld.m_ClassNames[nGrub][0])
        return;
    pHelper->Append(m_Ld.m_ClassNames[nGrub]);
}

void GrubStats::GetLaunchPoint(float* pDirection, int32_t nGrub, int32_t nEquip, int32_t nFacing, float fAim,
                               float* pLaunchPoint) const
{
    if (!QOR_CHECK(pLaunchPoint != nullptr, "pLaunchOffset != 0"))
        return;
    // Both outputs are zeroed before the remaining checks, so every later early return leaves a
    // zero offset and direction rather than old values.
    pLaunchPoint[0] = pLaunchPoint[1] = pLaunchPoint[2] = 0.0f;
    if (pDirection)
        pDirection[0] = pDirection[1] = pDirection[2] = 0.0f;
    if (!IsGrub(nGrub) || !QOR_CHECK(nEquip >= 0, "uEquipIndex < m_uMaxEquips") || m_Ld.m_LaunchRows[nGrub] < 0)
        return;
    m_LaunchPointCache.GetLaunchPoint(static_cast<uint32_t>(m_Ld.m_LaunchRows[nGrub]), static_cast<uint32_t>(nEquip),
                                      fAim, pLaunchPoint, pDirection);
    // The cache holds points for facing 1; facing 0 mirrors them. A cached x of 0.4 becomes -0.4,
    // while y and z stay. Any other facing puts x at 0.
    const float fMirror = nFacing == 0 ? -1.0f : (nFacing == 1 ? 1.0f : 0.0f);
    pLaunchPoint[0] *= fMirror;
    if (pDirection)
        pDirection[0] *= fMirror;
}

// Tells a real launch point from the zero offset GetLaunchPoint gives for lack of one. It fails no
// check for an equipment index outside the row, and answers false.
bool GrubStats::HasLaunchPoint(int32_t nGrub, int32_t nEquip) const
{
    if (!IsGrub(nGrub) || nEquip < 0 || m_Ld.m_LaunchRows[nGrub] < 0)
        return false;
    const uint32_t uRow = static_cast<uint32_t>(m_Ld.m_LaunchRows[nGrub]);
    if (uRow >= m_LaunchPointCache.GetRowCount())
        return false;
    const auto& rEquips = m_LaunchPointCache.GetRow(uRow).m_Equips;
    return static_cast<size_t>(nEquip) < rEquips.size() && !rEquips[static_cast<size_t>(nEquip)].empty();
}

void GrubStats::BuildLaunchPointCache()
{
    const uint32_t uClasses = ResourceGroupGrubClass::Records::GetCount();
    for (uint32_t c = 0; c < uClasses; ++c)
    {
        GrubClassEntry entry = {};
        if (XFAILED(ResourceGroupGrubClass::GetEntry(c, &entry)) || !entry.GroupName)
            continue;
        // The row is made before the mesh is tested, so each readable class with a group name has
        // one even if it stays empty.
        const uint32_t uRow = m_LaunchPointCache.FindOrAddClass(Script::Token::CalcHash(entry.GroupName));
        // A class whose body mesh does not exist yet keeps an empty row.
        if (!MeshExists(entry.MeshResource))
            continue;
        for (int32_t e = 0; e < kEquip_Max; ++e)
        {
            const Script::Datum* pItem = EquipData::GetDatum(e);
            XString strMesh;
            if (!pItem || XFAILED(Script::ToString(pItem, "?Gadget.ResourceMesh", &strMesh)) || strMesh.IsEmpty())
                continue;
            // The mesh by its name, else its class variant.
            XString strWeapon = strMesh;
            if (!MeshExists(strWeapon))
            {
                // Mesh "Bat" of a class group "Scout" is tried as "Bat_Scout"; if that is missing
                // as well, the item gets no launch point for this class.
                strWeapon.Format("%s_%s", static_cast<const char*>(strMesh), entry.GroupName);
                if (!MeshExists(strWeapon))
                    continue;
            }
            XString strAttach, strAim, strHold, strFire;
            float fDeploy = 0.0f;
            // These entries are optional: their results are not tested, and the item is added with
            // whatever was found.
            Script::ToString(pItem, "?Gadget.AttachmentPoint", &strAttach);
            Script::ToString(pItem, "?Gadget.AimAnim", &strAim);
            Script::ToString(pItem, "?Gadget.HoldAnim", &strHold);
            Script::ToString(pItem, "?Gadget.FireAnim", &strFire);
            Script::ToNumber(pItem, "?Gadget.DeploymentTime", &fDeploy);
            m_LaunchPointCache.AddEquip(uRow, static_cast<uint32_t>(e), entry.MeshResource, strWeapon,
                                        strAttach, strAim, strHold, strFire, fDeploy);
        }
    }
}
