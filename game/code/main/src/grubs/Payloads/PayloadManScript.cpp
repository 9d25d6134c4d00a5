// The payload manager's script functions: spawning a payload or random
// crates, a payload's health, and whether a payload (or one of a kind) lies
// in a rectangle. Each reads its named arguments from the calling machine's
// stack and writes its named results there.
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Payloads/BasePayload.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Payloads/PayloadMan.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/PayloadData.h"
#include "grubs/framework/TaskMan.h"
#include "script/ScriptDatum.h"
#include "script/ScriptNatives.h"
#include "script/ScriptReport.h"
#include "script/ScriptStack.h"
#include "script/ScriptToken.h"
#include "script/ScriptUtils.h"
#include "xbase/XString.h"

using namespace PayloadCommon;

namespace
{
using Script::Stack;

// The same texts as the manager's own, so a script drop fails with the same wording as a random
// one.
const char kOutOfPayloads[] = "PayloadMan::Drop : *** FAILURE ***\n\t...out of '%s' type payloads\n";
const char kNotEquipName[] = "PayloadMan::Drop : *** FAILURE ***\n\t...the identifier '%s' is not a valid equip name\n";

// The abort result (E_ABORT), which the script machine turns into a throw
// in the calling script.
constexpr HRESULT E_ABORT = MakeResult(0x80004004u);

// Arguments and results are found on the stack by the hash of their name, so the spelling used
// here must match the script function's declaration.
uint32_t Key(const char* pszName)
{
    return Script::Token::CalcHash(pszName);
}

// An equipment item named by the argument; E_FAIL (after its report) when
// the text names none.
HRESULT ReadEquip(Stack& s, const char* pszArgument, int32_t* pEquip)
{
    const char* pszText = nullptr;
    // A read that fails returns its own error without a report; text that names no item is
    // reported here, so callers just pass the error on.
    HRESULT hr = s[Key(pszArgument)].GetText(&pszText);
    if (XFAILED(hr))
        return hr;
    *pEquip = EquipEnum::GetEquipFromName(pszText);
    if (*pEquip != kEquip_Max)
        return S_OK;
    Script::Report(Script::kReport_Failure, kNotEquipName, pszText ? pszText : "");
    return E_FAIL;
}

HRESULT ReadCrate(Stack& s, PayloadDrop& rDrop)
{
    // Each read runs only if the one before it succeeded, so hr keeps the first error. The flags
    // are copied to the record even then, which does no harm because the caller gives up the
    // record on failure.
    HRESULT hr = ReadEquip(s, "contents", &rDrop.m_Contents);
    bool bTrap = false, bInvincible = false, bTeam = false;
    if (XSUCCEEDED(hr))
        hr = s[Key("quantity")].GetUint(&rDrop.m_Quantity);
    if (XSUCCEEDED(hr))
        hr = s[Key("isBoobyTrapped")].GetBool(&bTrap);
    if (XSUCCEEDED(hr))
        hr = s[Key("isInvincible")].GetBool(&bInvincible);
    if (XSUCCEEDED(hr))
        hr = s[Key("isTeamSpecific")].GetBool(&bTeam);
    rDrop.m_BoobyTrapped = bTrap ? 1 : 0;
    rDrop.m_Invincible = bInvincible ? 1 : 0;
    rDrop.m_TeamSpecific = bTeam ? 1 : 0;
    return hr;
}

// The payload a handle argument names; E_ABORT when none has it.
HRESULT ReadPayload(Stack& s, BasePayload** ppPayload)
{
    // The manager is used without a null check; the script rows pair these functions with
    // HasPayloadMan for that reason.
    uint32_t uHandle = 0;
    const HRESULT hr = s[Key("handle")].GetUint(&uHandle);
    if (XFAILED(hr))
        return hr;
    *ppPayload = PayloadMan::GetInstance()->GetPayloadFromHandle(uHandle);
    // E_ABORT separates an old or unknown handle from an argument that could not be read, and the
    // health query relies on that difference.
    return *ppPayload ? S_OK : E_ABORT;
}

// The y axis points up, so top must be greater than bottom. With left 0, top 10, right 20 and
// bottom 0, the point (5, 5) is inside and (0, 5) is not. Swapped corners contain nothing.
struct Rect
{
    float fLeft, fTop, fRight, fBottom;
    // Strictly inside: a point on the edge is outside.
    bool Contains(const XVector2f& p) const { return fLeft < p.x && p.x < fRight && fBottom < p.y && p.y < fTop; }
};

// Stops at the first argument that fails, leaving the later sides as they were; the callers start
// from a zeroed Rect and return on failure.
HRESULT ReadRect(Stack& s, Rect& r)
{
    HRESULT hr = s[Key("top_left_x")].GetFloat(&r.fLeft);
    if (XSUCCEEDED(hr))
        hr = s[Key("top_left_y")].GetFloat(&r.fTop);
    if (XSUCCEEDED(hr))
        hr = s[Key("bottom_right_x")].GetFloat(&r.fRight);
    if (XSUCCEEDED(hr))
        hr = s[Key("bottom_right_y")].GetFloat(&r.fBottom);
    return hr;
}
} // namespace

