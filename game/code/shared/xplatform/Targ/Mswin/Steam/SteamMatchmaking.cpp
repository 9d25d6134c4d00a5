// The matchmaking, networking and voice interfaces of the flat interface,
// over the lobby, peer and voice parts of our client.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/online/XServiceLog.h"
#include "xplatform/Targ/Mswin/Steam/SteamApi.h"
#include "xplatform/Targ/Mswin/Steam/SteamClient.h"
#include "xplatform/Targ/Mswin/Steam/SteamLobbies.h"
#include "xplatform/Targ/Mswin/Steam/SteamPeers.h"
#include "xplatform/Targ/Mswin/Steam/SteamVoice.h"

namespace Steam
{
namespace
{
LobbyClient* Lobbies()
{
    return GetClient() ? &GetClient()->GetLobbies() : nullptr;
}

void CopyText(const std::string& text, char* pszOut, int32_t nSize)
{
    if (!pszOut || nSize <= 0)
        return;
    const size_t uCopy = std::min(text.size(), static_cast<size_t>(nSize - 1));
    std::memcpy(pszOut, text.data(), uCopy);
    pszOut[uCopy] = '\0';
}
} // namespace

// ---------------------------------------------------------------- voice

void ISteamUser::StartVoiceRecording()
{
    if (GetClient())
        GetClient()->GetVoice().Start();
}

void ISteamUser::StopVoiceRecording()
{
    if (GetClient())
        GetClient()->GetVoice().Stop();
}

int32_t ISteamUser::GetVoice(bool bWantCompressed, void* pDest, uint32_t uDestSize, uint32_t* puWritten)
{
    if (puWritten)
        *puWritten = 0;
    if (!GetClient() || !bWantCompressed)
        return k_EVoiceResultNotRecording;
    return GetClient()->GetVoice().GetVoice(pDest, uDestSize, puWritten);
}

int32_t ISteamUser::DecompressVoice(const void* pCompressed, uint32_t uCompressed, void* pDest, uint32_t uDestSize,
                                    uint32_t* puWritten, uint32_t uSampleRate)
{
    if (puWritten)
        *puWritten = 0;
    if (!GetClient())
        return k_EVoiceResultNotRecording;
    return GetClient()->GetVoice().Decompress(pCompressed, uCompressed, pDest, uDestSize, puWritten, uSampleRate);
}

// There is no overlay to show who speaks.
void ISteamFriends::SetInGameVoiceSpeaking(CSteamID, bool) {}

void ISteamFriends::ActivateGameOverlay(const char* pszDialog)
{
    // The invitation dialog has no overlay to open here: every friend is
    // invited to the current lobby straight away.
    if (pszDialog && std::strcmp(pszDialog, "LobbyInvite") == 0 && Lobbies())
    {
        if (!Lobbies()->Invite(GetClient()->GetPersona()))
            XServiceLog("no lobby to invite friends to");
        return;
    }
    XServiceLog(std::string("no overlay here for \"") + (pszDialog ? pszDialog : "") + "\"");
}

void ISteamFriends::ActivateGameOverlayToUser(const char* pszDialog, CSteamID)
{
    XServiceLog(std::string("no overlay here for \"") + (pszDialog ? pszDialog : "") + "\" of a user");
}

// ---------------------------------------------------------------- matchmaking

SteamAPICall_t ISteamMatchmaking::RequestLobbyList()
{
    return Lobbies() ? Lobbies()->RequestList() : k_uAPICallInvalid;
}

void ISteamMatchmaking::AddRequestLobbyListNumericalFilter(const char* pszKey, int32_t nValue, int32_t iComparison)
{
    if (Lobbies())
        Lobbies()->AddFilter(pszKey, nValue, iComparison);
}

// Every lobby of the service is near enough.
void ISteamMatchmaking::AddRequestLobbyListDistanceFilter(int32_t) {}

CSteamID ISteamMatchmaking::GetLobbyByIndex(int32_t iLobby)
{
    return Lobbies() ? Lobbies()->GetListed(iLobby) : CSteamID();
}

SteamAPICall_t ISteamMatchmaking::CreateLobby(int32_t iLobbyType, int32_t nMaxMembers)
{
    return Lobbies() ? Lobbies()->Create(iLobbyType, nMaxMembers) : k_uAPICallInvalid;
}

SteamAPICall_t ISteamMatchmaking::JoinLobby(CSteamID lobby)
{
    return Lobbies() ? Lobbies()->Join(lobby) : k_uAPICallInvalid;
}

void ISteamMatchmaking::LeaveLobby(CSteamID lobby)
{
    if (Lobbies())
        Lobbies()->Leave(lobby);
}

const char* ISteamMatchmaking::GetLobbyData(CSteamID lobby, const char* pszKey)
{
    return Lobbies() ? Lobbies()->GetData(lobby, pszKey) : "";
}

bool ISteamMatchmaking::SetLobbyData(CSteamID lobby, const char* pszKey, const char* pszValue)
{
    return Lobbies() && Lobbies()->SetData(lobby, pszKey, pszValue);
}

bool ISteamMatchmaking::DeleteLobbyData(CSteamID lobby, const char* pszKey)
{
    return Lobbies() && Lobbies()->DeleteData(lobby, pszKey);
}

int32_t ISteamMatchmaking::GetLobbyDataCount(CSteamID lobby)
{
    return Lobbies() ? Lobbies()->GetDataCount(lobby) : 0;
}

bool ISteamMatchmaking::GetLobbyDataByIndex(CSteamID lobby, int32_t iIndex, char* pszKey, int32_t nKeySize,
                                            char* pszValue, int32_t nValueSize)
{
    const std::pair<std::string, std::string>* pEntry = Lobbies() ? Lobbies()->GetDataAt(lobby, iIndex) : nullptr;
    CopyText(pEntry ? pEntry->first : std::string(), pszKey, nKeySize);
    CopyText(pEntry ? pEntry->second : std::string(), pszValue, nValueSize);
    return pEntry != nullptr;
}

bool ISteamMatchmaking::SetLobbyJoinable(CSteamID lobby, bool bJoinable)
{
    return Lobbies() && Lobbies()->SetJoinable(lobby, bJoinable);
}

CSteamID ISteamMatchmaking::GetLobbyOwner(CSteamID lobby)
{
    return Lobbies() ? Lobbies()->GetOwner(lobby) : CSteamID();
}

// ---------------------------------------------------------------- networking

bool ISteamNetworking::SendP2PPacket(CSteamID remote, const void* pData, uint32_t uSize, int32_t, int32_t iChannel)
{
    // One channel: the transport's packets and voice share it.
    return GetClient() && iChannel == 0 && GetClient()->GetPeers().Send(remote, pData, uSize);
}

bool ISteamNetworking::ReadP2PPacket(void* pDest, uint32_t uDestSize, uint32_t* puSize, CSteamID* pRemote,
                                     int32_t iChannel)
{
    if (puSize)
        *puSize = 0;
    return GetClient() && iChannel == 0 && GetClient()->GetPeers().Read(pDest, uDestSize, puSize, pRemote);
}

bool ISteamNetworking::AcceptP2PSessionWithUser(CSteamID remote)
{
    return GetClient() && GetClient()->GetPeers().Accept(remote);
}
} // namespace Steam
