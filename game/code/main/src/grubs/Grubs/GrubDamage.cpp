// The grub's story words and damage: what it adds to stories as source and
// target, how it previews and applies them, pending damage, poison,
// drowning, falls, crushes, death and the blast reaction.
//
// Damage, pending values, states and the blast's random draw happen the
// same way while the computer player simulates a shot; everything shown or
// told (poser, director, HUD, speech, effects, replay markers, tallies and
// the turn ender's verdict) happens only outside the simulation.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "grubs/Director/DirectorService.h"
#include "grubs/Director/StoryArchive.h"
#include "grubs/Director/StoryHelper.h"
#include "grubs/Director/StoryLexicon.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubDamageHooks.h"
#include "grubs/Grubs/GrubDamageRules.h"
#include "grubs/Grubs/GrubSpeechHooks.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/Match/BaseTurnEnder.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Match/UISettings.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/Stats/StatsHooks.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/ReplayMan.h"
#include "grubs/framework/TurnTrace.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xapp/TaskManager.h"

namespace
{
// The share of a story's push that reaches the body.
constexpr float kPushScale = 0.165f;
// Per-second speeds become per-step speeds by this factor.
constexpr float kStepSeconds = 0.033f;
// A grub that took more than this in one go hates whoever hurt it.
constexpr int32_t kHateDamage = 28;
// The HUD flag that damage numbers were shown.
constexpr uint32_t kHudFlagDamageShown = 7;
// How long a grub takes to start dying, in ms.
constexpr uint32_t kDyingDelayMs = 400;
// The poser's death animation is its state 13, the aiming pose; the poser
// reports it finished once the reserved "Die" clip's length has passed.
constexpr uint32_t kDeathAnim = kGrubAnim_Aim;
// The height of the splash of a surrendered grub entering the water.
constexpr float kSurrenderSplashHeight = -25.0f;
// Replay markers.
constexpr uint32_t kMarker_EscapeDeath = 3;
// Marks that the team of a dying grub has no other live grub; RecordDeathMarkers adds it beside
// the marker of the death itself.
constexpr uint32_t kMarker_TeamOut = 5;
// Death causes of the replay markers and of the tallies.
constexpr int32_t kMarkerCause_Killed = 0;
// Markers and tallies number the same cause differently: drowned is 4 for a marker but 0 for a
// tally. A cause from one set must not be handed to the other.
constexpr int32_t kMarkerCause_Drowned = 4;
constexpr int32_t kTallyCause_Drowned = 0;
constexpr int32_t kTallyCause_Killed = 2;
// The most words of a story scanned for the damage's source.
constexpr uint32_t kMaxCreditWords = 256;
// A grub health that sudden death leaves alone.
constexpr int32_t kUntouchableHealth = 1023;

// Callers keep the result in a function-local static, so each keyword is looked up at the first
// use and the number found then serves for every grub afterwards.
int32_t ClassKind(const char* pszKeyword)
{
    return GrubStats::FindKind(pszKeyword);
}

// Gives -1 when there is no turn; callers test for a negative team before they use it as an index.
int32_t CurrentTeam()
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    return pTurn ? static_cast<int32_t>(pTurn->GetTeamIndex()) : -1;
}

// The -1 given without a turn is also the value that means "hates nobody" in m_HatedGrub.
int32_t CurrentGrub()
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    return pTurn ? static_cast<int32_t>(pTurn->GetGrubIndex()) : -1;
}

// The turn ends when the grub whose turn it is gets hurt, unless play is
// being abandoned (the ender keeps that verdict on its own).
void EndTurn()
{
    if (BaseTurnEnder* pEnder = BaseTurnEnder::GetInstance())
        pEnder->Signal(BaseFlowEnder::kSignal_Done);
}

// A missing or unreadable option counts as false. For "CanDieOfPoisoning" that means poison stops
// at the last point of health.
bool ReadOptionBool(const char* pszKey)
{
    bool bValue = false;
    const Script::Datum* pRoot = GameOptions::GetRoot();
    if (pRoot && XFAILED(Script::ToBool(pRoot, pszKey, &bValue)))
        bValue = false;
    return bValue;
}

// A missing or unreadable option counts as 0, so a threshold read this way is met by any total
// that is not negative.
int32_t ReadOptionInt(const char* pszKey)
{
    int32_t nValue = 0;
    const Script::Datum* pRoot = GameOptions::GetRoot();
    if (pRoot && XFAILED(Script::ToNumber(pRoot, pszKey, &nValue)))
        nValue = 0;
    return nValue;
}

// A number of the story selected in the helper; false (and 0) when the
// story does not give it.
bool ReadNumber(StoryHelper& rHelper, const char* pszKey, float& rValue)
{
    // Works on whichever story was last made current, so the caller must select one first. The
    // value is zeroed before and after a failed read, so nothing half-read reaches the caller.
    rValue = 0.0f;
    if (XSUCCEEDED(rHelper.GetNumber(pszKey, rValue)))
        return true;
    rValue = 0.0f;
    return false;
}

bool HasWord(StoryHelper& rHelper, const char* pszKey)
{
    return XSUCCEEDED(rHelper.Query(pszKey));
}

int32_t Truncate(float f)
{
    return GrubDamageRules::Truncate(f);
}

// Null while simulating, so one pointer test at each use keeps a simulated shot out of the
// tallies.
TallyManHooks* Tallies(bool bSimulating)
{
    return bSimulating ? nullptr : &GetTallyMan();
}

// The body's position; (0, 0) for a grub without a body.
XVector2f BodyPosition(const Grub& rGrub)
{
    // The cast is there because GetAvatar() is not const; the handle is only read here.
    AvatarHandle& rBody = const_cast<Grub&>(rGrub).GetAvatar();
    return rBody.IsValid() ? rBody.GetPosition() : XVector2f{0.0f, 0.0f};
}

// A damage number at the point in the grub's team colour (white for a grub
// without a team of the match).
void ShowDamageNumber(const Grub& rGrub, int32_t nAmount, const XVector2f& vPos)
{
    uint8_t aRgba[4] = {255, 255, 255, 255};
    const int32_t nTeam = rGrub.GetTeamIndex();
    // The team is checked against the match before the colour is asked for, so a team of -1 keeps
    // the white set above.
    if (nTeam >= 0 && static_cast<uint32_t>(nTeam) < MatchSpec::GetNumTeams())
        MatchSpec::GetTeamColour(static_cast<uint32_t>(nTeam), aRgba);
    GrubDamageHooks::Get().ShowDamageNumber(rGrub.GetGrubIndex(), nAmount, aRgba, vPos.x, vPos.y);
}
} // namespace

