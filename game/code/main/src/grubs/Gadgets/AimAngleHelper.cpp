/*
 * Keeps the aim of a gadget in one float, a wedge index plus half the position inside that wedge,
 * and moves it from player input. LoadSettings reads an item's wedges from its tweaks and restores
 * the stored value; Process then moves the aim by input, SetAimAngle places it directly, and the
 * getters turn it back into degrees or an animation name. The getters and Process decode the float
 * with Split, and Process and SetAimAngle write it with Join, so a change of encoding has to be
 * made in both. Until LoadSettings has run there is one zeroed wedge and no speed, so the aim
 * stays at 0 degrees.
 */
#include "grubs/Gadgets/AimAngleHelper.h"

#include <cmath>
#include <cstring>

#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/framework/GameUnit.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(AimAngleHelper, BaseEntity, XEntityClass, &CLSID_AimAngleHelper, &g_GameUnit)

namespace
{
// Puts "AimUpDown" at input index 0, the index that Process reads and that LoadSettings switches
// on.
const InputChannelBinding kBindings[] = {{"AimUpDown", 0}};
InputChannelMap g_InputMap;
// The order of these three tables matters: a name is turned into its position in the table, and
// that position is used as the enum value or, for directions, as the 0 or 1 from which the sign is
// made.
const char* const kStyleNames[] = {"Click", "Press"};
const char* const kLoopNames[] = {"None", "Cycle", "Loop"};
const char* const kDirNames[] = {"MaxToMin", "MinToMax"};
// Wedges narrower than this, in degrees, count as a single angle, which keeps the divisions by the
// width away from zero.
constexpr float kNarrowWedge = 0.00001f;

// Reports a failed read and passes the result on; loading continues with the value the caller set
// beforehand.
bool Report(HRESULT hr) { return QOR_CHECK(XSUCCEEDED(hr), "XSUCCEEDED(Result)"); }
} // namespace

AimAngleHelper::AimAngleHelper()
{
    // The memset clears the padding as well as the fields, so the input record has to be reset
    // after it, not before.
    std::memset(static_cast<void*>(&m_Ld), 0, sizeof(m_Ld));
    m_Ld.m_Input.Reset();
    // At least one wedge always counts as present, so index 0 passes the check in Join even before
    // any settings are loaded.
    m_Ld.m_Limit = 1;
}

void AimAngleHelper::Initialise()
{
    // Defines the link with this object as user data, which OnInputEvent casts back. The link is
    // attached later, at the end of LoadSettings.
    m_Link.Define(0, &AimAngleHelper::OnInputEvent, this);
}

bool AimAngleHelper::OnInputEvent(void* pUserData, const PropertyInputEvent& rEvent)
{
    return HandlePropertyInputEvent(static_cast<AimAngleHelper*>(pUserData)->m_Ld.m_Input, g_InputMap, kBindings, rEvent);
}

// Decodes the aim value: the whole part is the wedge and twice the remainder is the fraction, so
// 2.25 gives wedge 2, fraction 0.5. The fraction is not clamped here: a stored 1.75 gives 1.5,
// which LoadSettings brings back into range.
void AimAngleHelper::Split(uint32_t* pWedge, float* pFraction) const
{
    float fWhole = std::floor(m_Ld.m_AimValue);
    // The range is tested before the cast because converting a negative, too large or NaN float to
    // an unsigned integer is undefined; such values take wedge 0.
    uint32_t Wedge = fWhole >= 0.0f && fWhole < static_cast<float>(kWedge_Max) ? static_cast<uint32_t>(fWhole) : 0;
    QOR_CHECK(fWhole >= 0.0f && fWhole < static_cast<float>(kWedge_Max), "(0 <= Whole) && (Whole < kWedge_Max)");
    float fFraction = (m_Ld.m_AimValue - static_cast<float>(Wedge)) * 2.0f;
    // A value stored under another item's wedges may name a wedge this item
    // lacks: the first wedge's start stands in.
    if (Wedge >= m_Ld.m_Limit)
    {
        Wedge = 0;
        fFraction = 0.0f;
    }
    *pWedge = Wedge;
    *pFraction = fFraction;
}

