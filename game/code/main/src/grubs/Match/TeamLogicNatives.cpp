// The team logic's script hooks: each reads "team_index" first and checks
// it against the match's teams, then its other arguments, then the
// equipment name.
#include <cstring>

#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "script/ScriptNatives.h"
#include "script/ScriptReport.h"
#include "script/ScriptStack.h"
#include "script/ScriptToken.h"
#include "script/ScriptValue.h"

namespace
{
using Script::Stack;

// Arguments are found on the stack by the hash of their name, so each literal passed here must
// match the declared argument's spelling.
uint32_t Key(const char* pszName) { return Script::Token::CalcHash(pszName); }

// Reads "team_index"; a team outside the match is reported with the hook's
// own text. S_OK or the failure to return.
HRESULT ReadTeam(Stack& s, const char* pszHook, int32_t* pTeam)
{
    uint32_t uTeam = 0;
    HRESULT hr = s[Key("team_index")].GetUint(&uTeam);
    if (XFAILED(hr))
        return hr;
    // Two limits apply: the teams in this match and the four team records the round can hold. The
    // index is unsigned, so upper bounds suffice. pTeam is written only once both pass.
    if (uTeam >= MatchSpec::GetNumTeams() || uTeam >= static_cast<uint32_t>(TeamLogic::kMaxTeamsPerRound))
    {
        Script::Report(Script::kReport_Failure, "TeamLogic::%s : *** FAILURE ***\n\t...invalid team index\n", pszHook);
        return E_FAIL;
    }
    *pTeam = static_cast<int32_t>(uTeam);
    return S_OK;
}

// Reads "team_index", "equipment" and, when named, one unsigned argument;
// then looks the equipment up.
HRESULT ReadTeamItem(Stack& s, const char* pszHook, const char* pszValue, int32_t* pTeam, int32_t* pEquip, uint32_t* pValue)
{
    // The team comes first, so a bad index returns before the equipment or value is read.
    HRESULT hr = ReadTeam(s, pszHook, pTeam);
    if (XFAILED(hr))
        return hr;
    const char* pszEquip = nullptr;
    hr = s[Key("equipment")].GetText(&pszEquip);
    if (XFAILED(hr))
        return hr;
    // Hooks without a further argument pass null for both pszValue and pValue; pValue is then
    // never dereferenced.
    if (pszValue)
    {
        hr = s[Key(pszValue)].GetUint(pValue);
        if (XFAILED(hr))
            return hr;
    }
    *pEquip = EquipEnum::GetEquipFromName(pszEquip);
    // pEquip is already written when an unknown name is refused, so callers must test the result
    // before using it.
    if (*pEquip >= kEquip_Max)
    {
        Script::Report(Script::kReport_Failure, "%s : *** FAILURE ***\n\t...the identifier '%s' is not a valid equipment name\n",
                       pszHook, pszEquip);
        return E_FAIL;
    }
    return S_OK;
}

// Paired with each hook in the table. The hook bodies call through GetInstance() without a null
// test, so they may run only while an instance exists.
bool HasTeamLogic() { return TeamLogic::GetInstance() != nullptr; }

struct Row
{
    const char* pszName;
    Script::NativeHook hook;
};
// InstallNatives hands out addresses inside this table, so it needs static storage. A new hook
// needs a row here to be installed.
const Row c_aRows[] = {
    {"SetDelay", {&HasTeamLogic, &TeamLogic::ScriptSetDelayHook}},
    {"GetDelay", {&HasTeamLogic, &TeamLogic::ScriptGetDelayHook}},
    {"SurrenderTeam", {&HasTeamLogic, &TeamLogic::ScriptSurrenderTeamHook}},
    {"GetAmmo", {&HasTeamLogic, &TeamLogic::ScriptGetAmmoHook}},
    {"SubtractAmmo", {&HasTeamLogic, &TeamLogic::ScriptSubtractAmmoHook}},
    {"AddAmmo", {&HasTeamLogic, &TeamLogic::ScriptAddAmmoHook}},
    {"SetAmmo", {&HasTeamLogic, &TeamLogic::ScriptSetAmmoHook}},
    {"SetCoins", {&HasTeamLogic, &TeamLogic::ScriptSetCoinsHook}},
};
} // namespace

// The delay is clamped while still 32 bits wide: 256 becomes 255, never usable, whereas a bare
// cast would give 0, no wait at all.
HRESULT TeamLogic::ScriptSetDelayHook(Stack& s)
{
    int32_t nTeam = 0, nEquip = 0;
    uint32_t uDelay = 0;
    HRESULT hr = ReadTeamItem(s, "ScriptSetDelayHook", "delay", &nTeam, &nEquip, &uDelay);
    if (XFAILED(hr))
        return hr;
    // Delays beyond a byte mean "never".
    GetInstance()->SetDelay(nTeam, nEquip, static_cast<uint8_t>(uDelay > kNeverDelay ? kNeverDelay : uDelay));
    return S_OK;
}

