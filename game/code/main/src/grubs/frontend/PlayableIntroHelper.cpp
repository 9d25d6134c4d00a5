#include "grubs/frontend/PlayableIntroHelper.h"

#include <vector>

#include "grubs/Input/UserMan.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/MatchSpecRecords.h"
#include "grubs/Match/ScoreKeeper.h"
#include "grubs/Online/PresenceHelper.h"
#include "grubs/Platform/Platform.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/SaveGameMan.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "grubs/PlayerData/UserMatchParameters.h"
#include "grubs/PlayerData/UserStableData.h"
#include "grubs/PlayerData/UserTeamData.h"
#include "grubs/frontend/FeStorageRoot.h"
#include "xbase/IXStream.h"
#include "xbase/StandardWrappers.h"
#include "xbase/StreamReader.h"
#include "xbase/Win32Storage.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"
#include "xplatform/Impl/GamerImpl.h"

namespace PlayableIntroHelper
{
namespace
{
std::vector<uint32_t> g_IntroPeeps;
// The player whose stable the intro holds locked until Finish.
uint32_t g_uLockedPeep = UserMan::kInvalidPeep;

void Log(const char* pszText)
{
    QorPrintf("PlayableIntro: %s\n", pszText);
}

bool IsActivePeep(uint32_t uPeep)
{
    return uPeep < UserMan::kMaxPeeps && (UserMan::GetPeepFlags(uPeep) & UserMan::kPeep_Active) != 0;
}

// The intro's match spec read from its file. A missing intro is not a
// damaged installation (the player goes on without it), so the open is
// quiet; a file that is there and does not read is reported.
bool ReadSpec(IXStorage* pStorage)
{
    IXStream* pStream = nullptr;
    if (XFAILED(pStorage->OpenStream(kSpecFile, kStreamOpenRead | kStreamOpenQuiet, &pStream)))
    {
        QorPrintf("PlayableIntro: cannot open \"%s\"\n", kSpecFile);
        return false;
    }
    StreamReader reader;
    HRESULT hr = reader.Attach(pStream);
    pStream->Release();
    if (XSUCCEEDED(hr))
        hr = MatchSpec::ReadBinary(reader);
    if (!QOR_CHECK(XSUCCEEDED(hr), "XSUCCEEDED(Result)"))
    {
        QorPrintf("PlayableIntro: \"%s\" does not read\n", kSpecFile);
        return false;
    }
    return true;
}
} // namespace

bool Start(uint32_t uPeep)
{
    IXStorage* pStorage = QorGetDefaultStorage();
    const XPlatform::Handle<XPlatform::GamerImpl> gamer = IsActivePeep(uPeep) ? UserMan::GetGamer(uPeep)
                                                                             : XPlatform::Handle<XPlatform::GamerImpl>();
    if (!gamer)
    {
        Log("the player has no gamer");
        return false;
    }
    if (!pStorage)
    {
        Log("there is no storage");
        return false;
    }
    // Everything the start changes outside the match spec is put back when
    // a later step fails: the two roots, the team list and the stable's lock.
    FeStorageRoot level(pStorage, "level");
    FeStorageRoot scripts(pStorage, "mission_scripts");
    const UserDataToken token(uPeep, UserDataToken::kNone);
    bool bLocked = false;
    const auto fail = [&](const char* pszWhy) {
        if (bLocked)
            UserDataCache::UnlockUser(token);
        UserMatchParameters::ClearTeams();
        level.RollBack();
        scripts.RollBack();
        Log(pszWhy);
        return false;
    };
    if (!level.Set(kLevelFolder) || !scripts.Set(kScriptsFolder))
        return fail("the intro's folders cannot be mounted");
    if (!ReadSpec(pStorage))
        return fail("the intro does not start");

    // The player's team from his stable: its looks and grub names go into
    // the intro's first team.
    UserDataCache::LockUser(token);
    bLocked = true;
    const UserStableData* pStable = UserDataCache::FindByToken(token);
    if (!pStable)
        return fail("the player has no stable");
    const XPlatform::Gamer publicGamer(gamer.Get());
    UserMatchParameters::ClearTeams();
    UserTeamData team;
    pStable->SetTeamFromStable(team);
    team.SetName(publicGamer.GetName());
    UserMatchParameters::AddGamerTeam(publicGamer, team);
    UserMatchParameters::WriteSinglePlayerGrubNames(uPeep);

    const MatchSpec::eState state = MatchSpec::GetState();
    QOR_CHECK(state == MatchSpec::kState_Match_Open || state == MatchSpec::kState_Match_Sync,
              "(g_State == kState_Match_Open) || (g_State == kState_Match_Sync)");
    MatchSpec::SetState(MatchSpec::kState_Match_Open);
    MatchSpec::LockMatch();
    g_uLockedPeep = uPeep;

    // The player plays the first team; every other team gets a player slot
    // of its own while one is free.
    UserMan::SetPeepSlot(uPeep, 0);
    const uint32_t uTeams = g_Ms.m_Match.Teams.GetCount();
    for (uint32_t t = 1; t < uTeams; ++t)
    {
        const uint32_t uGuest = UserMan::AddPeep();
        if (uGuest == UserMan::kInvalidPeep)
            continue;
        UserMan::SetPeepSlot(uGuest, static_cast<int32_t>(t));
        g_IntroPeeps.push_back(uGuest);
    }
    ScoreKeeper::SetMatchKind(kScoreKind);
    gamer->InsertInvolved(3);
    PresenceHelper::SetMode(kPresenceMode);
    PresenceHelper::Publish(publicGamer);
    QorPrintf("PlayableIntro: the intro starts with %u team(s)\n", static_cast<unsigned>(uTeams));
    return true;
}

void Finish(uint32_t uPeep)
{
    while (!g_IntroPeeps.empty())
    {
        UserMan::RemovePeep(g_IntroPeeps.back());
        g_IntroPeeps.pop_back();
    }
    if (g_uLockedPeep != UserMan::kInvalidPeep)
        UserDataCache::UnlockUser(UserDataToken(g_uLockedPeep, UserDataToken::kNone));
    g_uLockedPeep = UserMan::kInvalidPeep;
    if (!IsActivePeep(uPeep))
        return;
    const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamer(uPeep);
    if (!gamer)
        return;
    const XPlatform::Gamer publicGamer(gamer.Get());
    SaveGameHelper::SetIntroCompleted(publicGamer.GetCode());
    PresenceHelper::SetMode(1);
    Platform::SetNamedValue("FrontEndArea", "FrontEndGeneral");
    PresenceHelper::Publish(publicGamer);
    if (SaveGameMan* pSaves = SaveGameMan::GetInstance())
        pSaves->TriggerSaveGame();
    Log("completed");
}

uint32_t GetGuestCount()
{
    return static_cast<uint32_t>(g_IntroPeeps.size());
}

uint32_t GetGuest(uint32_t uIndex)
{
    return uIndex < g_IntroPeeps.size() ? g_IntroPeeps[uIndex] : UserMan::kInvalidPeep;
}
} // namespace PlayableIntroHelper