// Encodes wedge and fraction into the aim value. Halving the fraction keeps a wedge's far end
// apart from the next wedge's start: wedge 2 at fraction 1 is 2.5, while wedge 3 at fraction 0 is
// 3.0. Without it both would be 3.0.
void AimAngleHelper::Join(uint32_t WedgeIndex, float fFraction)
{
    if (!QOR_CHECK(WedgeIndex < m_Ld.m_Limit, "Whole < m_Ld.m_Limit"))
    {
        WedgeIndex = 0;
        fFraction = 0.0f;
    }
    // A NaN fails the range check too; comparing the value with itself detects it and sends it to
    // 0 instead of 1.
    if (!QOR_CHECK(fFraction >= 0.0f && fFraction <= 1.0f, "(0.0f <= Fract) && (Fract <= 1.0f)"))
        fFraction = fFraction < 0.0f || !(fFraction == fFraction) ? 0.0f : 1.0f;
    m_Ld.m_AimValue = static_cast<float>(WedgeIndex) + fFraction * 0.5f;
}

void AimAngleHelper::LoadSettings(const Script::Datum* pGadgetDatum, float fStoredValue)
{
    const Script::Datum* pChild = pGadgetDatum ? pGadgetDatum->Find("AimAngleHelper") : nullptr;
    QOR_CHECK(pChild != nullptr, "Child != 0");
    uint32_t Style = kStyle_Click;
    const HRESULT hrStyle = Script::ToIndex(pChild, "Style", &Style, kStyleNames, kStyle_Max);
    QOR_CHECK(XSUCCEEDED(hrStyle) && Style < kStyle_Max, "XSUCCEEDED(Result) && (Style < kStyle_Max)");
    const int32_t Team = GetGadgetHooks().GetCurrentTeam();
    // The sign is tested first because -1 would become a huge team index in the cast. A computer
    // team overrides whatever style the item names.
    if (Team >= 0 && MatchSpec::IsTeamCpu(static_cast<uint32_t>(Team)))
        Style = kStyle_Press;
    m_Ld.m_Style = Style < kStyle_Max ? Style : kStyle_Click;

    uint32_t LoopStyle = kLoop_None;
    float fSpeed = 0.0f;
    bool bUseFacing = false, bShowReticle = false;
    Report(Script::ToIndex(pChild, "LoopStyle", &LoopStyle, kLoopNames, kLoop_Max));
    Report(Script::ToNumber(pChild, "Speed", &fSpeed));
    Report(Script::ToBool(pChild, "UseFacing", &bUseFacing));
    Report(Script::ToBool(pChild, "ShowReticle", &bShowReticle));
    m_Ld.m_LoopStyle = LoopStyle;
    m_Ld.m_Speed = fSpeed;
    m_Ld.m_UseFacing = bUseFacing ? 1 : 0;
    m_Ld.m_ShowReticle = bShowReticle ? 1 : 0;

    // Clears the wedges of the previous item, so a bound that cannot be read stays 0 instead of
    // keeping an old angle.
    std::memset(m_Ld.m_aWedges, 0, sizeof(m_Ld.m_aWedges));
    const Script::Datum* pWedges = pChild ? pChild->Find("Wedges") : nullptr;
    Report(pWedges ? S_OK : E_FAIL);
    uint32_t Count = pWedges ? static_cast<uint32_t>(pWedges->GetCount()) : 0;
    // More than 8 wedges keep the first 8.
    if (!QOR_CHECK(Count <= kWedge_Max, "m_Ld.m_Limit <= kWedge_Max"))
        Count = kWedge_Max;
    for (uint32_t i = 0; i < Count; ++i)
    {
        const Script::Datum* pWedge = pWedges->GetChild(static_cast<int32_t>(i));
        Wedge& rWedge = m_Ld.m_aWedges[i];
        uint32_t Dir = 1;
        Report(Script::ToIndex(pWedge, "Dir", &Dir, kDirNames, 2));
        // Maps index 0 to -1 and index 1 to +1. With "MaxToMin" a positive press therefore lowers
        // the fraction.
        rWedge.m_Dir = 2.0f * static_cast<float>(Dir) - 1.0f;
        Report(Script::ToNumber(pWedge, "Min", &rWedge.m_Min));
        Report(Script::ToNumber(pWedge, "Max", &rWedge.m_Max));
        const char* pszAnim = "";
        if (!Report(Script::AsText(pWedge, "Anim", &pszAnim)) || !pszAnim)
            pszAnim = "";
        // A longer name is cut to fit its 20 bytes.
        QOR_CHECK(std::strlen(pszAnim) + 1 <= kAnimName_Limit, "VazStrlen(Anim) + 1 <= kAnimName_Limit");
        std::strncpy(rWedge.m_Anim, pszAnim, kAnimName_Limit - 1);
        rWedge.m_Anim[kAnimName_Limit - 1] = 0;
        QOR_CHECK(rWedge.m_Min <= rWedge.m_Max, "temp.m_Min <= temp.m_Max");
        QOR_CHECK(rWedge.m_Min + 360.0f >= rWedge.m_Max, "temp.m_Min + 360.0f >= temp.m_Max");
        // These two loops shift the whole wedge by full turns until Min lies in -180 up to but not
        // including 180. Both ends move together so the width is kept: 270 to 300 becomes -90 to
        // -60. The guard ends the loop for values so large, or infinite, that adding 360 never
        // brings them into range.
        for (uint32_t Guard = 0; rWedge.m_Min < -180.0f && Guard < 64; ++Guard)
        {
            rWedge.m_Min += 360.0f;
            rWedge.m_Max += 360.0f;
        }
        for (uint32_t Guard = 0; rWedge.m_Min >= 180.0f && Guard < 64; ++Guard)
        {
            rWedge.m_Min -= 360.0f;
            rWedge.m_Max -= 360.0f;
        }
    }
    // With no wedges in the tweaks, the zeroed first wedge stands in, so indexing stays valid and
    // the aim is 0 degrees.
    m_Ld.m_Limit = Count > 0 ? Count : 1;

    // Restore the stored value, snapped to whole speed steps.
    m_Ld.m_AimValue = fStoredValue;
    uint32_t WedgeIndex = 0;
    float fFraction = 0.0f;
    Split(&WedgeIndex, &fFraction);
    // A stored value can decode to a fraction outside 0 to 1, or to NaN; NaN and negatives become
    // 0, larger values 1.
    if (fFraction < 0.0f || fFraction > 1.0f || !(fFraction == fFraction))
        fFraction = fFraction > 1.0f ? 1.0f : 0.0f;
    const Wedge& rWedge = m_Ld.m_aWedges[WedgeIndex];
    float fAngle = rWedge.m_Min + (rWedge.m_Max - rWedge.m_Min) * fFraction;
    // Rounds down to whole steps from the wedge's start: with Min 0 and Speed 5, an angle of 47
    // gives floor(9.4) = 9 steps, or 45. A speed of 0 skips this, as it would divide by zero.
    if (m_Ld.m_Speed != 0.0f)
        fAngle = rWedge.m_Min + std::floor((fAngle - rWedge.m_Min) / m_Ld.m_Speed) * m_Ld.m_Speed;
    // Facing 1 is passed so that the angle is not mirrored. The wedge is picked again by nearest
    // centre, so where wedges overlap it may differ from the stored one.
    SetAimAngle(1, fAngle);

    m_Link.Reattach();
    // Process ignores the input while this filter is off.
    m_Ld.m_Input.SetFilter(0, true);
}