// Story words --------------------------------------------------------------

namespace
{
GrubStoryFacts FactsOf(const Grub& rGrub)
{
    GrubStoryFacts facts;
    facts.uTeam = static_cast<uint32_t>(rGrub.GetTeamIndex());
    facts.uUnit = static_cast<uint32_t>(rGrub.GetUnitIndex());
    facts.bPhantom = rGrub.TestA(kGrubA_Phantom);
    facts.bInPlay = rGrub.IsInPlay();
    facts.bBlasted = rGrub.IsInState(kGrubState_Blasted);
    facts.bOnGround = rGrub.TestA(kGrubA_InContact);
    facts.nHatedGrub = rGrub.GetHatedGrub();
    // The class of the grub's team slot.
    if (const GrubStats* pStats = GrubStats::FindInstance())
    {
        // The grub's own index is the fallback; the ident of its team slot takes its place when
        // the team logic knows one.
        int32_t nIdent = rGrub.GetGrubIndex();
        if (const TeamLogic* pTeams = TeamLogic::GetInstance())
        {
            const int32_t nSlotIdent = pTeams->GetGrubIdent(rGrub.GetTeamIndex(), rGrub.GetUnitIndex());
            if (nSlotIdent >= 0)
                nIdent = nSlotIdent;
        }
        if (nIdent >= 0 && nIdent < GrubStats::kMaxGrubs)
            facts.pszClass = pStats->GetClassName(nIdent);
    }
    // The class name is never left null, so the word rules can treat it as a string without a
    // test.
    if (!facts.pszClass)
        facts.pszClass = "";
    return facts;
}
} // namespace

void Grub::AddStorySource(StoryHelper* pHelper)
{
    AppendStoryWords(pHelper, GrubDamageRules::SourceWords(FactsOf(*this)).c_str());
}

void Grub::AddStoryTarget(StoryHelper* pHelper)
{
    // Poison is picked up from the story being written to the grub.
    StoryHelper* pStories = pHelper ? pHelper : StoryHelper::GetInstance();
    // A grub that already keeps a poison story does not take another: overwriting the kept id
    // would lose the story that TakeDamage has to release on healing.
    if (TestD(kGrubD_MayBePoisoned) && !IsHidden() && pStories && pStories->CurrentStoryContains("Poisonous") &&
        !HasPoisonStory())
    {
        // The grub holds this story from now on. ApplyPoison reads it again each time it runs, and
        // TakeDamage releases it when the grub is healed.
        m_Data.m_PoisonStory = pStories->KeepCurrent();
        // Stays set until pending damage is next applied, when ApplyPendingDamage clears it.
        SetFlag(m_Data.m_FlagsE, kGrubE_NewlyPoisoned, true);
        PokePoserBool(PropertyCode::Sick, true);
        if (!IsSimulating())
            GrubSpeechHooks::Get().OnPoisoned(m_Data.m_GrubIndex);
    }
    GrubStoryFacts facts = FactsOf(*this);
    static const int32_t s_nPushY = ClassKind("GrubPushY");
    facts.fExplosionPush = GetClassValue(s_nPushY);
    AppendStoryWords(pHelper, GrubDamageRules::TargetWords(facts).c_str());
}

// Preview and apply ----------------------------------------------------------

void Grub::ReadPreview(StoryPreview& rPreview, bool* pbShockLimited)
{
    // Reads the current story into four slots: shock, regeneration, push x and push y. Slots the
    // story says nothing about stay zero. The caller selects the story first and deselects it
    // afterwards.
    rPreview = StoryPreview{};
    if (pbShockLimited)
        *pbShockLimited = false;
    StoryHelper* pHelper = StoryHelper::GetInstance();
    if (!pHelper)
        return;
    float& rShock = rPreview.m_afValues[0];
    float& rRegen = rPreview.m_afValues[1];
    float& rPushX = rPreview.m_afValues[2];
    float& rPushY = rPreview.m_afValues[3];

    // 1. Shock damage, capped by what the limited pending damage leaves.
    float fLimit = 0.0f;
    // A limit that is missing or 0 means no limit. With a limit of 50, 40 limited points pending
    // and a shock of 25, 65 exceeds 50 and the shock becomes 10. With 60 already pending the
    // difference is -10, which becomes 0 so that the cap can never heal.
    if (ReadNumber(*pHelper, "Shock-Damage", rShock) && rShock != 0.0f && ReadNumber(*pHelper, "Shock-Limit", fLimit) &&
        fLimit != 0.0f)
    {
        // Set whenever the story has a limit, even if nothing was cut, because ApplyStory must
        // book this damage as limited. Only then does the next limited shock find it in the
        // pending sum above.
        if (pbShockLimited)
            *pbShockLimited = true;
        const float fPending = static_cast<float>(GetPendingDamage(true));
        if (fLimit < fPending + rShock)
        {
            rShock = fLimit - fPending;
            if (rShock < 0.0f)
                rShock = 0.0f;
        }
    }
    // Kept within what the damage's truncation takes.
    rShock = GrubDamageRules::ClampToInt32Range(rShock);
    // 2.
    ReadNumber(*pHelper, "Health-Regen", rRegen);
    rRegen = GrubDamageRules::ClampToInt32Range(rRegen);
    // 3. The push.
    float fX = 0.0f, fY = 0.0f;
    // Both components are needed. They are read into locals so that a story giving just one of
    // them leaves the push at zero.
    if (ReadNumber(*pHelper, "Push-Delta-x", fX) && ReadNumber(*pHelper, "Push-Delta-y", fY))
    {
        XVector2f vPush{fX, fY};
        float fArtificial = 0.0f, fExplosionPush = 0.0f;
        if (ReadNumber(*pHelper, "ArtificialExplosionPush", fArtificial) && fArtificial > 0.0f &&
            ReadNumber(*pHelper, "Grub-Explosion-Push", fExplosionPush))
        {
            // The push keeps its strength but leans upward.
            const float fLength = vPush.Length();
            if (fLength > 0.0f)
            {
                // Example: a push of (3, 4) has length 5 and direction (0.6, 0.8). With an
                // explosion push of 0.4 it leans to (0.6, 1.2), and scaled back to length 5 it
                // becomes about (2.24, 4.47).
                XVector2f vLean{vPush.x / fLength, vPush.y / fLength + fExplosionPush};
                const float fLeanLength = vLean.Length();
                // The lean can cancel out, as with a push straight down and an explosion push of
                // 1. The push then stays as it was, which also avoids a division by zero.
                if (fLeanLength > 0.0f)
                    vPush = XVector2f{vLean.x / fLeanLength * fLength, vLean.y / fLeanLength * fLength};
            }
        }
        float fPushLimit = 0.0f;
        // The limit is on the speed the body already has, not on the push: a body faster than the
        // limit gets no push at all, while a slower one gets the whole of it.
        if (ReadNumber(*pHelper, "Push-Limit", fPushLimit) && GetAvatar().IsValid() &&
            GetAvatar().GetAvatar().m_vVel.Length() > fPushLimit)
            vPush = XVector2f{0.0f, 0.0f};
        // Scaled last, after the lean and the limit, so a story push of 100 reaches the body as
        // 16.5.
        rPushX = vPush.x * kPushScale;
        rPushY = vPush.y * kPushScale;
    }
    // 4. Revenge: the current grub hits the grub that hurt it.
    float fHates = 0.0f;
    // "Hates" carries a grub index as a number. It must name this grub, and the current grub must
    // still hate it, before the hit counts as revenge.
    if (ReadNumber(*pHelper, "Hates", fHates) && Truncate(fHates) == m_Data.m_GrubIndex)
    {
        Grub* pCurrent = GrubDamageHooks::Get().FindGrub(CurrentGrub());
        if (pCurrent && pCurrent->GetHatedGrub() == m_Data.m_GrubIndex)
        {
            if (!IsSimulating())
                GrubSpeechHooks::Get().OnRevengeHit(pCurrent->GetGrubIndex());
            // The hatred is spent by this hit, in the simulation too, so a further hit on the same
            // grub is no longer revenge.
            pCurrent->GetData().m_HatedGrub = -1;
        }
    }
}

