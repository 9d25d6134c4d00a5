#include "xplatform/Targ/Mswin/Steam/SystemSteam.h"

#include <cstring>

#include "script/ScriptDatum.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/SwitchImpl.h"
#include "xplatform/XPlatformResult.h"

namespace XPlatform
{
namespace
{
std::string TextField(const DataPageImpl& page, const char* pszField)
{
    const XtsVector<char> text = page.MustGetString(pszField);
    return text.Begin() ? std::string(text.Begin()) : std::string();
}
} // namespace

SystemSteam::SystemSteam()
    : m_ServersConnected(this, &SystemSteam::OnSteamServersConnected),
      m_ServerConnectFailure(this, &SystemSteam::OnSteamServerConnectFailure),
      m_ServersDisconnected(this, &SystemSteam::OnSteamServersDisconnected)
{
}

SystemSteam::~SystemSteam()
{
    if (m_pState)
        m_pState->Release();
}

void SystemSteam::Attach(Script::Datum* pState, SwitchImpl* pSwitch)
{
    if (pState)
        pState->AddRef();
    if (m_pState)
        m_pState->Release();
    m_pState = pState;
    m_pSwitch = pSwitch;
}

uint64_t SystemSteam::SignedInUser() const
{
    Steam::ISteamUser* pUser = Steam::SteamUser();
    return pUser ? pUser->GetSteamID().ConvertToUint64() : 0;
}

uint32_t SystemSteam::GetInvolved(uint64_t uGamerCode) const
{
    return uGamerCode != 0 && uGamerCode == SignedInUser() ? m_uInvolved.load() : 0;
}

std::string SystemSteam::ServiceNameOf(const Script::Datum* pConfig, const std::string& name)
{
    const Script::Datum* pDefs = pConfig ? pConfig->Find("AchievementsDefs") : nullptr;
    const Script::Datum* pEntry = pDefs && !name.empty() ? pDefs->GetChild(name.c_str()) : nullptr;
    return pEntry ? std::string(pEntry->GetValue().GetText(), pEntry->GetValueLength()) : std::string();
}

void SystemSteam::Post(Handle<DataPageImpl>& page)
{
    if (m_pSwitch && page)
        m_pSwitch->PostToMethods(page);
    page.Reset();
}

void SystemSteam::AnswerTicket(const DataPageImpl& request, Result uResult)
{
    Handle<DataPageImpl> answer = CreatePage("TargetAnswer");
    if (!QOR_CHECK(answer, "DataForm != 0"))
        return;
    answer->MustSetUint32("Gophid", request.MustGetUint32("Gophid"));
    answer->MustSetUint32("Result", uResult);
    Post(answer);
}

bool SystemSteam::Despatch(const Handle<DataPageImpl>& page)
{
    if (!page)
        return false;
    const DataPageImpl& p = *page;
    if (IsForm(p, kForm_PortalAwardAchievements))
        Despatch_PortalAwardAchievements(p);
    else if (IsForm(p, kForm_DialogAck))
        return Despatch_DialogAck(p);
    else if (IsForm(p, kForm_AchievementsReq))
        Despatch_AchievementsReq(p);
    else if (IsForm(p, kForm_OskOpenReq))
        Despatch_OskOpenReq(p);
    else if (IsForm(p, kForm_TargetUpdateInvolved))
        Despatch_TargetUpdateInvolved(p);
    else if (IsForm(p, kForm_ControllerConnection))
    {
        // Pads are the game's own on this system.
    }
    else if (IsForm(p, kForm_GamerDetailsReq))
        Despatch_GamerDetailsReq(p);
    else
    {
        // The rest of the keyboard's relay: each page becomes its
        // counterpart with the same "Result" or "Input".
        struct Relay
        {
            ServiceForm eFrom;
            const char* pszTo;
            const char* pszField;
        };
        static const Relay c_aRelays[] = {
            {kForm_OskDataDen, "VkInputDataDen", "Input"},   {kForm_VkInputOpenAck, "OskOpenAck", "Result"},
            {kForm_VkInputDataSyn, "OskDataSyn", "Input"},   {kForm_VkInputKillAck, "OskKillAck", "Result"},
            {kForm_OskKillReq, "VkInputKillReq", nullptr}};
        for (const Relay& relay : c_aRelays)
        {
            if (!IsForm(p, relay.eFrom))
                continue;
            Handle<DataPageImpl> out = CreatePage(relay.pszTo);
            if (QOR_CHECK(out, "DataForm != 0"))
            {
                if (relay.pszField && std::strcmp(relay.pszField, "Result") == 0)
                    out->MustSetUint32("Result", p.MustGetUint32("Result"));
                else if (relay.pszField)
                    out->MustSetString("Input", p.MustGetString("Input"));
                Post(out);
            }
            return true;
        }
        return false;
    }
    return true;
}

void SystemSteam::Despatch_PortalAwardAchievements(const DataPageImpl& page)
{
    // One award at a time: the requester sends the refused one again later.
    if (m_PendingAward)
    {
        AnswerTicket(page, kResult_Failure);
        return;
    }
    Handle<DataPageImpl> answer = CreatePage("TargetAnswer");
    if (!QOR_CHECK(answer, "DataForm != 0"))
        return;
    answer->MustSetUint32("Gophid", page.MustGetUint32("Gophid"));
    // Awards go to the signed-in user whatever the code says.
    page.MustGetUint64("GamerCode");
    Steam::ISteamUserStats* pStats = Steam::SteamUserStats();
    const HandleVector<ObjectImpl> items = page.MustGetVector("AchievementsData");
    HandleVector<ObjectImpl> named;
    for (uint32_t i = 0; i < items.GetTailSize(); ++i)
    {
        ObjectImpl* pObject = items[i].Get();
        if (!QOR_CHECK(pObject && pObject->IsKindOf(kClassId_DataPage), "Object->IsKindOf(kClassId_DataPage)"))
            continue;
        const std::string name = TextField(*static_cast<DataPageImpl*>(pObject), "AchievementName");
        const std::string serviceName = ServiceNameOf(GetConfig(), name);
        // Only what the service confirms is named, so the rest is sent
        // again; a name without a mapping can never be stored, so it is
        // reported and named rather than sent for ever.
        if (!QOR_CHECK(!serviceName.empty(), "the achievement is listed in AchievementsDefs"))
            named.PushBack(items[i]);
        else if (pStats && pStats->SetAchievement(serviceName.c_str()) && pStats->StoreStats())
            named.PushBack(items[i]);
    }
    answer->MustSetVector("Answer", named);
    m_PendingAward = answer;
    m_uAwardCountdown = kAwardTicks;
}

bool SystemSteam::Despatch_DialogAck(const DataPageImpl& page)
{
    const uint32_t uCode = page.MustGetUint32("DialogCode");
    const char* pszRequest = nullptr;
    if (uCode != kNoDialog && uCode == m_uConnectionLostDialog)
    {
        m_uConnectionLostDialog = kNoDialog;
        pszRequest = "MainMenuReq";
    }
    else if (uCode != kNoDialog && uCode == m_uConnectionLostInGameDialog)
    {
        m_uConnectionLostInGameDialog = kNoDialog;
        pszRequest = "InGameMenuReq";
    }
    if (!pszRequest)
        return false;
    Handle<DataPageImpl> request = CreatePage(pszRequest);
    if (QOR_CHECK(request, "DataForm != 0"))
        Post(request);
    return true;
}

void SystemSteam::Despatch_AchievementsReq(const DataPageImpl& page)
{
    if (Steam::ISteamFriends* pFriends = Steam::SteamFriends())
        pFriends->ActivateGameOverlay("Achievements");
    AnswerTicket(page, kResult_Success);
}

void SystemSteam::Despatch_OskOpenReq(const DataPageImpl& page)
{
    Handle<DataPageImpl> open = CreatePage("VkInputOpenReq");
    if (!QOR_CHECK(open, "DataForm != 0"))
        return;
    open->MustSetBool("GamerUsed", page.MustGetBool("GamerUsed"));
    open->MustSetUint64("GamerCode", page.MustGetUint64("GamerCode"));
    open->MustSetUint32("MaxLen", page.MustGetUint32("MaxLen"));
    for (const char* pszText : {"Title", "Default", "Instructions", "Description"})
        open->MustSetString(pszText, page.MustGetString(pszText));
    open->MustSetBool("ForceFocus", page.MustGetBool("ForceFocus"));
    Post(open);
}

void SystemSteam::Despatch_TargetUpdateInvolved(const DataPageImpl& page)
{
    const uint64_t uGamer = page.MustGetUint64("GamerCode");
    const uint32_t uMask = page.MustGetUint32("Involved");
    if (uGamer != 0 && uGamer == SignedInUser())
        m_uInvolved = uMask;
}

void SystemSteam::Despatch_GamerDetailsReq(const DataPageImpl& page)
{
    page.MustGetUint64("RequesterGamerCode");
    page.MustGetBool("ForLeaderBoard");
    if (Steam::ISteamFriends* pFriends = Steam::SteamFriends())
        pFriends->ActivateGameOverlayToUser("steamid", Steam::CSteamID(page.MustGetUint64("GamerCode")));
    AnswerTicket(page, kResult_Success);
}

void SystemSteam::Pump()
{
    // The connection watch: a loss while the player is in the online menus
    // raises its notice once; a new involvement arms it again.
    const uint32_t uMask = m_uInvolved.load();
    if ((uMask & kInvolved_OnlineMenus) && !m_bConnected && m_pSwitch)
    {
        const bool bInGame = (uMask & kInvolved_InGame) != 0;
        uint32_t& uCode = bInGame ? m_uConnectionLostInGameDialog : m_uConnectionLostDialog;
        if (uCode == kNoDialog)
        {
            m_uInvolved = uMask & ~kInvolved_OnlineMenus;
            Handle<DataPageImpl> dialog =
                m_pSwitch->CreateDialog(bInGame ? "GamerOnlineConnectionLostInGame" : "GamerOnlineConnectionLost");
            if (QOR_CHECK(dialog, "the connection-lost dialog is configured"))
            {
                dialog->GetUint32("DialogCode", uCode);
                Post(dialog);
            }
        }
    }
    if (m_uAwardCountdown != 0 && --m_uAwardCountdown == 0 && m_PendingAward)
    {
        m_PendingAward->MustSetUint32("Result", kResult_Success);
        Handle<DataPageImpl> answer = m_PendingAward;
        m_PendingAward.Reset();
        Post(answer);
    }
}

void SystemSteam::OnSteamServersConnected(Steam::SteamServersConnected_t*)
{
    m_bConnected = true;
}

void SystemSteam::OnSteamServerConnectFailure(Steam::SteamServerConnectFailure_t*)
{
    m_bConnected = false;
}

void SystemSteam::OnSteamServersDisconnected(Steam::SteamServersDisconnected_t*)
{
    m_bConnected = false;
}
} // namespace XPlatform