// Stores an angle as wedge and fraction. With wedges -90 to 0 and 0 to 90, an angle of 30 is 75
// from the first centre and 15 from the second, so it takes wedge 1 at fraction 30 / 90, stored as
// about 1.167.
void AimAngleHelper::SetAimAngle(int32_t Facing, float fDegrees)
{
    // Facing 0 mirrors the angle on the way in; GetAimAngle mirrors it again on the way out, so a
    // caller using the same facing gets its own angle back.
    if (m_Ld.m_UseFacing && Facing == 0)
        fDegrees = -fDegrees;
    for (uint32_t Guard = 0; fDegrees > 180.0f && Guard < 64; ++Guard)
        fDegrees -= 360.0f;
    for (uint32_t Guard = 0; fDegrees < -180.0f && Guard < 64; ++Guard)
        fDegrees += 360.0f;
    uint32_t Best = 0;
    float fBest = 0.0f;
    for (uint32_t i = 0; i < m_Ld.m_Limit; ++i)
    {
        const float fCentre = (m_Ld.m_aWedges[i].m_Min + m_Ld.m_aWedges[i].m_Max) * 0.5f;
        const float fDistance = std::fabs(fCentre - fDegrees);
        // The strict comparison lets the earlier wedge win when two centres are equally near.
        if (i == 0 || fDistance < fBest)
        {
            Best = i;
            fBest = fDistance;
        }
    }
    const Wedge& rWedge = m_Ld.m_aWedges[Best];
    const float fWidth = rWedge.m_Max - rWedge.m_Min;
    float fFraction = fWidth < kNarrowWedge ? 0.5f : (fDegrees - rWedge.m_Min) / fWidth;
    // The aim cannot leave its wedge: an angle beyond it (a target below a
    // gun that aims no lower than level, a value kept under another item's
    // wedges) takes the wedge's nearer edge, as holding the key would.
    if (!(fFraction >= 0.0f))
        fFraction = 0.0f;
    else if (fFraction > 1.0f)
        fFraction = 1.0f;
    Join(Best, fFraction);
}