// The answer goes back under "delay". Returning SetUint's result passes a failed write on to the
// caller.
HRESULT TeamLogic::ScriptGetDelayHook(Stack& s)
{
    int32_t nTeam = 0, nEquip = 0;
    HRESULT hr = ReadTeamItem(s, "ScriptGetDelayHook", nullptr, &nTeam, &nEquip, nullptr);
    if (XFAILED(hr))
        return hr;
    return s[Key("delay")].SetUint(GetInstance()->GetDelay(nTeam, nEquip));
}

HRESULT TeamLogic::ScriptSurrenderTeamHook(Stack& s)
{
    int32_t nTeam = 0;
    HRESULT hr = ReadTeam(s, "ScriptSurrenderTeamHook", &nTeam);
    if (XFAILED(hr))
        return hr;
    GetInstance()->Surrender(nTeam);
    return S_OK;
}

// An unlimited stock comes back as plain 255, which scripts must not take for a count.
HRESULT TeamLogic::ScriptGetAmmoHook(Stack& s)
{
    int32_t nTeam = 0, nEquip = 0;
    HRESULT hr = ReadTeamItem(s, "ScriptGetAmmoHook", nullptr, &nTeam, &nEquip, nullptr);
    if (XFAILED(hr))
        return hr;
    return s[Key("ammo")].SetUint(GetInstance()->GetAmmo(nTeam, nEquip));
}

// The amount arrives as "delta_ammo" and the remaining stock leaves as "ammo", read again after
// the change.
HRESULT TeamLogic::ScriptSubtractAmmoHook(Stack& s)
{
    int32_t nTeam = 0, nEquip = 0;
    uint32_t uDelta = 0;
    HRESULT hr = ReadTeamItem(s, "ScriptSubtractAmmoHook", "delta_ammo", &nTeam, &nEquip, &uDelta);
    if (XFAILED(hr))
        return hr;
    GetInstance()->SubtractAmmo(nTeam, nEquip, uDelta);
    return s[Key("ammo")].SetUint(GetInstance()->GetAmmo(nTeam, nEquip));
}

// Reading the stock back matters because the sum is capped: 7 plus 5 returns 9, not 12.
HRESULT TeamLogic::ScriptAddAmmoHook(Stack& s)
{
    int32_t nTeam = 0, nEquip = 0;
    uint32_t uDelta = 0;
    HRESULT hr = ReadTeamItem(s, "ScriptAddAmmoHook", "delta_ammo", &nTeam, &nEquip, &uDelta);
    if (XFAILED(hr))
        return hr;
    GetInstance()->AddAmmo(nTeam, nEquip, uDelta);
    return s[Key("ammo")].SetUint(GetInstance()->GetAmmo(nTeam, nEquip));
}

// The full value is passed on, with no clamp as for delays. The low byte rule then applies: 300
// becomes 44, capped to 9, and 256 becomes 0.
HRESULT TeamLogic::ScriptSetAmmoHook(Stack& s)
{
    int32_t nTeam = 0, nEquip = 0;
    uint32_t uAmmo = 0;
    HRESULT hr = ReadTeamItem(s, "ScriptSetAmmoHook", "ammo", &nTeam, &nEquip, &uAmmo);
    if (XFAILED(hr))
        return hr;
    GetInstance()->SetAmmoFromScript(nTeam, nEquip, uAmmo);
    return S_OK;
}

HRESULT TeamLogic::ScriptSetCoinsHook(Stack& s)
{
    int32_t nTeam = 0;
    HRESULT hr = ReadTeam(s, "ScriptSetCoinsHook", &nTeam);
    if (XFAILED(hr))
        return hr;
    uint32_t uCoins = 0;
    hr = s[Key("coins")].GetUint(&uCoins);
    if (XFAILED(hr))
        return hr;
    // The cast keeps the bit pattern, so 0xFFFFFFFF arrives as -1 coins.
    GetInstance()->SetCoins(nTeam, static_cast<int32_t>(uCoins));
    return S_OK;
}

void TeamLogic::InstallNatives(bool bInstall)
{
    // Iterating by reference makes &r.hook point into the static table; a copy would die after
    // each pass. Removal passes null for the same names.
    for (const Row& r : c_aRows)
        Script::SetNativeHook(r.pszName, bInstall ? &r.hook : nullptr);
}