// Resolves the name, reads the arguments that this payload needs, then fetches the data, builds
// the stories, takes a payload and activates it. The arguments are read before anything that needs
// a release is acquired, which is why the early returns can leave without cleaning up.
HRESULT PayloadMan::ScriptDropHook(Stack& s)
{
    PayloadDrop drop;
    const char* pszPayload = nullptr;
    HRESULT hr = s[Key("payload")].GetText(&pszPayload);
    if (XFAILED(hr))
        return hr;
    // Equipment names are tried first, and the standalone names only when no item matches. From
    // here on exactly one of EquipID and Standalone is set to something other than its Max value.
    const int32_t EquipID = EquipEnum::GetEquipFromName(pszPayload);
    int32_t Standalone = kSP_Max;
    if (EquipID == kEquip_Max)
    {
        Standalone = PayloadData::GetIdFromName(pszPayload);
        if (Standalone == kSP_WeaponCrate)
        {
            // The contents decide which crate it is: a weapon crate holding a utility becomes a
            // utility crate. They are thus read before the common arguments and not again with the
            // other crate settings.
            if (XFAILED(hr = ReadEquip(s, "contents", &drop.m_Contents)))
                return hr;
            if (EquipEnum::IsUtility(drop.m_Contents))
                Standalone = kSP_UtilityCrate;
        }
        else if (Standalone == kSP_Max)
        {
            Script::Report(Script::kReport_Failure, kNotEquipName, pszPayload ? pszPayload : "");
            return E_FAIL;
        }
    }

    uint32_t uTeam = 0, uFacing = 2, uHealth = 0;
    // The fuse is given in seconds and stored in whole milliseconds, so 2.5 becomes 2500. A fuse
    // of 0 stays 0 and is not the same as a negative one, which is stored as -1.
    float x = 0.0f, y = 0.0f, fFuse = 0.0f;
    if (XFAILED(hr = s[Key("owner_team")].GetUint(&uTeam)) ||
        XFAILED(hr = s[Key("facing")].GetUint(&uFacing, 3, "Left", "Right", "None")) ||
        XFAILED(hr = s[Key("x")].GetFloat(&x)) || XFAILED(hr = s[Key("y")].GetFloat(&y)) ||
        XFAILED(hr = s[Key("health")].GetUint(&uHealth)) || XFAILED(hr = s[Key("fuse_delay")].GetFloat(&fFuse)))
        return hr;
    drop.m_Team = static_cast<int32_t>(uTeam);
    drop.m_Facing = static_cast<int32_t>(uFacing);
    drop.m_Position[0] = x;
    drop.m_Position[1] = y;
    drop.m_Health = static_cast<int32_t>(uHealth);
    // A delay below 0 would wrap the fuse's timer: it means the kind's own.
    drop.m_FuseTime = fFuse < 0.0f ? -1 : static_cast<int32_t>(fFuse * 1000.0f);

    if (EquipID == kEquip_Mine)
    {
        // Arguments that belong to one kind are read only in its branch, so a missing one cannot
        // fail the drop of another kind.
        bool bDud = false;
        if (XFAILED(hr = s[Key("dud")].GetBool(&bDud)))
            return hr;
        drop.m_Dud = bDud ? 1 : 0;
    }
    else if (EquipID == kEquip_Electromagnet)
    {
        bool bAttract = true;
        if (XFAILED(hr = s[Key("attract")].GetBool(&bAttract)))
            return hr;
        // Here 1 goes with true, while DropEquipmentPayload stores 1 for a flag of 0.
        drop.m_Mode[1] = bAttract ? 1 : 0;
    }
    else if (EquipID == kEquip_CrateStrike || (Standalone >= kSP_HealthCrate && Standalone <= kSP_CoinCrate &&
                                               Standalone != kSP_WeaponCrate && Standalone != kSP_UtilityCrate))
    {
        // Reached by the crate strike and by the crates whose contents have not been read yet.
        if (XFAILED(hr = ReadCrate(s, drop)))
            return hr;
    }
    else if (Standalone == kSP_WeaponCrate || Standalone == kSP_UtilityCrate)
    {
        // "contents" was read to choose the crate; the rest follows.
        HRESULT hrRest = s[Key("quantity")].GetUint(&drop.m_Quantity);
        // The flags go to locals first, and the record is filled once all the reads have
        // succeeded.
        bool bTrap = false, bInvincible = false, bTeam = false;
        if (XSUCCEEDED(hrRest))
            hrRest = s[Key("isBoobyTrapped")].GetBool(&bTrap);
        if (XSUCCEEDED(hrRest))
            hrRest = s[Key("isInvincible")].GetBool(&bInvincible);
        if (XSUCCEEDED(hrRest))
            hrRest = s[Key("isTeamSpecific")].GetBool(&bTeam);
        if (XFAILED(hrRest))
            return hrRest;
        drop.m_BoobyTrapped = bTrap ? 1 : 0;
        drop.m_Invincible = bInvincible ? 1 : 0;
        drop.m_TeamSpecific = bTeam ? 1 : 0;
    }
    else if (Standalone == kSP_ExplosionTool)
    {
        if (XFAILED(hr = ReadEquip(s, "explosion_type", &drop.m_ExplosionItem)))
            return hr;
    }

    // The standalone data is kept in its own pointer because it must be released at the end, while
    // equipment data is not.
    Script::Datum* pStandalone = Standalone != kSP_Max ? PayloadData::GetDatum(Standalone) : nullptr;
    const Script::Datum* pDatum = pStandalone ? pStandalone : EquipData::GetDatum(EquipID);
    if (!pDatum)
        return E_FAIL;

    // Two stories are made, the second built on the first, and both ids are kept so that both can
    // be released.
    const uint32_t uSource = AddWords(BaseStory(), "Source Script");
    // This default stays unless the data has a Gadget entry with a story name that is not empty;
    // the name then takes the place of NullGadget.
    XString gadget = "Gadget NullGadget";
    const char* pszGadgetName = nullptr;
    if (const Script::Datum* pGadget = pDatum->Find("Gadget"))
        if (XSUCCEEDED(Script::AsText(pGadget, "?StoryName", &pszGadgetName)) && pszGadgetName && *pszGadgetName)
        {
            gadget = "Gadget ";
            gadget += pszGadgetName;
        }
    const uint32_t uStory = AddWords(uSource, gadget);
    drop.m_StoryID = uStory;
    drop.m_Array = pDatum;
    drop.m_PayloadIndex = 0;
    drop.m_Time = TaskMan::GetInstance() ? TaskMan::GetInstance()->GetTime() : 0;

    PayloadMan* pMan = PayloadMan::GetInstance();
    const int32_t Kind = GetDropKind(pDatum, 0);
    BasePayload* pPayload = nullptr;
    // GetDropKind has already reported an unreadable kind, so that case fails without taking a
    // payload, and the message below is kept for a pool that has none to give.
    hr = Kind == kPayload_Max ? E_FAIL : pMan->TakePayload(Kind, &pPayload);
    if (XFAILED(hr))
    {
        if (Kind != kPayload_Max)
            Script::Report(Script::kReport_Failure, kOutOfPayloads, pszPayload ? pszPayload : "");
    }
    else
    {
        // The handle is read after TakePayload has moved the generation on, so the script gets one
        // that finds this drop.
        hr = s[Key("handle")].SetUint(pPayload->GetPayloadHandle());
        pPayload->Activate(drop);
    }
    // There is no return between the making of the stories and this point, so success and failure
    // both release them and the standalone data.
    GetStoryHooks().Release(uStory);
    GetStoryHooks().Release(uSource);
    if (pStandalone)
        pStandalone->Release();
    return XFAILED(hr) ? hr : S_OK;
}