// Interpolates between the wedge's ends by the fraction. For items that use facing, a facing other
// than 0 or 1 gives 0.
float AimAngleHelper::GetAimAngle(int32_t Facing) const
{
    uint32_t WedgeIndex = 0;
    float fFraction = 0.0f;
    Split(&WedgeIndex, &fFraction);
    const Wedge& rWedge = m_Ld.m_aWedges[WedgeIndex];
    const float fAngle = rWedge.m_Min + (rWedge.m_Max - rWedge.m_Min) * fFraction;
    if (!m_Ld.m_UseFacing)
        return fAngle;
    if (Facing == 0)
        return -fAngle;
    return Facing == 1 ? fAngle : 0.0f;
}

// Ignores the facing even for items that use it; 90 degrees gives 0.5 and -45 gives -0.25.
float AimAngleHelper::GetCurrentWedgeAngle() const
{
    uint32_t WedgeIndex = 0;
    float fFraction = 0.0f;
    Split(&WedgeIndex, &fFraction);
    const Wedge& rWedge = m_Ld.m_aWedges[WedgeIndex];
    return (rWedge.m_Min + (rWedge.m_Max - rWedge.m_Min) * fFraction) / 180.0f;
}

// The pointer leads into this object's own wedge table, so the next LoadSettings overwrites the
// text behind it.
const char* AimAngleHelper::GetCurrentWedgeAnim() const
{
    uint32_t WedgeIndex = 0;
    float fFraction = 0.0f;
    Split(&WedgeIndex, &fFraction);
    return m_Ld.m_aWedges[WedgeIndex].m_Anim;
}

