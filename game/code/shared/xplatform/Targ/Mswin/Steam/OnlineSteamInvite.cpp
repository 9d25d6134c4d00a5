// The online service's invites: the game's standing invite check and its
// answer, the lobby named on the command line, join requests, the game's
// own invitations of its friends, and an invitation received, which the
// player accepts or declines in the platform's dialog.
#include <algorithm>
#include <string>

#include "script/ScriptDatum.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/SwitchImpl.h"
#include "xplatform/Targ/Mswin/Steam/OnlineSteam.h"
#include "xplatform/Targ/Mswin/Steam/SteamClient.h"
#include "xplatform/XPlatformResult.h"

namespace XPlatform
{
namespace
{
constexpr const char* kAcceptButton = "Gui.Common.Accept";
// Invite dialogs kept waiting for their answer; older ones are forgotten.
constexpr size_t kMaxInviteDialogs = 8;
} // namespace

void OnlineSteam::Despatch_InviteCheck(const DataPageImpl& page)
{
    uint64_t uLobby = 0;
    Check(page.GetUint32("Gophid", m_InviteGophid));
    Check(page.GetUint64("LobbyID", uLobby));
    if (uLobby != 0)
    {
        m_InviteLobby = uLobby;
        m_InviteFromCheck = true;
    }
}

void OnlineSteam::OnGameLobbyJoinRequested(Steam::GameLobbyJoinRequested_t* pCallback)
{
    CheckThread();
    // Before the game has asked for invites a join request is lost.
    if (m_InviteGophid == 0)
        return;
    m_InviteLobby = pCallback->m_Lobby.ConvertToUint64();
    m_InviteDue = true;
}

void OnlineSteam::Despatch_PortalSetOnlinePresence(const DataPageImpl& page)
{
    XtsVector<char> mode;
    Check(page.GetString("PresenceMode", mode));
    const char* pszMode = mode.Begin() ? mode.Begin() : "";
    const Script::Datum* pInfo = GetConfig() ? GetConfig()->Find("PresenceInfo") : nullptr;
    if (!pInfo)
        return;
    // A mode the block does not name, or one without contexts, changes
    // nothing (and is no fault).
    for (int32_t i = 0; i < pInfo->GetCount(); ++i)
    {
        const Script::Datum* pMode = pInfo->GetChild(i);
        if (!pMode || !(pMode->GetName() == pszMode))
            continue;
        for (int32_t c = 0; c < pMode->GetCount(); ++c)
            if (pMode->GetChild(c) && pMode->GetChild(c)->GetName() == "Contexts")
                m_AcceptJoinRequests = true;
        return;
    }
}

void OnlineSteam::AnswerInvite()
{
    if (m_InviteDue && m_AcceptJoinRequests)
    {
        m_InviteDue = false;
        const uint64_t uSelf = m_RivalID.ConvertToUint64();
        HandleVector<ObjectImpl> answers;
        Handle<DataPageImpl> invite = CreatePage("InviteData");
        Handle<DataPageImpl> match = CreatePage("FinderInsertMatch");
        if (QOR_CHECK(invite && match, "DataForm != 0"))
        {
            invite->MustSetUint64("GamerCode", uSelf);
            match->MustSetUint64("ConfabCode", m_InviteLobby);
            match->MustSetUint64("InvitedGamerCode", uSelf);
            match->MustSetPage("TargetMatchData", CreatePage("TargetMatchData"));
            answers.PushBack(Handle<ObjectImpl>(std::move(invite)));
            answers.PushBack(Handle<ObjectImpl>(std::move(match)));
            Handle<DataPageImpl> answer = CreatePage("TargetAnswer");
            if (QOR_CHECK(answer, "DataForm != 0"))
            {
                answer->MustSetUint32("Gophid", m_InviteGophid);
                answer->MustSetUint32("Result", kResult_Success);
                answer->MustSetVector("Answer", answers);
                Post(answer);
            }
        }
    }
    if (m_InviteFromCheck)
    {
        m_InviteFromCheck = false;
        m_InviteDue = true;
    }
}

void OnlineSteam::Despatch_InvitesReq(const DataPageImpl& page)
{
    // The target gamer and the message texts are read and not used: every
    // friend is invited (there is no overlay to pick one in).
    if (Steam::ISteamFriends* pFriends = Steam::SteamFriends())
        pFriends->ActivateGameOverlay("LobbyInvite");
    AnswerTicket(page, kResult_Success);
}

void OnlineSteam::TakeInviteNotices()
{
    Steam::Client* pClient = Steam::GetClient();
    if (!pClient || !m_pSwitch)
        return;
    for (const Steam::InboxEntry& entry : pClient->TakeInbox("invite"))
    {
        uint64_t uLobby = 0;
        if (!Steam::Client::ParseId(entry.Field("lobby"), &uLobby) ||
            Steam::CSteamID(uLobby).GetKind() != Steam::CSteamID::kLobby)
            continue;
        Handle<DataPageImpl> dialog = m_pSwitch->CreateDialog("InviteReceived");
        if (!dialog)
            continue;
        // The inviter's name in the dialog's texts.
        const std::string name(entry.Field("name"));
        Handle<DataPageImpl> replace = CreatePage("SearchReplace");
        if (replace)
        {
            replace->MustSetText("Search", "%s");
            replace->MustSetText("Replace", Steam::Client::IsPersonaName(name) ? name.c_str() : "?");
            HandleVector<ObjectImpl> list;
            list.PushBack(Handle<ObjectImpl>(std::move(replace)));
            dialog->MustSetVector("Replacements", list);
        }
        if (m_InviteDialogs.size() == kMaxInviteDialogs)
            m_InviteDialogs.erase(m_InviteDialogs.begin());
        m_InviteDialogs.emplace_back(dialog->MustGetUint32("DialogCode"), uLobby);
        Post(dialog);
    }
}

bool OnlineSteam::Despatch_InviteDialogAck(const DataPageImpl& page)
{
    uint32_t uCode = 0;
    if (page.GetUint32("DialogCode", uCode) != kResult_Success)
        return false;
    const auto it = std::find_if(m_InviteDialogs.begin(), m_InviteDialogs.end(),
                                 [uCode](const auto& entry) { return entry.first == uCode; });
    if (it == m_InviteDialogs.end())
        return false;
    const uint64_t uLobby = it->second;
    m_InviteDialogs.erase(it);
    XtsVector<char> button;
    page.GetString("ButtonIdent", button);
    if (button.Begin() && std::string(button.Begin()) == kAcceptButton)
    {
        // Accepted: the join request of an accepted invitation.
        Steam::GameLobbyJoinRequested_t request;
        request.m_Lobby = Steam::CSteamID(uLobby);
        Steam::PostCallback(request);
    }
    return true;
}
} // namespace XPlatform