HRESULT PayloadMan::SpawnRandomPayloadsHook(Stack& s)
{
    const char* pszPayload = nullptr;
    uint32_t uNumber = 0;
    HRESULT hr = s[Key("payload")].GetText(&pszPayload);
    if (XSUCCEEDED(hr))
        hr = s[Key("number")].GetUint(&uNumber);
    if (XFAILED(hr))
        return hr;
    // An unknown name is not checked here. SpawnRandomPayloads tests the kind once it has found a
    // drop point, reports a bad one and stops. The script still gets S_OK, as it does when fewer
    // payloads are placed than it asked for.
    const int32_t Kind = PayloadData::GetIdFromName(pszPayload);
    GetInstance()->SpawnRandomPayloads(&Kind, 1, uNumber);
    return S_OK;
}

HRESULT PayloadMan::ScriptGetPayloadHealthHook(Stack& s)
{
    BasePayload* pPayload = nullptr;
    const HRESULT hr = ReadPayload(s, &pPayload);
    // A handle that finds nothing still writes a health of 0 before aborting, so the result is set
    // in that case. Other read errors leave it unwritten.
    if (hr == E_ABORT)
    {
        s[Key("health")].SetUint(0);
        return E_ABORT;
    }
    if (XFAILED(hr))
        return hr;
    return s[Key("health")].SetUint(static_cast<uint32_t>(pPayload->GetHealth()));
}