void Grub::PreviewStory(StoryHelper* pHelper, StoryPreview& rPreview)
{
    // A story still open for editing is described and closed first; a
    // closed one is read as it stands.
    StoryHelper* pStories = StoryHelper::GetInstance();
    // The value ~0u means no story. It stays so when there was nothing to close, and then the
    // story that is already current is read and nothing is released below.
    StoryId Closed = ~0u;
    if (pHelper && pStories)
    {
        // The target words must go in before Close(), since they belong to the story that is read
        // back.
        AddStoryTarget(pHelper);
        Closed = pStories->Close();
        if (Closed != ~0u)
            GetStoryHooks().SetCurrent(Closed);
    }
    ReadPreview(rPreview);
    if (Closed != ~0u)
    {
        // Deselected before it is released, so the current story is never one that has been given
        // up.
        GetStoryHooks().SetCurrent(~0u);
        pStories->Release(Closed);
    }
}

bool Grub::ApplyStory(StoryId Story)
{
    // 1.
    m_Data.m_Burning = 0;
    // Refused stories return false and change nothing but the burning mark, which is cleared first
    // so that it speaks for the latest story alone.
    if (IsInvulnerable() || IsSurrendered() || IsSurrenderPending())
        return false;
    StoryHelper* pHelper = StoryHelper::GetInstance();
    if (!pHelper || Story == ~0u)
        return false;
    const bool bSimulating = IsSimulating();
    // 2.
    GetStoryHooks().SetCurrent(Story);
    StoryPreview preview;
    // Carries over whether the story limits its shock, so that TakeDamage books the points in the
    // matching pending sum.
    bool bLimited = false;
    ReadPreview(preview, &bLimited);
    const float fShock = preview.m_afValues[0];
    const float fRegen = preview.m_afValues[1];
    XVector2f vPush{preview.m_afValues[2], preview.m_afValues[3]};
    // Taken once, before anything below can move the body: all damage numbers of the story appear
    // at this point, and a revived grub is put back here.
    const XVector2f vPos = BodyPosition(*this);
    TallyManHooks* pTallies = Tallies(bSimulating);
    const int32_t nAttacker = CurrentGrub();
    int32_t nDealt = 0;
    bool bPushes = true;

    if (IsInState(kGrubState_Dead))
    {
        // 3. A dead grub of the current alliance that leaves a gravestone is
        // brought back by healing.
        const int32_t nRound = MatchSpec::GetCurrentRoundIndex();
        const int32_t nCurrentTeam = CurrentTeam();
        // The team and round indices are tested for being negative before they are cast to
        // unsigned; a -1 would otherwise turn into a huge index.
        if (fRegen != 0.0f && nRound >= 0 && nCurrentTeam >= 0 && GetTeamIndex() >= 0 &&
            MatchSpec::DoesRoundGrubLeaveGravestone(static_cast<uint32_t>(nRound),
                                                    static_cast<uint32_t>(GetTeamIndex()),
                                                    static_cast<uint32_t>(GetUnitIndex())) &&
            MatchSpec::GetTeamAlliance(static_cast<uint32_t>(GetTeamIndex())) ==
                MatchSpec::GetTeamAlliance(static_cast<uint32_t>(nCurrentTeam)))
        {
            // Has to come before TakeDamage, which turns away a grub that is still in the dead
            // state and would drop the healing.
            Resurrect();
            const int32_t nHeal = Truncate(fRegen);
            // Healing is negative damage throughout: a regeneration of 25 is booked as -25 pending
            // points.
            TakeDamage(-nHeal, false);
            m_Data.m_HealthTotal -= fRegen;
            if (!bSimulating)
                ShowDamageNumber(*this, -nHeal, vPos);
            if (!IsInPlay())
                SetInPlay(true, true);
            PlaceAt(false, vPos.x, vPos.y);
            // Health starts from zero and the healing is still pending, so the revived grub gets
            // just what the story gave: 0 less a pending -25 leaves 25.
            SetHealth(0);
            if (UISettings* pSettings = UISettings::GetInstance())
                pSettings->ClearTargetPosition();
            SetTags();
            if (pTallies)
                pTallies->RecordResurrection(m_Data.m_GrubIndex);
        }
    }
    else if (!IsHidden())
    {
        // 4.1 Shock.
        if (fShock != 0.0f)
        {
            const int32_t nDamage = Truncate(fShock);
            TakeDamage(nDamage, bLimited);
            // The grub's own sacrifice in a "KamikazeRound" shows no number; other grubs hit by
            // the same story still show theirs.
            if (!bSimulating && !(IsActive() && HasWord(*pHelper, "KamikazeRound")))
                ShowDamageNumber(*this, nDamage, vPos);
            // The totals by kind add up the unrounded value, while the pending damage and the
            // tallies take whole points.
            m_Data.m_ShockTotal += fShock;
            if (pTallies)
                pTallies->RecordDamage(m_Data.m_GrubIndex, nAttacker, nDamage, kGrubDamage_Shock);
            // Only harm is counted as dealt. A negative amount is healing and must not offset
            // damage done by another part of the same story.
            if (nDamage > 0)
                nDealt += nDamage;
        }
        // 4.2 Fire.
        float fFire = 0.0f;
        if (ReadNumber(*pHelper, "Damage-Fire", fFire) && fFire != 0.0f)
        {
            // Set only when the story really carries fire damage; the next story given to this
            // grub clears it again.
            m_Data.m_Burning = 1;
            if (!bSimulating)
                GrubSpeechHooks::Get().OnFireDamage(m_Data.m_GrubIndex);
            const int32_t nDamage = Truncate(fFire);
            // Booked as unlimited, so fire neither obeys the story's shock limit nor uses up any
            // of it.
            TakeDamage(nDamage, false);
            if (!bSimulating)
                ShowDamageNumber(*this, nDamage, vPos);
            m_Data.m_FireTotal += fFire;
            if (pTallies)
                pTallies->RecordDamage(m_Data.m_GrubIndex, nAttacker, nDamage, kGrubDamage_Fire);
            if (nDamage > 0)
                nDealt += nDamage;
        }
        // 4.3 Falls (never counted as dealt).
        float fFall = 0.0f;
        // A fall worth less than one point is ignored, as it would come to no whole damage.
        if (ReadNumber(*pHelper, "Damage-Fall", fFall) && fFall >= 1.0f)
        {
            const int32_t nDamage = Truncate(fFall);
            TakeDamage(nDamage, false);
            if (!bSimulating)
                ShowDamageNumber(*this, nDamage, vPos);
            m_Data.m_FallTotal += fFall;
            if (pTallies)
                pTallies->RecordDamage(m_Data.m_GrubIndex, nAttacker, nDamage, kGrubDamage_Fall);
        }
        // 4.4 Health, applied at once.
        float fHealth = 0.0f;
        if (ReadNumber(*pHelper, "Damage-Health", fHealth) && fHealth != 0.0f)
        {
            const int32_t nDamage = Truncate(fHealth);
            TakeDamage(nDamage, false);
            // This applies everything pending, including the shock, fire and fall damage booked
            // just above, and not the health part alone.
            ApplyPendingDamage();
            if (!bSimulating)
                ShowDamageNumber(*this, nDamage, vPos);
            m_Data.m_HealthTotal += fHealth;
            if (pTallies)
                pTallies->RecordDamage(m_Data.m_GrubIndex, nAttacker, nDamage, kGrubDamage_Health);
            if (nDamage > 0)
                nDealt += nDamage;
        }
        // 4.5 Lightning shocks instead of pushing.
        if (HasWord(*pHelper, "Lightning"))
        {
            // Blast() would replace the electrocution with the blasted state, so the push is
            // zeroed and barred as well.
            Electrocute();
            vPush = XVector2f{0.0f, 0.0f};
            bPushes = false;
        }
    }
    // 5. A hidden live grub takes no damage but is still pushed.
    const bool bPushed = bPushes && (vPush.x != 0.0f || vPush.y != 0.0f);
    // Comes after the damage because Blast() takes the active mark from the grub, and the steps
    // above ask IsActive() to decide whether the turn ends.
    if (bPushed)
        Blast(vPush);
    // 6.
    GetStoryHooks().SetCurrent(~0u);
    // Works from the story's id, so it no longer needs the story to be current.
    RecordDamageDealt(Story, bPushed, nDealt);
    // True means the story was read and handled, even if it did no harm.
    return true;
}