// Moves the aim by at most the input of one step, so each extra call in a step moves it further.
// Speed is in degrees and is divided by the wedge's width to get a change of fraction: 2 degrees
// in a 90 degree wedge is about 0.022, or 45 steps from end to end.
void AimAngleHelper::Process(GadgetUpdate& rUpdate)
{
    GadgetHooks& rHooks = GetGadgetHooks();
    uint32_t WedgeIndex = 0;
    float fFraction = 0.0f;
    Split(&WedgeIndex, &fFraction);
    const Wedge* pWedge = &m_Ld.m_aWedges[WedgeIndex];
    const float fWidth = pWedge->m_Max - pWedge->m_Min;
    const float fRate = fWidth < kNarrowWedge ? 0.0f : m_Ld.m_Speed / fWidth;
    bool bMoved = false;
    if (m_Ld.m_Input.GetFilter(0))
    {
        const InputState State = m_Ld.m_Input.GetState(0);
        // Click moves a full step for a reported press and ignores the strength of the input,
        // while the other style scales the step by the channel's value. Opposite presses in the
        // same call cancel out but still count as player action.
        if (m_Ld.m_Style == kStyle_Click)
        {
            if (State.IsPressPositive())
            {
                fFraction += pWedge->m_Dir * fRate;
                bMoved = true;
            }
            if (State.IsPressNegative())
            {
                fFraction -= pWedge->m_Dir * fRate;
                bMoved = true;
            }
        }
        else
        {
            const float fValue = m_Ld.m_Input.GetValue(0);
            if (fValue != 0.0f)
            {
                fFraction += pWedge->m_Dir * fRate * fValue;
                bMoved = true;
            }
        }
    }
    // Depends on input and not on a changed angle, so pushing against the end of a wedge still
    // marks the step busy and the player as having acted.
    if (bMoved)
    {
        rUpdate.m_Busy = 1;
        rHooks.SetTurnFlag(kTurnFlag_PlayerActed, true);
    }
    // Cycling enters the neighbouring wedge at the edge nearest in order: past the top of wedge 2
    // of 3 comes the start of wedge 0, and below the bottom of wedge 0 comes the end of wedge 2.
    // The overshoot is dropped. A fraction of exactly 0 or 1 stays put, so the aim can rest on an
    // edge.
    if (m_Ld.m_LoopStyle == kLoop_Cycle)
    {
        if (fFraction > 1.0f)
        {
            WedgeIndex = WedgeIndex + 1 < m_Ld.m_Limit ? WedgeIndex + 1 : 0;
            fFraction = 0.0f;
        }
        else if (fFraction < 0.0f)
        {
            WedgeIndex = WedgeIndex > 0 ? WedgeIndex - 1 : m_Ld.m_Limit - 1;
            fFraction = 1.0f;
        }
    }
    else if (m_Ld.m_LoopStyle == kLoop_Loop)
    {
        if (fFraction > 1.0f)
            fFraction = 0.0f;
        else if (fFraction < 0.0f)
            fFraction = 1.0f;
    }
    // For kLoop_None this clamp is what stops the aim at the wedge's ends; after the other two
    // styles the value is already in range.
    fFraction = fFraction < 0.0f ? 0.0f : (fFraction > 1.0f ? 1.0f : fFraction);
    Join(WedgeIndex, fFraction);
    if (m_Ld.m_ShowReticle && !IsSimulating())
    {
        const bool bSteady = !rUpdate.m_Falling && !rUpdate.m_Jumping && !rUpdate.m_Walking && rUpdate.m_Ready &&
                             rUpdate.m_Supported;
        rHooks.SetHudComponent(kHudComponent_Reticle, bSteady);
    }
}

void AimAngleHelper::Hide()
{
    // The input record belongs to the tracked block, so it is reset during a simulation too; the
    // prompt is left alone then because it is on screen.
    m_Ld.m_Input.Reset();
    if (!IsSimulating())
        GetGadgetHooks().ShowPrompt(kPrompt_Aim, false);
}