HRESULT PayloadMan::ScriptSetPayloadHealthHook(Stack& s)
{
    BasePayload* pPayload = nullptr;
    HRESULT hr = ReadPayload(s, &pPayload);
    // An unknown handle aborts before the health argument is read.
    if (XFAILED(hr))
        return hr;
    uint32_t uHealth = 0;
    if (XFAILED(hr = s[Key("health")].GetUint(&uHealth)))
        return hr;
    pPayload->SetHealth(static_cast<int32_t>(uHealth));
    return S_OK;
}

HRESULT PayloadMan::ScriptIsPayloadInRectHook(Stack& s)
{
    Rect r{};
    HRESULT hr = ReadRect(s, r);
    if (XFAILED(hr))
        return hr;
    BasePayload* pPayload = nullptr;
    if (XFAILED(hr = ReadPayload(s, &pPayload)))
        return hr;
    // The avatar's position is tested without asking whether the payload is in play, unlike the
    // query by type below, which looks through whole pools.
    return s[Key("result")].SetBool(r.Contains(pPayload->GetAvatarPosition()));
}

HRESULT PayloadMan::ScriptIsPayloadTypeInRectHook(Stack& s)
{
    Rect r{};
    HRESULT hr = ReadRect(s, r);
    if (XFAILED(hr))
        return hr;
    const char* pszType = nullptr;
    if (XFAILED(hr = s[Key("payload_type")].GetText(&pszType)))
        return hr;
    // The script passes the name without its prefix: Mine is looked up as kPayload_Mine.
    XString name = "kPayload_";
    name += pszType ? pszType : "";
    const int32_t Kind = GetPayloadTypeFromName(name);
    // kPayload_None is a name the lookup can find, so it has to be refused as well as the
    // not-found value.
    if (Kind == kPayload_Max || Kind == kPayload_None)
    {
        Script::Report(Script::kReport_Failure,
                       "PayloadMan::IsPayloadTypeInRect : *** FAILURE ***\n\tinvalid payload type: %s\n",
                       pszType ? pszType : "");
        // The result is set to false before the error is returned, so it does not stay unset.
        s[Key("result")].SetBool(false);
        return E_FAIL;
    }
    bool bInside = false;
    const PayloadMan* pMan = GetInstance();
    // The scan ends at the first payload inside. The in-play test is needed because the pool also
    // holds payloads that are not dropped. An empty pool gives false with success.
    for (uint32_t i = 0; i < pMan->GetPoolSize(Kind) && !bInside; ++i)
    {
        BasePayload* pPayload = pMan->GetPoolPayload(Kind, i);
        bInside = pPayload->IsInPlay() && r.Contains(pPayload->GetAvatarPosition());
    }
    return s[Key("result")].SetBool(bInside);
}

namespace
{
// Goes with each row as the condition for its function, which uses the manager's instance without
// checking it.
bool HasPayloadMan()
{
    return PayloadMan::GetInstance() != nullptr;
}

// SetNativeHook is given the address of a row's hook, so the rows must stay in place while
// installed; the table is static for that.
struct Row
{
    const char* pszName;
    Script::NativeHook hook;
};
const Row c_aRows[] = {
    {"SpawnPayload", {&HasPayloadMan, &PayloadMan::ScriptDropHook}},
    {"SpawnRandomPayloads", {&HasPayloadMan, &PayloadMan::SpawnRandomPayloadsHook}},
    {"GetPayloadHealth", {&HasPayloadMan, &PayloadMan::ScriptGetPayloadHealthHook}},
    {"SetPayloadHealth", {&HasPayloadMan, &PayloadMan::ScriptSetPayloadHealthHook}},
    {"IsPayloadInRect", {&HasPayloadMan, &PayloadMan::ScriptIsPayloadInRectHook}},
    {"IsPayloadTypeInRect", {&HasPayloadMan, &PayloadMan::ScriptIsPayloadTypeInRectHook}},
};
} // namespace

void PayloadMan::InstallNatives(bool bInstall)
{
    // Removal passes null for the same names, so a row added to the table is installed and removed
    // with no other change.
    for (const Row& r : c_aRows)
        Script::SetNativeHook(r.pszName, bInstall ? &r.hook : nullptr);
}
