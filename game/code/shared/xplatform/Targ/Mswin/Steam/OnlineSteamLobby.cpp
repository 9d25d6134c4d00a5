// The online service's lobbies: creating one for an announced match,
// entering one (created, found or invited to), the session over it, the
// owner watch with the slot recount of a takeover, leaving, and the lobby
// data the host publishes with its slot accounting.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "xbase/XDebug.h"
#include "xplatform/Impl/DataFormImpl.h"
#include "xplatform/Impl/SwitchImpl.h"
#include "xplatform/Targ/ConfabTarg.h"
#include "xplatform/Targ/Mswin/Steam/OnlineSteam.h"
#include "xplatform/Targ/Mswin/Steam/SocketSteam.h"
#include "xplatform/Targ/Mswin/Steam/SteamLobbyBlob.h"
#include "xplatform/XPlatformResult.h"

namespace XPlatform
{
namespace
{
// Lobby types.
constexpr uint32_t kLobby_Private = 0;
// The four lobby type values go straight to CreateLobby as its type argument, so they have to keep
// Steam's own numbering.
constexpr uint32_t kLobby_FriendsOnly = 1;
constexpr uint32_t kLobby_Public = 2;
constexpr uint32_t kLobby_Invisible = 3;

// Reads a text field into a plain string. A failed read is reported and the method still returns,
// and a vector without storage gives an empty string, so callers such as StartAnnounce compare the
// result without a null test.
std::string TextOfPage(const DataPageImpl& page, const char* pszField)
{
    XtsVector<char> text;
    QOR_CHECK(page.GetString(pszField, text) == kResult_Success, "Res == kResult_Success");
    return text.Begin() ? std::string(text.Begin()) : std::string();
}

// Fixed-width form for lobby keys and values: 255 becomes "0x000000FF". The ten characters and
// their terminator fit the 16-byte buffer for any 32-bit value.
std::string Hex8(uint32_t uValue)
{
    char aText[16];
    std::snprintf(aText, sizeof(aText), "0x%.8X", uValue);
    return aText;
}
} // namespace

// Reports a failed page read but does not stop the caller, which is why callers give their output
// variables a starting value before the read.
void OnlineSteam::Check(Result uResult)
{
    QOR_CHECK(uResult == kResult_Success, "Res == kResult_Success");
}

// Takes an optional sign and then digits up to the first other character: "-12abc" gives -12,
// while "abc" and null give 0.
int32_t OnlineSteam::ReadCount(const char* pszValue)
{
    // Lobby data is outside text: read as far as it is a number, and held
    // within 32 bits rather than overflowing.
    if (!pszValue)
        return 0;
    const char* p = pszValue;
    const bool bNegative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    int64_t nValue = 0;
    // The running value is held at 2^32 on each digit, so the next multiplication by ten stays far
    // inside 64 bits however long the text is. The limit lies above both 32-bit bounds, so the
    // clamp below still sees that the number was too large: "5000000000" is held at 4294967296 and
    // ends as 2147483647.
    for (; *p >= '0' && *p <= '9'; ++p)
        nValue = std::min<int64_t>(nValue * 10 + (*p - '0'), int64_t(1) << 32);
    nValue = bNegative ? -nValue : nValue;
    return static_cast<int32_t>(std::clamp<int64_t>(nValue, INT32_MIN, INT32_MAX));
}

// Builds the lobby data key under which the host notes which kind of slot a rival has reserved or
// taken. The 64-bit id is printed as two zero-padded halves, so 0x0110000100000001 gives
// "0x0110000100000001_SlotType", 27 characters in a 40-byte buffer. Reservation, insertion and
// removal all build the key here and so find each other's entry.
std::string OnlineSteam::SlotTypeKey(uint64_t uRival)
{
    char aKey[40];
    std::snprintf(aKey, sizeof(aKey), "0x%.8X%.8X_SlotType", static_cast<uint32_t>(uRival >> 32),
                  static_cast<uint32_t>(uRival));
    return aKey;
}

// Packs the first four bytes of the configuration digest into a number, lowest byte first: 01 02
// 03 04 gives 0x04030201. Without a switch the result is 0, and a shorter digest leaves the upper
// bytes 0. The value is published as "_Version".
uint32_t OnlineSteam::GetProtocolVersion() const
{
    const std::vector<uint8_t> digest = m_pSwitch ? m_pSwitch->GetConfigDigest() : std::vector<uint8_t>();
    uint32_t uVersion = 0;
    for (size_t i = 0; i < 4 && i < digest.size(); ++i)
        uVersion |= uint32_t(digest[i]) << (8 * i);
    return uVersion;
}

// ---------------------------------------------------------------- lobby data

std::string OnlineSteam::GetLobbyDataAsString(const char* pszKey) const
{
    // The values this machine set itself come first, so a read straight after a write sees the new
    // value without depending on the service's copy. The slot accounting relies on this, because
    // it reads, changes and reads again within one call.
    for (const auto& [key, value] : m_LobbyData)
        if (key == pszKey)
            return value;
    Steam::ISteamMatchmaking* pMatchmaking = Steam::SteamMatchmaking();
    // Steam answers a key that is not set with an empty string, and a missing interface gives the
    // same, so callers treat empty as not set.
    return pMatchmaking ? std::string(pMatchmaking->GetLobbyData(m_LobbyID, pszKey)) : std::string();
}

// A key that is not set reads as 0, the same as a stored "0"; SetLobbyDataAsInt has to tell the
// two apart.
int32_t OnlineSteam::GetLobbyDataAsInt(const char* pszKey) const
{
    return ReadCount(GetLobbyDataAsString(pszKey).c_str());
}

// Writes the local copy and the service's copy of one value. m_OwnerID must already name this
// machine, so OnLobbyCreated and WatchOwner set it before they start anything that publishes.
void OnlineSteam::SetLobbyDataAsString(const char* pszKey, const char* pszValue)
{
    if (!QOR_CHECK(m_OwnerID == m_RivalID, "Only the host should be setting the lobby data!"))
        return;
    // A null value is stored as empty text, in the local copy and at the service alike.
    const char* pszText = pszValue ? pszValue : "";
    auto it = std::find_if(m_LobbyData.begin(), m_LobbyData.end(), [&](const auto& e) { return e.first == pszKey; });
    if (it != m_LobbyData.end())
        it->second = pszText;
    else
        m_LobbyData.emplace_back(pszKey, pszText);
    Steam::ISteamMatchmaking* pMatchmaking = Steam::SteamMatchmaking();
    const bool bSucceeded = pMatchmaking && pMatchmaking->SetLobbyData(m_LobbyID, pszKey, pszText);
    QOR_CHECK(bSucceeded, "bSucceeded");
}

void OnlineSteam::SetLobbyDataAsInt(const char* pszKey, int32_t nValue)
{
    // An unchanged value is not sent again. The test for empty text is needed because an absent
    // key also reads as 0: without it, setting a new count to 0 would be skipped and the key would
    // never appear in the lobby.
    if (GetLobbyDataAsInt(pszKey) == nValue && !GetLobbyDataAsString(pszKey).empty())
        return;
    SetLobbyDataAsString(pszKey, std::to_string(nValue).c_str());
}

void OnlineSteam::IncLobbyDataAsInt(const char* pszKey)
{
    const int32_t nValue = GetLobbyDataAsInt(pszKey);
    // At the largest 32-bit value the count stays where it is instead of overflowing.
    SetLobbyDataAsInt(pszKey, nValue < INT32_MAX ? nValue + 1 : nValue);
}

void OnlineSteam::DecLobbyDataAsInt(const char* pszKey)
{
    // A count never goes below 0: a reset or removal more than the slots
    // taken is reported and the count stays at 0.
    const int32_t nValue = GetLobbyDataAsInt(pszKey);
    QOR_CHECK(nValue > 0, "GetLobbyDataAsInt(item) > 0");
    SetLobbyDataAsInt(pszKey, nValue > 0 ? nValue - 1 : 0);
}

// Removes a key from both copies. Were one left, GetLobbyDataAsString would go on finding the old
// value there.
void OnlineSteam::RemoveLobbyData(const char* pszKey)
{
    // Walking from the back keeps the indexes still to be visited valid after an erase.
    for (size_t i = m_LobbyData.size(); i-- > 0;)
        if (m_LobbyData[i].first == pszKey)
            m_LobbyData.erase(m_LobbyData.begin() + static_cast<std::ptrdiff_t>(i));
    if (Steam::ISteamMatchmaking* pMatchmaking = Steam::SteamMatchmaking())
        pMatchmaking->DeleteLobbyData(m_LobbyID, pszKey);
}

// Writes the first full set of lobby data from the announce request kept by StartAnnounce. It
// relies on the owner being known already, since each value goes through the host check of
// SetLobbyDataAsString.
void OnlineSteam::PublishLobbyData(const DataPageImpl& request)
{
    uint32_t uPub = 0, uPri = 0;
    Check(request.GetUint32("PubSlots", uPub));
    Check(request.GetUint32("PriSlots", uPri));
    // All slots start open and none reserved. A request for 6 public and 2 private slots publishes
    // 8 in "_NumSlots", 6 and 2 as the totals, and the same 6 and 2 as the open counts.
    SetLobbyDataAsString("_NumSlots", std::to_string(uPub + uPri).c_str());
    SetLobbyDataAsString("_PubSlots", std::to_string(uPub).c_str());
    SetLobbyDataAsString("_PrivateSlots", std::to_string(uPri).c_str());
    SetLobbyDataAsString("_OpenPubSlots", std::to_string(uPub).c_str());
    SetLobbyDataAsString("_OpenPrivateSlots", std::to_string(uPri).c_str());
    SetLobbyDataAsString("_ReservedPubSlots", "0");
    SetLobbyDataAsString("_ReservedPrivateSlots", "0");
    SetLobbyDataAsString("_Version", std::to_string(GetProtocolVersion()).c_str());
    // Every match field of the request's form, in the form's order.
    if (const DataFormImpl* pForm = request.GetForm())
        for (uint32_t i = 0; i < pForm->GetDescCount(); ++i)
        {
            const Handle<DataDescImpl> desc = pForm->GetDesc(i);
            const char* pszName = desc ? desc->GetNameText() : "";
            // These fields are not published as plain numbers: the slot counts have their own keys
            // above, the mode was already turned into the lobby type by StartAnnounce, and the
            // applet data follows below as a blob. What passes this test is read as a 32-bit
            // number.
            if (!desc || !std::strcmp(pszName, "PubSlots") || !std::strcmp(pszName, "PriSlots") ||
                !std::strcmp(pszName, "Mode") || !std::strcmp(pszName, "AppletData") ||
                !std::strcmp(pszName, "GamerList"))
                continue;
            uint32_t uValue = 0;
            Check(request.GetUint32ByHash(desc->GetCode(), uValue));
            QOR_CHECK(uValue != 0xFFFFFFFFu, "Only when searching can value be -1 (any)");
            // The field's code is the key, so a field with code 0x1A2B and value 5 is published as
            // "0x00001A2B" = "0x00000005". Such values are not for GetLobbyDataAsInt, which reads
            // decimal digits and would stop at the x and return 0.
            SetLobbyDataAsString(Hex8(desc->GetCode()).c_str(), Hex8(uValue).c_str());
        }
    Handle<DataPageImpl> applet;
    if (request.GetPage("AppletData", applet) == kResult_Success && applet)
    {
        std::string blob;
        // Data that cannot be encoded is reported and "_Blob" is not written; the rest of the
        // lobby data is already published by then.
        if (QOR_CHECK(EncodeLobbyBlob(GetDict().Get(), applet, &blob), "the match data fits its blob"))
            SetLobbyDataAsString("_Blob", blob.c_str());
    }
}

// ---------------------------------------------------------------- slots

void OnlineSteam::Despatch_ConfabReservationReq(const DataPageImpl& page)
{
    if (!m_Confab)
        return;
    // Only the host grants slots; asked anywhere else the answer is no.
    if (!QOR_CHECK(m_OwnerID == m_RivalID, "m_OwnerID == m_RivalID"))
    {
        m_Confab->RespondNo();
        return;
    }
    bool bInvited = false;
    uint64_t uRival = 0;
    Check(page.GetBool("Invited", bInvited));
    Check(page.GetUint64("RivalCode", uRival));
    const int32_t nOpenPri = GetLobbyDataAsInt("_OpenPrivateSlots");
    const int32_t nOpenPub = GetLobbyDataAsInt("_OpenPubSlots");
    const int32_t nResPri = GetLobbyDataAsInt("_ReservedPrivateSlots");
    const int32_t nResPub = GetLobbyDataAsInt("_ReservedPubSlots");
    // Reserved slots still count as open until their rival is inserted, so what can be granted is
    // open minus reserved: 2 open with 2 reserved leaves nothing. An invited rival gets a private
    // slot first and falls back to a public one, while an uninvited rival can get a public slot
    // only. The subtraction is done in 64 bits because the counts are read from text and may lie
    // at either end of the 32-bit range.
    const bool bPrivate = bInvited && int64_t(nOpenPri) - nResPri > 0;
    const bool bPublic = !bPrivate && int64_t(nOpenPub) - nResPub > 0;
    if (!bPrivate && !bPublic)
    {
        m_Confab->RespondNo();
        return;
    }
    m_Confab->RespondYes();
    IncLobbyDataAsInt(bPrivate ? "_ReservedPrivateSlots" : "_ReservedPubSlots");
    // The note of which count was raised lets a later reset or insertion lower that same count
    // again.
    SetLobbyDataAsString(SlotTypeKey(uRival).c_str(), bPrivate ? "ReservedPrivate" : "ReservedPublic");
}

// Takes back a reservation granted by Despatch_ConfabReservationReq. Only the host keeps the
// counts, so other machines ignore the page.
void OnlineSteam::Despatch_ConfabReservationRst(const DataPageImpl& page)
{
    if (m_OwnerID != m_RivalID)
        return;
    uint64_t uRival = 0;
    Check(page.GetUint64("RivalCode", uRival));
    const std::string key = SlotTypeKey(uRival);
    // The type has to be read before the key is removed, because it alone tells which reserved
    // count to lower. Any type other than the two reserved ones leaves both counts as they are.
    const std::string type = GetLobbyDataAsString(key.c_str());
    RemoveLobbyData(key.c_str());
    if (type == "ReservedPrivate")
        DecLobbyDataAsInt("_ReservedPrivateSlots");
    else if (type == "ReservedPublic")
        DecLobbyDataAsInt("_ReservedPubSlots");
}

void OnlineSteam::Despatch_TargetInsertRival(const DataPageImpl& page)
{
    bool bInvited = false;
    uint64_t uRival = 0;
    Check(page.GetBool("Invited", bInvited));
    Check(page.GetUint64("RivalCode", uRival));
    // Each machine keeps the member list, host or not, because whichever becomes owner later
    // compares its size with the published counts in Takeover.
    m_Members.push_back(uRival);
    if (m_OwnerID != m_RivalID)
        return;
    int32_t nOpenPri = GetLobbyDataAsInt("_OpenPrivateSlots");
    int32_t nOpenPub = GetLobbyDataAsInt("_OpenPubSlots");
    if (!QOR_CHECK(int64_t(nOpenPri) + nOpenPub > 0, "this should never happen!"))
        return;
    // The final slot is chosen from the open counts as they are now, not from the reservation.
    // With 1 private and 4 public slots open, an invited rival leaves 0 and 4, and the next
    // invited one leaves 0 and 3.
    const bool bPrivate = bInvited && nOpenPri != 0;
    if (bPrivate)
        --nOpenPri;
    else
        nOpenPub = std::max(nOpenPub - 1, 0);
    SetLobbyDataAsInt("_OpenPrivateSlots", nOpenPri);
    SetLobbyDataAsInt("_OpenPubSlots", nOpenPub);
    const std::string key = SlotTypeKey(uRival);
    // The reservation is given back by its recorded type, which may differ from the slot just
    // taken. It has to be read before the line at the end overwrites it with the final type.
    const std::string type = GetLobbyDataAsString(key.c_str());
    if (type == "ReservedPrivate")
        DecLobbyDataAsInt("_ReservedPrivateSlots");
    else if (type == "ReservedPublic")
        DecLobbyDataAsInt("_ReservedPubSlots");
    SetLobbyDataAsString(key.c_str(), bPrivate ? "Private" : "Public");
}

// Undoes Despatch_TargetInsertRival: the rival leaves the member list on each machine, and on the
// host its slot is opened again.
void OnlineSteam::Despatch_TargetRemoveRival(const DataPageImpl& page)
{
    uint64_t uRival = 0;
    Check(page.GetUint64("RivalCode", uRival));
    m_Members.erase(std::remove(m_Members.begin(), m_Members.end(), uRival), m_Members.end());
    if (m_OwnerID != m_RivalID)
        return;
    const std::string key = SlotTypeKey(uRival);
    const std::string type = GetLobbyDataAsString(key.c_str());
    // Only a rival noted as seated gives a slot back. After the key is removed, a second removal
    // of the same rival finds no type and stops here, so a slot is not opened twice.
    if (type != "Private" && type != "Public")
        return;
    RemoveLobbyData(key.c_str());
    int32_t nOpenPri = GetLobbyDataAsInt("_OpenPrivateSlots");
    int32_t nOpenPub = GetLobbyDataAsInt("_OpenPubSlots");
    if (type == "Private")
        ++nOpenPri;
    else
        ++nOpenPub;
    // The open counts are held within the totals. With 8 slots of which 6 are public, open public
    // slots stop at 6 and open private ones at 8 - 6 = 2; the lower bound of 0 is applied as they
    // are written.
    nOpenPub = std::min(nOpenPub, GetLobbyDataAsInt("_PubSlots"));
    nOpenPri = std::min(nOpenPri, GetLobbyDataAsInt("_NumSlots") - GetLobbyDataAsInt("_PubSlots"));
    SetLobbyDataAsInt("_OpenPrivateSlots", std::max(nOpenPri, 0));
    SetLobbyDataAsInt("_OpenPubSlots", std::max(nOpenPub, 0));
}

// Brings the published slot counts in line with the members when this machine becomes owner. While
// another machine was owner, rivals coming and going changed m_Members here but not the counts, so
// the two can disagree. WatchOwner must set m_OwnerID first, or the writes here would be refused.
void OnlineSteam::Takeover()
{
    QOR_CHECK(m_LobbyData.empty(), "m_LobbyData.GetTailSize() == 0");
    // With the local copy empty, the reads below get what the former host last published instead
    // of older values of this machine.
    m_LobbyData.clear();
    // Reservations the former host had granted are dropped, so open slots are no longer held back
    // for them.
    SetLobbyDataAsInt("_ReservedPubSlots", 0);
    SetLobbyDataAsInt("_ReservedPrivateSlots", 0);
    const int32_t nNum = GetLobbyDataAsInt("_NumSlots");
    int32_t nOpenPub = GetLobbyDataAsInt("_OpenPubSlots");
    int32_t nOpenPri = GetLobbyDataAsInt("_OpenPrivateSlots");
    const int32_t nPub = GetLobbyDataAsInt("_PubSlots");
    const int32_t nPri = GetLobbyDataAsInt("_PrivateSlots");
    // Slots taken are those neither open as private nor as public: 8 in all with 1 and 3 open
    // means 4 taken. The sum is done in 64 bits because the counts come from lobby text.
    const int64_t nTaken = int64_t(nNum) - nOpenPri - nOpenPub;
    const int64_t nMembers = static_cast<int64_t>(m_Members.size());
    if (nTaken == nMembers)
        return;
    int64_t nDiff = nTaken - nMembers;
    if (nDiff > 0)
    {
        // More slots are marked taken than there are members, so slots are opened, public ones
        // first up to their total and then private ones. With 4 taken and 3 members one public
        // slot opens, or a private one if all public slots are open already.
        while (nDiff > 0 && nOpenPub < nPub)
            ++nOpenPub, --nDiff;
        SetLobbyDataAsInt("_OpenPubSlots", nOpenPub);
        while (nDiff > 0 && nOpenPri < nPri)
            ++nOpenPri, --nDiff;
        SetLobbyDataAsInt("_OpenPrivateSlots", nOpenPri);
    }
    else
    {
        // More members than taken slots, so slots are closed, private ones first. With 4 taken, 6
        // members and 1 private and 3 public open, the private count goes to 0 and the public one
        // to 2. Both loops stop at 0.
        while (nDiff < 0 && nOpenPri > 0)
            --nOpenPri, ++nDiff;
        SetLobbyDataAsInt("_OpenPrivateSlots", nOpenPri);
        while (nDiff < 0 && nOpenPub > 0)
            --nOpenPub, ++nDiff;
        SetLobbyDataAsInt("_OpenPubSlots", nOpenPub);
    }
}

// ---------------------------------------------------------------- lifecycle

void OnlineSteam::StartAnnounce(const Handle<DataPageImpl>& page)
{
    // The lobby is created asynchronously, so the request is kept until OnLobbyCreated publishes
    // its fields.
    m_FinderRequest = page;
    uint32_t uPub = 0, uPri = 0;
    Check(page->GetUint32("PubSlots", uPub));
    Check(page->GetUint32("PriSlots", uPri));
    // The order of the tests matters: private mode is settled first, and then a request without
    // public slots becomes friends-only whatever its mode says. A "Ranked" request is therefore
    // invisible only if it has public slots.
    const std::string mode = TextOfPage(*page, "Mode");
    if (mode == "Private")
    {
        QOR_CHECK(uPub == 0, "PubSlots == 0");
        m_LobbyType = kLobby_Private;
    }
    else if (uPub == 0)
        m_LobbyType = kLobby_FriendsOnly;
    else if (mode == "Public")
        m_LobbyType = kLobby_Public;
    else if (mode == "Ranked")
        m_LobbyType = kLobby_Invisible;
    else
    {
        // An unknown mode is reported and treated as public.
        QOR_CHECK(false, "false");
        m_LobbyType = kLobby_Public;
    }
    // Set before the lobby exists. It tells Despatch_ConfabOpenReq that this machine is hosting
    // and has no lobby to join, and it keeps TickLobby from leaving the lobby once it is entered.
    m_StayInLobby = true;
    if (Steam::ISteamMatchmaking* pMatchmaking = Steam::SteamMatchmaking())
        pMatchmaking->CreateLobby(static_cast<int32_t>(m_LobbyType), static_cast<int32_t>(uPub + uPri));
}

void OnlineSteam::OnLobbyCreated(Steam::LobbyCreated_t* pCallback)
{
    CheckThread();
    // A failed creation answers the open request with the error first and then clears the lobby
    // state, so a following announce starts fresh.
    if (pCallback->m_eResult != Steam::k_EResultOK)
    {
        Acknowledge("FinderOpenAck", kResult_FailedToAnnounceMatch, "FailedToAnnounceMatch");
        ResetLobbyState();
        return;
    }
    Acknowledge("FinderOpenAck", kResult_Running);
    m_LobbyID = Steam::CSteamID(pCallback->m_Lobby);
    Handle<DataPageImpl> insert = CreatePage("FinderInsertMatch");
    if (QOR_CHECK(insert, "DataForm != 0"))
    {
        // The match is known to the session by its lobby id, the same number CreateSession later
        // uses as the session's code.
        insert->MustSetUint64("ConfabCode", m_LobbyID.ConvertToUint64());
        insert->MustSetPage("TargetMatchData", CreatePage("TargetMatchData"));
        Post(insert);
    }
    Steam::ISteamMatchmaking* pMatchmaking = Steam::SteamMatchmaking();
    // The owner has to be known before PublishLobbyData runs, since each write is refused unless
    // the owner is this machine.
    m_OwnerID = pMatchmaking ? pMatchmaking->GetLobbyOwner(m_LobbyID) : Steam::CSteamID();
    if (m_FinderRequest)
        PublishLobbyData(*m_FinderRequest);
}

// Prepares this machine's side of the session. A session needs the page made here and the one made
// in OnLobbyEnter, and they can come in either order: whichever method runs second finds the
// other's page and calls CreateSession.
void OnlineSteam::Despatch_ConfabOpenReq(const DataPageImpl& page)
{
    QOR_CHECK(!m_Confab, "m_Confab == 0");
    uint64_t uConfabCode = 0;
    bool bUsingInvite = false;
    Check(page.GetUint64("ConfabCode", uConfabCode));
    Check(page.GetBool("UsingInvite", bUsingInvite));
    if (bUsingInvite)
    {
        // For an invitation the local rivals are rebuilt from the page's gamer list; otherwise the
        // list already held is used. Entries that are not data pages are reported and skipped.
        m_LocalRivals.clear();
        HandleVector<ObjectImpl> gamers;
        Check(page.GetVector("GamerList", gamers));
        for (uint32_t i = 0; i < gamers.GetTailSize(); ++i)
        {
            const ObjectImpl* pObject = gamers[i].Get();
            if (!QOR_CHECK(pObject && pObject->IsKindOf(kClassId_DataPage), "Object->IsKindOf(kClassId_DataPage)"))
                continue;
            const auto& gamer = *static_cast<const DataPageImpl*>(pObject);
            Handle<DataPageImpl> rival = CreatePage("ConfabRival");
            if (!QOR_CHECK(rival, "DataForm != 0"))
                continue;
            rival->MustSetUint64("RivalCode", gamer.MustGetUint64("GamerCode"));
            rival->MustSetString("RivalName", gamer.MustGetString("GamerName"));
            m_LocalRivals.push_back(rival);
        }
    }
    m_OpenConfabData = CreatePage("ConfabData");
    Handle<DataPageImpl> where = CreatePage("TargetConfabData");
    if (!QOR_CHECK(m_OpenConfabData && where, "DataForm != 0"))
        return;
    where->MustSetUint64("ConfabCode", uConfabCode);
    where->MustSetUint64("ConfabAddr", m_RivalID.ConvertToUint64());
    HandleVector<ObjectImpl> rivals;
    for (const Handle<DataPageImpl>& rival : m_LocalRivals)
        rivals.PushBack(Handle<ObjectImpl>(rival.Get()));
    // The device code is the bitwise complement of the local id, so it always differs from the id
    // itself.
    m_OpenConfabData->MustSetUint64("DeviceCode", ~m_RivalID.ConvertToUint64());
    m_OpenConfabData->MustSetUint64("ConfabCode", uConfabCode);
    m_OpenConfabData->MustSetBool("Invited", bUsingInvite);
    m_OpenConfabData->MustSetPage("TargetConfabData", where);
    m_OpenConfabData->MustSetVector("ConfabRivalList", rivals);
    if (!m_StayInLobby)
    {
        // A lobby found or invited to: joined now, the session made when it
        // is entered.
        m_Discovering = false;
        // Set before the join, because TickLobby leaves an entered lobby whose m_StayInLobby is
        // false.
        m_StayInLobby = true;
        m_LobbyID = Steam::CSteamID(uConfabCode);
        if (Steam::ISteamMatchmaking* pMatchmaking = Steam::SteamMatchmaking())
            pMatchmaking->JoinLobby(m_LobbyID);
        return;
    }
    // The host's path. If its lobby has not been entered yet, nothing more happens here and
    // OnLobbyEnter makes the session.
    if (m_EnterConfabData)
    {
        // Private slots are granted to invited rivals alone, and these lobby types are chosen for
        // matches meant to have no public slots. Both pages are therefore marked as invited before
        // the session is made from them.
        if (m_LobbyType == kLobby_Private || m_LobbyType == kLobby_FriendsOnly)
        {
            m_OpenConfabData->MustSetBool("Invited", true);
            m_EnterConfabData->MustSetBool("Invited", true);
        }
        CreateSession();
    }
}

void OnlineSteam::OnLobbyEnter(Steam::LobbyEnter_t* pCallback)
{
    CheckThread();
    // A further enter callback while already in a lobby is ignored, so the pages and the session
    // under way stay untouched.
    if (m_InLobby)
        return;
    // 1 is Steam's response for a successful entry; anything else answers the pending open request
    // and clears the state.
    if (pCallback->m_Response != 1)
    {
        Acknowledge("ConfabOpenAck", kResult_MatchNotFound, "MatchNotFound");
        ResetLobbyState();
        return;
    }
    m_InLobby = true;
    // Lets PumpVoice poll at once on the next tick.
    m_NextVoicePoll = 0;
    m_LobbyID = Steam::CSteamID(pCallback->m_Lobby);
    Steam::ISteamMatchmaking* pMatchmaking = Steam::SteamMatchmaking();
    m_OwnerID = pMatchmaking ? pMatchmaking->GetLobbyOwner(m_LobbyID) : Steam::CSteamID();
    // This page describes the owner's end: its address is the owner's id, where the page made in
    // Despatch_ConfabOpenReq carries the local id.
    m_EnterConfabData = CreatePage("ConfabData");
    Handle<DataPageImpl> where = CreatePage("TargetConfabData");
    if (!QOR_CHECK(m_EnterConfabData && where, "DataForm != 0"))
        return;
    where->MustSetUint64("ConfabCode", m_LobbyID.ConvertToUint64());
    where->MustSetUint64("ConfabAddr", m_OwnerID.ConvertToUint64());
    m_EnterConfabData->MustSetUint64("ConfabCode", m_LobbyID.ConvertToUint64());
    m_EnterConfabData->MustSetBool("Invited", false);
    m_EnterConfabData->MustSetPage("TargetConfabData", where);
    if (m_OpenConfabData)
        CreateSession();
}

// Both pages must be set; the callers check for this before they come here.
void OnlineSteam::CreateSession()
{
    // The session runs on the lobby: its code is the lobby's, also for a
    // host whose open request named none.
    m_OpenConfabData->MustSetUint64("ConfabCode", m_LobbyID.ConvertToUint64());
    m_Confab = new ConfabTarg(GetConfig(), GetDict().Get(), m_pSwitch, m_OpenConfabData, m_EnterConfabData);
}

void OnlineSteam::Despatch_ConfabMatchData(const DataPageImpl& page)
{
    Handle<DataPageImpl> applet;
    // A page without applet data leaves the published blob as it is.
    if (page.GetPage("AppletMatchData", applet) != kResult_Success || !applet)
        return;
    std::string blob;
    if (QOR_CHECK(EncodeLobbyBlob(GetDict().Get(), applet, &blob), "the match data fits its blob"))
        SetLobbyDataAsString("_Blob", blob.c_str());
}

void OnlineSteam::Despatch_FinderCanAdvertise(const DataPageImpl& page)
{
    // Only the owner may change whether the lobby can be joined, and once the session is locked
    // the setting is left alone.
    if (m_OwnerID != m_RivalID || !m_Confab || m_Confab->IsLocked())
        return;
    bool bAdvertise = false;
    Check(page.GetBool("Advertise", bAdvertise));
    if (Steam::ISteamMatchmaking* pMatchmaking = Steam::SteamMatchmaking())
        pMatchmaking->SetLobbyJoinable(m_LobbyID, bAdvertise);
}

void OnlineSteam::Despatch_ConfabKillReq(const DataPageImpl&)
{
    // An open request still waiting gets its answer before the kill is acknowledged. The test has
    // to come before ResetLobbyState, which drops the session it looks at.
    if (m_Confab && !m_Confab->IsOpen() && !m_Confab->IsStopped())
        Acknowledge("ConfabOpenAck", kResult_Aborted);
    ResetLobbyState();
    Acknowledge("ConfabKillAck", kResult_Success);
}

void OnlineSteam::OnLobbyKicked(Steam::LobbyKicked_t*)
{
    CheckThread();
    if (m_Confab)
        m_Confab->Kill(m_RivalID.ConvertToUint64());
    // The lobby is left by the next TickLobby, not inside the callback.
    m_StayInLobby = false;
}

// Drops the session and its data but does not leave the lobby: m_InLobby and m_LobbyID stay, so
// that TickLobby can see there is a lobby to leave and LeaveLobby knows which one.
void OnlineSteam::ResetLobbyState()
{
    m_Confab.Reset();
    m_StayInLobby = false;
    m_NoSpeakers.clear();
    m_Members.clear();
    m_LobbyData.clear();
    m_OpenConfabData.Reset();
    m_EnterConfabData.Reset();
}

// Polls the owner instead of waiting for an event. It uses m_Confab without a test, so it may only
// be called while a session exists, as TickLobby does.
void OnlineSteam::WatchOwner()
{
    Steam::ISteamMatchmaking* pMatchmaking = Steam::SteamMatchmaking();
    const Steam::CSteamID owner = pMatchmaking ? pMatchmaking->GetLobbyOwner(m_LobbyID) : Steam::CSteamID();
    // No owner known: the lobby's cache is not filled (or the lobby is
    // gone, which the kick's callback tells).
    if (!owner.IsValid() || owner == m_OwnerID)
        return;
    m_Confab->SetNextMaster(owner.ConvertToUint64());
    // Must be set before Takeover, whose writes are allowed only when the owner is this machine.
    m_OwnerID = owner;
    if (owner == m_RivalID)
        Takeover();
}

void OnlineSteam::LeaveLobby()
{
    if (Steam::ISteamMatchmaking* pMatchmaking = Steam::SteamMatchmaking())
        pMatchmaking->LeaveLobby(m_LobbyID);
    // Clearing this lets OnLobbyEnter accept the next lobby. The pages go as well, since one left
    // over would make the next open or enter create a session from old data.
    m_InLobby = false;
    m_OpenConfabData.Reset();
    m_EnterConfabData.Reset();
    m_Sockets.clear();
}

void OnlineSteam::TickLobby()
{
    if (m_SteamStarted && m_Confab)
    {
        if (m_Confab->IsStopped())
        {
            // The reset comes before the dialog and drops the stopped session, so the next tick
            // does not report the same failure again.
            ResetLobbyState();
            RaiseDialog("ConfabFailed");
        }
        else
        {
            // The owner is checked first, so voice and packets in this tick are handled with the
            // current host known.
            WatchOwner();
            PumpVoice();
            PumpPackets();
            // The session's step and its timed entries; the handle keeps it
            // while a page it hands the target is handled.
            const Handle<ConfabTarg> confab = m_Confab;
            confab->Pump();
        }
    }
    // Comes after the session's work, so a session found stopped above has its lobby left in the
    // same tick.
    if (m_InLobby && !m_StayInLobby)
        LeaveLobby();
}
} // namespace XPlatform
