// One team as it enters a match: who plays it (a local gamer, a guest a
// local gamer brought, a remote player or the computer), its name and
// appearance, its colour (which is also its alliance) and up to four grubs.
// The front end builds one from a stable or from a remote player's data,
// keeps it in a slot of the match team list, and the match spec
// is written from it. The record owns its strings, handles and theme list.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/PlayerData/UserMatchGrub.h"
#include "xbase/XString.h"
#include "xplatform/XPlatformPlayers.h"

inline constexpr uint32_t kMaxVersusGameGrubs = 4;
inline constexpr uint32_t kTeamColourCount = 4;
inline constexpr uint8_t kNoColour = 255;
inline constexpr uint32_t kInvalidPeep = 100;

// The nine resource group names of a team's looks, in their stored order,
// and a byte that travels with them.
struct UserTeamAppearance
{
    static constexpr uint32_t kNumNames = 9;
    // The save keys of the names, in member order.
    static const char* const c_Keys[kNumNames];

    XString m_FortGID;
    XString m_SpeechBankGID;
    XString m_GravestoneGID;
    XString m_HealthBarGID;
    XString m_HeadAttachmentGID;
    XString m_EyesAttachmentGID;
    XString m_MouthAttachmentGID;
    XString m_TrinketAttachmentGID;
    XString m_VictoryDanceAnimGID;
    uint8_t m_Extra = 0;

    // The names by their order (0 to 8).
    XString& Name(uint32_t uIndex);
    const XString& Name(uint32_t uIndex) const;
};

struct UserDataTokenWords
{
    uint32_t uFirst = kInvalidPeep;
    uint32_t uSecond = 0xFFFFFFFFu;
};

class UserTeamData
{
public:
    UserTeamData() = default;
    UserTeamData(const UserTeamData&) = default;
    UserTeamData& operator=(const UserTeamData&) = default;

    // The gamer of the rival when one is set, else the local gamer.
    XPlatform::Gamer GetGamer() const;
    void SetGamer(const XPlatform::Gamer& gamer) { m_Gamer = gamer; }
    XPlatform::Rival GetRival() const { return m_Rival; }
    void SetRival(const XPlatform::Rival& rival) { m_Rival = rival; }
    // The rival of the current session with that code; none leaves the
    // record as it is.
    void SetRivalByCode(uint64_t uCode);

    // Guest teams only (reported otherwise, and done regardless).
    XPlatform::Gamer GetGuestHost() const;
    void SetGuestHost(const XPlatform::Gamer& host);
    uint32_t GetGuestPeep() const;
    void SetGuestPeep(uint32_t uPeep);

    // Computer teams only (reported otherwise, and done regardless).
    const XString& GetAICharacter() const;
    void SetAICharacter(const char* pszCharacter);

    UserDataTokenWords GetStableToken() const { return m_StableToken; }
    void SetStableToken(uint32_t uFirst, uint32_t uSecond) { m_StableToken = {uFirst, uSecond}; }

    const XString& GetName() const { return m_Name; }
    void SetName(const char* pszName) { m_Name = pszName ? pszName : ""; }
    const XString& GetLoadoutName() const { return m_LoadoutName; }
    void SetLoadoutName(const char* pszName) { m_LoadoutName = pszName ? pszName : ""; }
    uint8_t GetColourIndex() const { return m_ColourIndex; }
    void SetColourIndex(uint8_t uColour) { m_ColourIndex = uColour; }
    bool IsAI() const { return m_IsAI != 0; }
    void SetIsAI(bool bAI) { m_IsAI = bAI ? 1 : 0; }
    const UserTeamAppearance& GetAppearance() const { return m_Appearance; }
    void SetAppearance(const UserTeamAppearance& appearance) { m_Appearance = appearance; }

    uint8_t GetNumGrubs() const { return m_NumGrubs; }
    // Counts above four are reported and not stored.
    void SetNumGrubs(uint32_t uCount);
    // Any of the four records (slots beyond the count included, as the
    // writers fill them); beyond four, reported, null.
    const UserMatchGrub* GetGrub(uint32_t uSlot) const;
    UserMatchGrub* GetGrub(uint32_t uSlot);
    // A fifth grub, or a slot beyond the count, is reported and changes
    // nothing.
    void AddGrub(const UserMatchGrub& grub);
    void SetGrub(uint32_t uSlot, const UserMatchGrub& grub);
    void RemoveGrub(uint32_t uSlot);

    uint32_t GetNumThemeHashes() const { return static_cast<uint32_t>(m_ThemeHashList.size()); }
    uint32_t GetThemeHash(uint32_t uIndex) const;
    void SetThemeHashes(std::vector<uint32_t> hashes) { m_ThemeHashList = std::move(hashes); }

private:
    UserTeamAppearance m_Appearance;
    uint8_t m_ColourIndex = kNoColour;
    uint8_t m_IsAI = 0;
    // Owned text: a character given by a caller's buffer must not dangle.
    XString m_AICharacter;
    UserDataTokenWords m_StableToken;
    XString m_Name;
    XString m_LoadoutName;
    uint8_t m_NumGrubs = 0;
    UserMatchGrub m_Grubs[kMaxVersusGameGrubs];
    XPlatform::Rival m_Rival;
    XPlatform::Gamer m_Gamer;
    uint32_t m_GuestPeep = kInvalidPeep;
    XPlatform::Gamer m_GuestHost;
    std::vector<uint32_t> m_ThemeHashList;
};