void Grub::RecordDamageDealt(StoryId Story, bool bPushed, int32_t nDealt)
{
    if (IsSimulating())
        return;
    StoryHelper* pHelper = StoryHelper::GetInstance();
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    if (!pHelper || Story == ~0u)
        return;
    // The words are scanned in story order; those beyond the array's size are not looked at.
    const StoryAtom* apWords[kMaxCreditWords];
    const uint32_t nWords = pHelper->GetArchive().Collect(Story, apWords, kMaxCreditWords);
    // The bound is checked here, so the parser below may look several words ahead without running
    // past the end.
    auto is = [&](uint32_t i, const char* pszWord) {
        return i < nWords && apWords[i] && std::strcmp(apWords[i]->GetName(), pszWord) == 0;
    };
    // Accepts plain digits only, so an empty word or "-1" fails and leaves the result untouched.
    // The size test comes before each further digit, which keeps the value at 999999 or less and
    // away from overflow.
    auto number = [&](uint32_t i, int32_t& rOut) {
        if (i >= nWords || !apWords[i])
            return false;
        const char* psz = apWords[i]->GetName();
        if (!*psz)
            return false;
        int32_t n = 0;
        for (; *psz; ++psz)
        {
            if (*psz < '0' || *psz > '9' || n > 99999)
                return false;
            n = n * 10 + (*psz - '0');
        }
        rOut = n;
        return true;
    };
    // "Source Team <team> Grub <unit>" names the source grub; the first
    // "Gadget" names its equipment.
    int32_t nSource = -1, nEquip = 0;
    bool bGadget = false;
    for (uint32_t i = 0; i < nWords; ++i)
    {
        // "Source Team 1 Grub 2" gives the ident of unit 2 in team 1. "Source System Drowning" has
        // no "Team" after "Source" and is passed over. If a source leads to no grub, the scan goes
        // on to the next one.
        if (nSource < 0 && is(i, "Source") && is(i + 1, "Team"))
        {
            int32_t nTeam = -1, nUnit = -1;
            if (pTeams && number(i + 2, nTeam) && is(i + 3, "Grub") && number(i + 4, nUnit) &&
                nTeam < TeamLogic::kMaxTeamsPerRound && nUnit < TeamLogic::kMaxGrubsPerRound)
                nSource = pTeams->GetGrubIdent(nTeam, nUnit);
        }
        else if (!bGadget && is(i, "Gadget"))
        {
            // Set before the name is looked up, so the first "Gadget" settles the matter even if
            // its item is unknown. An unknown item becomes 0, which counts as no equipment below.
            bGadget = true;
            const int32_t nItem = i + 1 < nWords && apWords[i + 1] ? EquipEnum::GetEquipFromName(apWords[i + 1]->GetName())
                                                                  : static_cast<int32_t>(kEquip_Max);
            nEquip = nItem >= 0 && nItem < kEquip_Max ? nItem : 0;
        }
    }
    // Without a source grub there is nobody to credit, and a story that neither pushed nor hurt is
    // not a hit.
    if (nSource < 0 || (!bPushed && nDealt <= 0))
        return;
    TallyManHooks& rTallies = GetTallyMan();
    rTallies.RecordHit(m_Data.m_GrubIndex, nSource, nEquip);
    // A hit may be a mere push or have no known equipment; damage is credited only when points
    // were dealt and the equipment is known.
    if (nDealt > 0 && nEquip != 0)
        rTallies.RecordDamageDealt(nSource, m_Data.m_GrubIndex, nDealt, nEquip);
}

