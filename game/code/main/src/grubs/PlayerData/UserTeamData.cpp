/*
 * Keeps one team's record consistent while callers fill it in. Gamer, rival, guest and computer
 * details sit side by side in it; m_Gamer and m_IsAI tell which of them apply, so a computer team
 * needs SetIsAI before its character is touched, and a guest team leaves m_Gamer invalid. AddGrub,
 * SetGrub and RemoveGrub treat the grubs as packed from slot 0 up to m_NumGrubs, while GetGrub and
 * SetNumGrubs let a caller fill slots and set the count separately.
 */
#include "grubs/PlayerData/UserTeamData.h"

#include "grubs/Platform/Platform.h"
#include "xbase/XDebug.h"
#include "xplatform/XPlatformServices.h"

// Entry i must name the string that Name(i) returns; reordering one list alone would pair keys
// with the wrong values.
const char* const UserTeamAppearance::c_Keys[kNumNames] = {
    "FortGID",           "SpeechBankGID",     "GravestoneGID",        "HealthBarGID",        "HeadAttachmentGID",
    "EyesAttachmentGID", "MouthAttachmentGID", "TrinketAttachmentGID", "VictoryDanceAnimGID",
};

XString& UserTeamAppearance::Name(uint32_t uIndex)
{
    XString* const names[kNumNames] = {&m_FortGID,           &m_SpeechBankGID,      &m_GravestoneGID,
                                       &m_HealthBarGID,      &m_HeadAttachmentGID,  &m_EyesAttachmentGID,
                                       &m_MouthAttachmentGID, &m_TrinketAttachmentGID, &m_VictoryDanceAnimGID};
    // An index of 9 or more yields the first name, FortGID, so the array is not read past its end.
    return *names[uIndex < kNumNames ? uIndex : 0];
}

const XString& UserTeamAppearance::Name(uint32_t uIndex) const
{
    return const_cast<UserTeamAppearance*>(this)->Name(uIndex);
}

XPlatform::Gamer UserTeamData::GetGamer() const
{
    if (m_Rival.IsValid())
        return m_Rival.GetGamer();
    return m_Gamer;
}

void UserTeamData::SetRivalByCode(uint64_t uCode)
{
    const XtsVector<XPlatform::Rival> rivals = Platform::GetConfab().GetRivals();
    for (const XPlatform::Rival& rival : rivals)
        if (rival.IsValid() && rival.GetCode() == uCode)
        {
            m_Rival = rival;
            return;
        }
}

XPlatform::Gamer UserTeamData::GetGuestHost() const
{
    // Tests m_Gamer itself rather than GetGamer(), so a set rival alone does not trigger the
    // report.
    QOR_CHECK(!m_Gamer.IsValid(), "!m_Gamer.IsValid()");
    return m_GuestHost;
}

void UserTeamData::SetGuestHost(const XPlatform::Gamer& host)
{
    QOR_CHECK(!m_Gamer.IsValid(), "!m_Gamer.IsValid()");
    m_GuestHost = host;
}

uint32_t UserTeamData::GetGuestPeep() const
{
    QOR_CHECK(!m_Gamer.IsValid(), "!m_Gamer.IsValid()");
    return m_GuestPeep;
}

void UserTeamData::SetGuestPeep(uint32_t uPeep)
{
    QOR_CHECK(!m_Gamer.IsValid(), "!m_Gamer.IsValid()");
    m_GuestPeep = uPeep;
}

const XString& UserTeamData::GetAICharacter() const
{
    QOR_CHECK(m_IsAI, "m_IsAI");
    return m_AICharacter;
}

void UserTeamData::SetAICharacter(const char* pszCharacter)
{
    QOR_CHECK(m_IsAI, "m_IsAI");
    m_AICharacter = pszCharacter ? pszCharacter : "";
}

void UserTeamData::SetNumGrubs(uint32_t uCount)
{
    if (QOR_CHECK(uCount <= kMaxVersusGameGrubs, "NumGrubs <= kMaxVersusGameGrubs"))
        m_NumGrubs = static_cast<uint8_t>(uCount);
}

const UserMatchGrub* UserTeamData::GetGrub(uint32_t uSlot) const
{
    if (!QOR_CHECK(uSlot < kMaxVersusGameGrubs, "Slot < kMaxVersusGameGrubs"))
        return nullptr;
    return &m_Grubs[uSlot];
}

UserMatchGrub* UserTeamData::GetGrub(uint32_t uSlot)
{
    if (!QOR_CHECK(uSlot < kMaxVersusGameGrubs, "Slot < kMaxVersusGameGrubs"))
        return nullptr;
    return &m_Grubs[uSlot];
}

void UserTeamData::AddGrub(const UserMatchGrub& grub)
{
    if (QOR_CHECK(m_NumGrubs < kMaxVersusGameGrubs, "m_NumGrubs < kMaxVersusGameGrubs"))
        m_Grubs[m_NumGrubs++] = grub;
}

void UserTeamData::SetGrub(uint32_t uSlot, const UserMatchGrub& grub)
{
    if (QOR_CHECK(uSlot < m_NumGrubs, "Slot < m_NumGrubs"))
        m_Grubs[uSlot] = grub;
}

void UserTeamData::RemoveGrub(uint32_t uSlot)
{
    if (!QOR_CHECK(uSlot < m_NumGrubs, "Slot < m_NumGrubs"))
        return;
    // Closes the gap in order: removing slot 1 of 4 moves 2 to 1 and 3 to 2, then the count drops
    // to 3 and slot 3 is reset, so GetGrub(3) does not show a leftover copy.
    for (uint32_t u = uSlot + 1; u < m_NumGrubs; ++u)
        m_Grubs[u - 1] = m_Grubs[u];
    m_Grubs[--m_NumGrubs] = UserMatchGrub();
}

uint32_t UserTeamData::GetThemeHash(uint32_t uIndex) const
{
    if (!QOR_CHECK(uIndex < m_ThemeHashList.size(), "uThemeIndex < m_ThemeHashList.size()"))
        return 0;
    return m_ThemeHashList[uIndex];
}
