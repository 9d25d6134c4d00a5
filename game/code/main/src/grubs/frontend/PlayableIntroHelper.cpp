#include "grubs/frontend/PlayableIntroHelper.h"

#include <vector>

#include "grubs/Input/UserMan.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/MatchSpecRecords.h"
#include "grubs/Online/PresenceHelper.h"
#include "grubs/Platform/Platform.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/SaveGameMan.h"
#include "xbase/IXStream.h"
#include "xbase/StreamReader.h"
#include "xbase/Win32Storage.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"
#include "xplatform/Impl/GamerImpl.h"

namespace PlayableIntroHelper
{
namespace
{
std::vector<uint32_t> g_IntroPeeps;

bool Mount(IXStorage* pStorage, const char* pszRoot, const char* pszFolder)
{
    XString strPath;
    return XSUCCEEDED(pStorage->ResolvePath(pszFolder, &strPath, nullptr)) &&
           XSUCCEEDED(pStorage->AddRoot(pszRoot, strPath, nullptr));
}
} // namespace

bool Start(uint32_t uPeep)
{
    IXStorage* pStorage = QorGetDefaultStorage();
    if (!pStorage || !Mount(pStorage, "level", kLevelFolder) || !Mount(pStorage, "mission_scripts", kScriptsFolder))
    {
        QorPrintf("PlayableIntro: the intro's folders cannot be mounted\n");
        return false;
    }
    const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamer(uPeep);
    if (!gamer)
    {
        QorPrintf("PlayableIntro: the player has no gamer\n");
        return false;
    }
    StreamReader reader;
    // A missing intro is not a damaged installation: the player goes on to
    // the main menu without it.
    IXStream* pStream = nullptr;
    HRESULT hrOpen = pStorage->OpenStream(kSpecFile, kStreamOpenRead | kStreamOpenQuiet, &pStream);
    if (XSUCCEEDED(hrOpen))
    {
        hrOpen = reader.Attach(pStream);
        pStream->Release();
    }
    if (XFAILED(hrOpen))
    {
        QorPrintf("PlayableIntro: cannot open \"%s\"\n", kSpecFile);
        return false;
    }
    if (XFAILED(MatchSpec::ReadBinary(reader)))
    {
        QorPrintf("PlayableIntro: \"%s\" does not read\n", kSpecFile);
        return false;
    }
    const MatchSpec::eState state = MatchSpec::GetState();
    QOR_CHECK(state == MatchSpec::kState_Match_Open || state == MatchSpec::kState_Match_Sync,
              "MatchSpec state open or sync");
    MatchSpec::LockMatch();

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
    gamer->InsertInvolved(3);
    PresenceHelper::SetMode(10);
    PresenceHelper::Publish(XPlatform::Gamer(gamer.Get()));
    return true;
}

void Finish(uint32_t uPeep)
{
    while (!g_IntroPeeps.empty())
    {
        UserMan::RemovePeep(g_IntroPeeps.back());
        g_IntroPeeps.pop_back();
    }
    if (uPeep >= UserMan::kMaxPeeps || !(UserMan::GetPeepFlags(uPeep) & UserMan::kPeep_Active))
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