// Pending damage -------------------------------------------------------------

bool Grub::TakeDamage(int32_t nAmount, bool bLimited)
{
    // 1.
    if (IsInState(kGrubState_Dead) || IsHidden() || IsInvulnerable() || IsSurrendered())
        return IsInState(kGrubState_Dead);
    // From here on the amount is taken. The refusals above return true only for a grub that is
    // already dead, so the result does not tell whether damage was booked.
    const bool bSimulating = IsSimulating();
    // 2. Hurting the grub whose turn it is ends the turn.
    if (!bSimulating && nAmount >= 0 && !TestA(kGrubA_Phantom))
    {
        if (BaseTurnStats* pTurn = BaseTurnStats::GetInstance())
        {
            // An amount of 0 counts as hurt here, since only healing and phantoms are left out.
            pTurn->SetGrubDamaged(true);
            if (IsActive())
                pTurn->SetCurrentGrubDamaged(true);
        }
        if (IsActive())
            EndTurn();
    }
    // 3. Healing cures poison.
    if (nAmount < 0 && HasPoisonStory())
    {
        if (StoryHelper* pHelper = StoryHelper::GetInstance())
            pHelper->Release(m_Data.m_PoisonStory);
        // With the id back to none, AddStoryTarget can poison this grub again.
        m_Data.m_PoisonStory = ~0u;
        PokePoserBool(PropertyCode::Sick, false);
    }
    // 4.
    if (!bSimulating)
        if (ReplayMan* pReplay = ReplayMan::GetInstance())
        {
            const XVector2f vPos = BodyPosition(*this);
            // Records the amount as asked for, negative for healing, before it joins the pending
            // sums.
            pReplay->RecordHealthChange(m_Data.m_GrubIndex, nAmount, Truncate(vPos.x), Truncate(vPos.y));
        }
    // 5.
    AddPendingDamage(nAmount, bLimited);
    // The points are only booked; health stays the same until ApplyPendingDamage runs.
    return false;
}

void Grub::ApplyPendingDamage()
{
    // The total is taken before the base class applies it, because speech, hatred and the escape
    // test all judge the whole amount.
    const bool bSimulating = IsSimulating();
    // 1.
    const int64_t nTotal64 = int64_t(GetPendingDamage(true)) + GetPendingDamage(false);
    // The 64-bit sum cannot overflow. Pending sums of 2000000000 and 1000000000 make 3000000000,
    // which is held at 2147483647.
    const int32_t nTotal = nTotal64 > INT32_MAX ? INT32_MAX : nTotal64 < INT32_MIN ? INT32_MIN : int32_t(nTotal64);
    if (!bSimulating)
    {
        GrubSpeechHooks::Get().OnDamage(m_Data.m_GrubIndex, nTotal);
        TurnTrace::NoteDamage(nTotal);
    }
    // 2. Whoever hurt the grub badly becomes its enemy.
    const int32_t nCurrentTeam = CurrentTeam();
    // 28 points are forgiven and 29 are not. Damage during the grub's own team's turn never makes
    // an enemy.
    if (nTotal > kHateDamage && nCurrentTeam >= 0 && GetTeamIndex() != nCurrentTeam)
        m_Data.m_HatedGrub = CurrentGrub();
    // 3.
    if (!bSimulating)
        GrubDamageHooks::Get().SetHudFlag(kHudFlagDamageShown);
    // 4.
    PhysicalEntity::ApplyPendingDamage();
    // 5. An escape from death worth showing again.
    if (GetHealth() == 1)
    {
        // Tested after the damage was applied, so a health of 1 is what the grub is left with. The
        // option gives the least total that makes this worth a marker.
        const int32_t nEscape = ReadOptionInt("Replay_EscapeDeathDamage");
        ReplayMan* pReplay = ReplayMan::GetInstance();
        if (nTotal >= nEscape && pReplay && pReplay->GetMode() == ReplayMan::kMode_Record && pReplay->GetActive())
        {
            const XVector2f vPos = BodyPosition(*this);
            pReplay->GetActive()->AddMarker(ReplayMarker{kMarker_EscapeDeath, m_Data.m_GrubIndex, 0, 0,
                                                         Now(), Truncate(vPos.x), Truncate(vPos.y)});
        }
    }
    // 6.
    PokePoser(PropertyCode::Heal, GetHealth());
    SetFlag(m_Data.m_FlagsE, kGrubE_NewlyPoisoned, false);
}

// Once-per-turn damage ---------------------------------------------------------

void Grub::ApplyOverTurnDamage(float fDamage, bool bCanDie, int32_t nKind)
{
    const bool bSimulating = IsSimulating();
    // Health less everything already booked: 20 health with 12 limited and 3 other points pending
    // leaves 5. Pending healing raises it. 64 bits keep the subtraction from overflowing.
    const int64_t nLeft = int64_t(GetHealth()) - GetPendingDamage(true) - GetPendingDamage(false);
    if (nLeft <= 0)
        return;
    const float fLeft = static_cast<float>(nLeft);
    // With 5 points left and damage of 8, a grub that can die takes 5 and one that cannot takes 4.
    // Damage equal to what is left is treated the same way, and at 1 point left the spared grub
    // takes 0.
    if (fLeft <= fDamage)
        fDamage = bCanDie ? fLeft : fLeft - 1.0f;
    const int32_t nDamage = Truncate(fDamage);
    // Booked directly and not through TakeDamage, so poison and drowning neither end the turn nor
    // mark the grub as hurt during it.
    AddPendingDamage(nDamage, false);
    // Every kind other than poison is added to the drowning total.
    if (nKind == kGrubDamage_Poison)
        m_Data.m_PoisonTotal += fDamage;
    else
        m_Data.m_DrowningTotal += fDamage;
    if (!bSimulating)
    {
        ShowDamageNumber(*this, nDamage, BodyPosition(*this));
        GetTallyMan().RecordDamage(m_Data.m_GrubIndex, CurrentGrub(), nDamage, nKind);
    }
}

void Grub::ApplyPoison()
{
    // 1.
    StoryHelper* pHelper = StoryHelper::GetInstance();
    if (!HasPoisonStory() || !pHelper)
    {
        // Also takes the sick look from a grub whose poison has been cured.
        PokePoserBool(PropertyCode::Sick, false);
        return;
    }
    // 2.
    pHelper->Open(m_Data.m_PoisonStory);
    AddStoryTarget(pHelper);
    const StoryId Story = pHelper->Close();
    // Stays 0 if no story comes out of Close() or if it names no poison damage.
    float fDamage = 0.0f;
    if (Story != ~0u)
    {
        GetStoryHooks().SetCurrent(Story);
        ReadNumber(*pHelper, "Poison-Damage", fDamage);
        GetStoryHooks().SetCurrent(~0u);
        pHelper->Release(Story);
    }
    fDamage = GrubDamageRules::ClampToInt32Range(fDamage);
    // 3. and 4.
    const bool bLeft = int64_t(GetHealth()) - GetPendingDamage(true) - GetPendingDamage(false) > 0;
    // What is left is judged before this dose, so the grub looks sick while the dose is shown even
    // if that dose will kill it.
    if (bLeft)
        ApplyOverTurnDamage(fDamage, ReadOptionBool("CanDieOfPoisoning"), kGrubDamage_Poison);
    PokePoserBool(PropertyCode::Sick, bLeft);
}

void Grub::ApplyDrowning()
{
    if (IsInState(kGrubState_Dying | kGrubState_Dead) || IsHidden() || !IsBodyUnderWater())
        return;
    StoryHelper* pHelper = StoryHelper::GetInstance();
    if (!pHelper)
        return;
    const BaseRoundStats* pRound = BaseRoundStats::GetInstance();
    pHelper->Open(pRound ? pRound->GetRoundStoryId() : ~0u);
    pHelper->Append("Source System Drowning");
    // The 5 points go in as a story value and are read back after the target's words have been
    // added, not used directly.
    pHelper->AddValue("Drowning-Damage", 5.0f);
    AddStoryTarget(pHelper);
    const StoryId Story = pHelper->Close();
    float fDamage = 0.0f;
    if (Story != ~0u)
    {
        GetStoryHooks().SetCurrent(Story);
        ReadNumber(*pHelper, "Drowning-Damage", fDamage);
        GetStoryHooks().SetCurrent(~0u);
        pHelper->Release(Story);
    }
    fDamage = GrubDamageRules::ClampToInt32Range(fDamage);
    const int64_t nLeft = int64_t(GetHealth()) - GetPendingDamage(true) - GetPendingDamage(false);
    // A grub already doomed by pending damage gets no drowning speech, choke tally or effect.
    if (nLeft <= 0)
        return;
    const bool bSimulating = IsSimulating();
    if (!bSimulating)
    {
        if (static_cast<float>(nLeft) <= fDamage)
            GrubSpeechHooks::Get().OnDWaterDeath(m_Data.m_GrubIndex);
        else
            GrubSpeechHooks::Get().OnShallowDrown(m_Data.m_GrubIndex);
    }
    ApplyOverTurnDamage(fDamage, ReadOptionBool("CanDieOfDrowning"), kGrubDamage_Drowning);
    if (!bSimulating)
        GetTallyMan().RecordChoke(m_Data.m_GrubIndex);
    if (!bSimulating)
    {
        const XVector2f vPos = BodyPosition(*this);
        GrubDamageHooks::Get().PlayEffect("GrubsChokesFX", vPos.x, vPos.y);
    }
}

bool Grub::IsBodyUnderWater() const
{
    AvatarHandle& rBody = const_cast<Grub*>(this)->GetAvatar();
    // The flag alone is not enough: the body's position must also be below the water level. At a
    // level of 40, a body at 35 is under water and one at 40 is not. A level of 0 or less counts
    // as no water.
    if (!rBody.IsValid() || !rBody.TestFlags(kAF_InWater))
        return false;
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    const float fLevel = pTurn ? pTurn->GetWaterLevel() : 0.0f;
    return fLevel > 0.0f && rBody.GetPosition().y < fLevel;
}

// Falls and crushes ------------------------------------------------------------

float Grub::FallSpeedForHeight(float fHeight) const
{
    // Landing above the start of the fall gives no speed.
    if (fHeight < 0.0f)
        return 0.0f;
    const float fGravity = MatchSpec::GetCurrentRoundIndex() >= 0 ? MatchSpec::GetCurrentRoundGravityFactor() : 0.0f;
    // The speed after a free fall is the root of 2gh, with gravity turned from seconds to steps. A
    // height of 100 and a gravity of -50 give the root of 10000 times 0.033, so 3.3 per step.
    // Without a round the gravity is 0, and so is the speed.
    const float fSquare = 2.0f * fHeight * (-fGravity * kStepSeconds * kStepSeconds);
    return fSquare > 0.0f ? std::sqrt(fSquare) : 0.0f;
}

bool Grub::IsImpactDamaging(float fSpeed) const
{
    static const int32_t s_nMin = ClassKind("MinImpactDamageVelocity");
    // The least speed itself already counts as damaging.
    return TestC(kGrubC_TakesFallDamage) && fSpeed >= GetClassValue(s_nMin);
}

bool Grub::IsFallDamaging() const
{
    static const int32_t s_nMin = ClassKind("MinImpactDamageVelocity");
    if (!TestC(kGrubC_TakesFallDamage))
        return false;
    const float fY = BodyPosition(*this).y;
    const float fSpeed = FallSpeedForHeight(m_Data.m_FallStartY - fY);
    const float fMin = GetClassValue(s_nMin);
    // The test for a speed above zero keeps a grub that did not fall from counting as damaged when
    // its class has a minimum of 0.
    return fSpeed > 0.0f && fSpeed * fSpeed >= fMin * fMin;
}

void Grub::ApplyFallDamage(float fImpactSpeed)
{
    // 1.
    if (IsInState(kGrubState_Dead) || IsHidden() || !TestC(kGrubC_TakesFallDamage))
        return;
    static const int32_t s_nMin = ClassKind("MinImpactDamageVelocity");
    static const int32_t s_nMax = ClassKind("MaxImpactDamageVelocity");
    static const int32_t s_nAmount = ClassKind("MaxFallDamageAmount");
    // 2.
    const float fY = BodyPosition(*this).y;
    // The speed is worked out from the height fallen. The speed given by the contact matters only
    // under water, and only when it is lower.
    const float fFallSpeed = FallSpeedForHeight(m_Data.m_FallStartY - fY);
    // 3. Water softens a landing as far as the contact shows.
    const float fSpeed = IsBodyUnderWater() && fImpactSpeed < fFallSpeed ? fImpactSpeed : fFallSpeed;
    // 4.
    const float fMin = GetClassValue(s_nMin);
    // The span over which damage grows from nothing to its maximum; the check below keeps a span
    // of zero out of the division.
    const float fRange = GetClassValue(s_nMax) - fMin;
    const float fScale = MatchSpec::GetCurrentRoundIndex() >= 0 ? MatchSpec::GetCurrentRoundFallDamage() : 0.0f;
    float fDamage = 0.0f;
    if (fSpeed >= fMin && fScale > 0.00001f && fRange > 0.00001f)
    {
        // With a minimum of 2, a maximum of 6, an amount of 50 and a scale of 1, a speed of 3
        // gives t = 0.25 and 12.5 damage. A speed of 9 is held at t = 1 and gives 50.
        float t = (fSpeed - fMin) / fRange;
        if (t > 1.0f)
            t = 1.0f;
        fDamage = fScale * GetClassValue(s_nAmount) * t;
        StoryHelper* pHelper = StoryHelper::GetInstance();
        if (pHelper)
        {
            const BaseRoundStats* pRound = BaseRoundStats::GetInstance();
            pHelper->Open(pRound ? pRound->GetRoundStoryId() : ~0u);
            // The falling grub is named as the source of its own fall damage.
            AddStorySource(pHelper);
            pHelper->AddValue("Damage-Fall", fDamage);
            const StoryId Story = pHelper->Close();
            if (Story != ~0u)
            {
                // The story is released only after the grub has received it, as it is read by its
                // id.
                ReceiveStory(Story);
                pHelper->Release(Story);
            }
        }
        if (!IsSimulating())
        {
            const XVector2f vPos = BodyPosition(*this);
            // Plays for any landing that reaches the minimum speed, even at exactly the minimum,
            // where the damage is still 0.
            GrubDamageHooks::Get().PlayEffect("GrubLandsFX", vPos.x, vPos.y);
        }
    }
    // 5.
    if (!IsSimulating() && fDamage >= 1.0f && IsActive())
        EndTurn();
}

float Grub::CrushContribution(float fOtherMass, float fImpulse)
{
    const float x = fOtherMass * fImpulse;
    // A negative product counts tenfold and turns positive: a mass of 2 gives 6 for an impulse of
    // 3 and 60 for -3. The sum handed to ApplyCrushDamage therefore never shrinks.
    return x < 0.0f ? -10.0f * x : x;
}

void Grub::ApplyCrushDamage(float fSum, const XVector2f& vPush)
{
    static const int32_t s_nThreshold = ClassKind("CrushThreshold");
    static const int32_t s_nScale = ClassKind("CrushScale");
    static const int32_t s_nCap = ClassKind("CrushDamageCap");
    const float fThreshold = GetClassValue(s_nThreshold);
    // Opposed pushes squeeze; aligned ones only push.
    const float fExcess = fSum - vPush.Length();
    // Two opposed pushes of 15 sum to 30 with a net push of 0, so the excess is 30; aligned ones
    // have a net push of 30 and no excess. Written as a negated test so that a NaN also leaves
    // here.
    if (!(fExcess > fThreshold))
        return;
    // Only the part above the threshold hurts: an excess of 30 over a threshold of 10 at a scale
    // of 0.5 gives 10 points, before the cap.
    float fDamage = GetClassValue(s_nScale) * (fExcess - fThreshold);
    const float fCap = GetClassValue(s_nCap);
    if (fDamage > fCap)
        fDamage = fCap;
    const int32_t nDamage = Truncate(fDamage);
    if (nDamage < 1)
        return;
    // Booked in the simulation as well; the tally and the number below are for real play.
    TakeDamage(nDamage, false);
    if (IsSimulating())
        return;
    GetTallyMan().RecordCrush(m_Data.m_GrubIndex, CurrentGrub(), nDamage);
    ShowDamageNumber(*this, nDamage, BodyPosition(*this));
}

// Death and the water ----------------------------------------------------------

bool Grub::TeamHasOtherLiveGrub() const
{
    GrubDamageHooks& rHooks = GrubDamageHooks::Get();
    for (int32_t i = 0; i < TeamLogic::kMaxGrubsPerRound; ++i)
    {
        // Skipping itself makes the answer the same whether or not the caller has already changed
        // this grub's state.
        if (i == m_Data.m_GrubIndex)
            continue;
        const Grub* pOther = rHooks.FindGrub(i);
        // A grub that is dying or drowning no longer counts as live, so a team whose last two
        // grubs go down together is still found to be out.
        if (pOther && pOther->GetTeamIndex() == GetTeamIndex() && pOther->IsInPlay() &&
            !pOther->IsInState(kGrubState_Dying | kGrubState_Dead | kGrubState_Drowning))
            return true;
    }
    return false;
}

void Grub::RecordDeathMarkers(int32_t nCause)
{
    if (IsSimulating() || IsSurrendered())
        return;
    ReplayMan* pReplay = ReplayMan::GetInstance();
    if (!pReplay)
        return;
    const XVector2f vPos = BodyPosition(*this);
    // The third value is 1 when the grub died in its own turn, otherwise 0.
    pReplay->RecordMarker(m_Data.m_GrubIndex, nCause, m_Data.m_GrubIndex == CurrentGrub() ? 1 : 0, Truncate(vPos.x),
                          Truncate(vPos.y));
    if (!TeamHasOtherLiveGrub())
        pReplay->AddEvent(kMarker_TeamOut, m_Data.m_GrubIndex, 0, Truncate(vPos.x), Truncate(vPos.y));
}

bool Grub::Kill()
{
    // A second call while the grub is dying does nothing, so speech, markers and tally come once
    // for each death.
    if (!IsInPlay() || IsInState(kGrubState_Dying))
        return false;
    const bool bSimulating = IsSimulating();
    // Set in the simulation too: at a time of 10000 the dying lasts until 10400.
    m_Data.m_Timer = Now() + kDyingDelayMs;
    ChangeState(kGrubState_Dying);
    if (!bSimulating)
    {
        GrubSpeechHooks::Get().OnGrubDeath(m_Data.m_GrubIndex);
        GetPoser().SetAnimState(kDeathAnim);
        if (DirectorService* pDirector = DirectorService::GetInstance())
            pDirector->InterruptActor(GetHandle(), true);
    }
    // Needs no test for the simulation here, as it makes that test itself.
    RecordDeathMarkers(kMarkerCause_Killed);
    if (!bSimulating)
        GetTallyMan().RecordDeath(m_Data.m_GrubIndex, kTallyCause_Killed);
    return true;
}

void Grub::EnterWater()
{
    // The drowning state set below makes a repeated call return here, so one plunge is told and
    // tallied once.
    if (IsInState(kGrubState_Dead | kGrubState_Dying | kGrubState_Drowning) || !TestC(kGrubC_MayDrown))
        return;
    const bool bSimulating = IsSimulating();
    if (!bSimulating)
    {
        GrubSpeechHooks::Get().OnWaterDeath(m_Data.m_GrubIndex);
        // A hidden grub is shown again so that its drowning can be seen.
        SetHidden(false);
        const XVector2f vPos = BodyPosition(*this);
        const float fSpeed = GetAvatar().IsValid() ? GetAvatar().GetAvatar().m_vVel.Length() : 0.0f;
        GrubDamageHooks& rHooks = GrubDamageHooks::Get();
        rHooks.PlaySplash(vPos.x, vPos.y, IsSurrendered() ? kSurrenderSplashHeight : 0.0f);
        rHooks.PlaySplashSound(vPos.x, vPos.y, fSpeed);
    }
    SetHealth(0);
    // The water settles the matter by itself. Healing left pending would otherwise still count: 0
    // health less a pending -20 would leave 20.
    ClearPendingDamage();
    if (!bSimulating && IsActive())
        EndTurn();
    ChangeState(kGrubState_Drowning);
    RecordDeathMarkers(kMarkerCause_Drowned);
    if (!bSimulating)
        GetTallyMan().RecordDeath(m_Data.m_GrubIndex, kTallyCause_Drowned);
}

void Grub::Blast(const XVector2f& vPush)
{
    const bool bSimulating = IsSimulating();
    // The simulation leaves the active mark alone.
    if (!bSimulating)
        SetActive(false);
    ChangeState(kGrubState_Blasted);
    // The impulse is given in the simulation too, since the body's flight is part of the outcome.
    if (GetAvatar().IsValid())
        GetAvatar().GetAvatar().AddImpulse(vPush);
    // Drawn in the simulation too, so a simulated blast stays in step with
    // the real one.
    const float fDraw = QorLogicRandFloat();
    // Everything below only picks the animation. The draw has to stay above this line, or real and
    // simulated play would use up different numbers of random values.
    if (bSimulating)
        return;
    uint32_t uFlight = kGrubAnim_BlastFlight2;
    // A quarter of the draws take the third flight. Otherwise a push to positive x with facing 1,
    // or to negative x with facing 0, takes the first, and anything else, such as a push straight
    // up, keeps the second.
    if (fDraw < 0.25f)
        uFlight = kGrubAnim_BlastFlight3;
    else if ((vPush.x > 0.0f && GetFacing() == 1) || (vPush.x < 0.0f && GetFacing() == 0))
        uFlight = kGrubAnim_BlastFlight1;
    GetPoser().SetAnimState(uFlight);
}

// Small operations -------------------------------------------------------------

void Grub::Surrender()
{
    // The pending mark gives way to the final one, so ApplyStory goes on refusing stories without
    // a gap.
    m_Data.m_Surrendered = 1;
    m_Data.m_SurrenderPending = 0;
    m_Data.m_Invulnerable = 0;
    ChangeState(kGrubState_Surrendering);
}

void Grub::SetKnockedOut(bool bKnockedOut)
{
    m_Data.m_KnockedOut = bKnockedOut ? 1 : 0;
    PokePoserBool(PropertyCode::KOut, bKnockedOut);
    // Waking up always leads to the stable state, whatever the grub was doing before it was
    // knocked out.
    ChangeState(bKnockedOut ? kGrubState_KnockedOut : kGrubState_Stable);
}

void Grub::Electrocute()
{
    m_Data.m_Electrocuted = 1;
    // Passing through the stable state means the electrocution is always entered from the same
    // state.
    ChangeState(kGrubState_Stable);
    ChangeState(kGrubState_Electrocution);
}

void Grub::Resurrect()
{
    m_Data.m_Resurrected = 1;
    // Leaves the dead state at once, which ApplyStory relies on when it books the healing right
    // after this call.
    ChangeState(kGrubState_Stable);
    ChangeState(kGrubState_Resurrection);
}

void Grub::SetHidden(bool bHidden)
{
    // The mark changes in the simulation as well, because the damage rules ask for it; only the
    // poser is spared.
    m_Data.m_Hidden = bHidden ? 1 : 0;
    if (!IsSimulating())
        GetPoser().SetHidden(bHidden);
}

void Grub::SetHealthToOne()
{
    // A health of 0 is left alone, since setting it to 1 would bring the grub back, and so is the
    // one that sudden death must not touch.
    if (!IsInPlay() || GetHealth() == 0 || GetHealth() == kUntouchableHealth)
        return;
    SetHealth(1);
    PokePoser(PropertyCode::Heal, 1);
}

void Grub::ScriptApplyDamage(int32_t nDamage)
{
    TakeDamage(nDamage, false);
}

int32_t Grub::GetDamageKindSummary() const
{
    // The totals are passed by position, so their order must stay as it is. A new damage kind
    // needs its total here and in ClearDamageTotals.
    const float afTotals[kNumGrubDamageKinds] = {m_Data.m_ShockTotal,  m_Data.m_FallTotal,     m_Data.m_FireTotal,
                                                 m_Data.m_PoisonTotal, m_Data.m_DrowningTotal, m_Data.m_HealthTotal};
    return GrubDamageRules::DamageKindSummary(afTotals);
}

void Grub::ClearDamageTotals()
{
    // Clears the same six totals that GetDamageKindSummary reads; one left out would carry over
    // into the next summary.
    m_Data.m_ShockTotal = 0.0f;
    m_Data.m_FallTotal = 0.0f;
    m_Data.m_FireTotal = 0.0f;
    m_Data.m_PoisonTotal = 0.0f;
    m_Data.m_DrowningTotal = 0.0f;
    m_Data.m_HealthTotal = 0.0f;
}

void Grub::LockMovement()
{
    // A health of 9 brings the remark and 10 does not. The lock below is set in either case, in
    // the simulation too.
    if (GetHealth() < 10 && !IsSimulating())
        GrubSpeechHooks::Get().OnLowHealth();
    SetFlag(m_Data.m_FlagsA, kGrubA_MovementLocked, true);
}
