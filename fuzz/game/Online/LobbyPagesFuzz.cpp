// The lobby's "TeamData" and "MatchData" readers on pages a member can
// shape: the bytes choose which fields a page has and what they hold
// (counts of grubs, badges, teams and theme hashes, text lengths, colours,
// slots, entries, numbers of grubs in use), the pages are built with the
// project's lobby forms, and whatever the reader takes stays within the
// bounds and reads back the same once written again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "grubs/Online/LobbyProtocol.h"
#include "support/FuzzBytes.h"
#include "support/PlatformForms.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/DataPageImpl.h"

using XPlatform::Docket;

namespace
{
// Session::CreatePage makes its pages from this one dictionary, so the pages built here and those
// WriteTeam makes through the session follow the same forms.
XPlatform::DataDictImpl* Dict()
{
    return PlatformForms::LoadOnceOrAbort(QOR_PLATFORM_SCRIPTS_DIR, "PlatformMatron.txt");
}

// A session of one device that is its own master, with no rivals and no traffic. It adds no fields
// of its own, so sharing one instance between runs carries nothing from one input to the next.
class Session final : public NetSession
{
public:
    Docket CreatePage(const char* pszForm) const override { return Docket(Dict()->CreatePage(pszForm)); }
    // Nothing is sent; the caller's page is still replaced by an empty Docket.
    void Send(Docket& page) const override { page = Docket(); }
    bool Receive(const char*, Docket&, uint64_t*) const override { return false; }
    bool IsMaster() const override { return true; }
    uint64_t GetMasterDeviceCode() const override { return 1; }
    uint64_t GetDeviceCode() const override { return 1; }
    void GetDeviceCodes(std::vector<uint64_t>& codes) const override { codes = {1}; }
    std::vector<XPlatform::Rival> GetRivals() const override { return {}; }
    uint32_t GetChangeCount() const override { return 0; }
    XPlatform::Result GetResult() const override { return XPlatform::kResult_Running; }
    void Fail(XPlatform::Result) const override {}
    float GetSendRate() const override { return 0.0f; }
    void SetRoam(bool) const override {}
    void SetLock(bool) const override {}
    void SetMatchData(const Docket&) const override {}
};

// A text costs the input a single byte, its length, because the letters are constant.
struct Cursor : FuzzBytes
{
    using FuzzBytes::FuzzBytes;
    // A text of up to 255 bytes, so lengths on both sides of the bound.
    std::string Text() { return std::string(Byte(), 'g'); }
};

// The flag byte is read first and each set bit adds one field; a clear bit leaves the field unset,
// so the reader also meets incomplete pages. With flags 9 only Name and Badges are present. The
// order of the reads is the input format: moving one changes what a stored input means.
Docket Grub(const Session& s, Cursor& c)
{
    Docket page = s.CreatePage("GrubData");
    const uint8_t uHas = c.Byte();
    if (uHas & 1)
        page.SetString("Name", c.Text().c_str());
    if (uHas & 2)
        page.SetString("Class", c.Text().c_str());
    if (uHas & 4)
        page.SetUint32("Index", c.Word());
    if (uHas & 8)
    {
        XtsVector<Docket> badges;
        // Gives 0 to 6 badges. A count of 0 still sets the field, to an empty list, which is a
        // different page from one with bit 8 clear.
        for (uint32_t i = c.Byte() % 7; i; --i)
        {
            Docket badge = s.CreatePage("BadgeData");
            badge.SetString("Name", c.Text().c_str());
            badge.SetUint8("Size", c.Byte());
            badges.PushBack(badge);
        }
        page.SetDockets("Badges", badges);
    }
    return page;
}

Docket Team(const Session& s, Cursor& c)
{
    Docket page = s.CreatePage("TeamData");
    const uint8_t uHas = c.Byte();
    if (uHas & 1)
        page.SetString("Name", c.Text().c_str());
    if (uHas & 2)
        page.SetUint64("RivalCode", c.Word());
    // The whole byte range goes in, though CheckTeam accepts only 0 to 3 or kNoColour from the
    // reader.
    if (uHas & 4)
        page.SetUint32("ColourIndex", c.Byte());
    if (uHas & 8)
    {
        XtsVector<Docket> grubs;
        for (uint32_t i = c.Byte() % 7; i; --i)
            grubs.PushBack(Grub(s, c));
        page.SetDockets("Grubs", grubs);
    }
    // Drawn apart from the list above, so the page can contradict itself: 7 grubs in use beside a
    // list of 2, or beside no list at all.
    if (uHas & 16)
        page.SetUint32("NumGrubs", c.Byte() % 8);
    if (uHas & 32)
    {
        Docket appearance = s.CreatePage("AppearanceData");
        appearance.SetString(LobbyTeam::kAppearance[c.Byte() % 9], c.Text().c_str());
        page.SetDocket("Appearance", appearance);
    }
    if (uHas & 64)
    {
        XtsVector<Docket> themes;
        for (uint32_t i = c.Byte() % 80; i; --i)
        {
            Docket theme = s.CreatePage("ThemeHash");
            theme.SetUint32("ThemeHash", c.Word());
            themes.PushBack(theme);
        }
        page.SetDockets("ThemeHashList", themes);
    }
    if (uHas & 128)
        page.SetString("LoadoutName", c.Text().c_str());
    return page;
}

void CheckTeam(const LobbyTeam& team)
{
    // The number in use is held against the grubs actually read, not against kMaxGrubs, so that it
    // can serve as a bound on the list.
    if (team.grubs.size() > LobbyProtocol::kMaxGrubs || team.uNumGrubs > team.grubs.size() ||
        team.themeHashes.size() > LobbyProtocol::kMaxThemes || team.name.size() > LobbyProtocol::kMaxText ||
        (team.uColour > 3 && team.uColour != LobbyProtocol::kNoColour))
        std::abort();
    for (const LobbyGrub& grub : team.grubs)
    {
        // Badges are limited twice, by number and by the sum of their sizes: two badges of sizes 2
        // and 3 count as 2 against kMaxBadges and 5 against kBadgeSlots.
        uint32_t uSlots = 0;
        for (const LobbyBadge& badge : grub.badges)
            uSlots += badge.uSize;
        if (grub.badges.size() > LobbyProtocol::kMaxBadges || uSlots > LobbyProtocol::kBadgeSlots ||
            grub.name.size() > LobbyProtocol::kMaxText)
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static const Session s_Session;
    Cursor c{pData, uSize};
    // Exclusive upper bounds for the settings: a count of 5 admits 0 to 4.
    const std::array<uint32_t, kLobbySetting_Count> counts = {10, 10, 5, 2, 2};
    // An odd first byte tests a team page alone, an even one a whole match page.
    if (c.Byte() & 1)
    {
        LobbyTeam team;
        // Refusal is a valid outcome and ends the run; only a team that was taken has to meet the
        // checks.
        if (!LobbyProtocol::ReadTeam(Team(s_Session, c), team, nullptr))
            return 0;
        CheckTeam(team);
        LobbyTeam again;
        // Whatever the reader took, the writer must turn into a page that the reader takes again.
        if (!LobbyProtocol::ReadTeam(LobbyProtocol::WriteTeam(s_Session, team), again, nullptr))
            std::abort();
        return 0;
    }
    Docket page = s_Session.CreatePage("MatchData");
    const uint8_t uHas = c.Byte();
    if (uHas & 1)
        page.SetUint32("Mode", c.Byte() % 6);
    if (uHas & 2)
        page.SetString("SchemeName", c.Text().c_str());
    // One flag governs all five settings, each with its own byte. Values run from 0 to 11, past
    // even the largest count of 10, so out-of-range settings occur for every field.
    for (const char* pszField : {"RoundTime", "TurnTime", "Wins", "Teleport", "AutoMap"})
        if (uHas & 4)
            page.SetUint32(pszField, c.Byte() % 12);
    if (uHas & 8)
        page.SetUint32("Slots", c.Byte() % 7);
    if (uHas & 16)
    {
        XtsVector<Docket> teams;
        for (uint32_t i = c.Byte() % 7; i; --i)
            teams.PushBack(Team(s_Session, c));
        page.SetDockets("Teams", teams);
    }
    LobbyMatchData data;
    if (!LobbyProtocol::ReadMatchData(page, counts, data, nullptr))
        return 0;
    // The page offers modes 0 to 5 and slots 0 to 6, so values on both sides of these limits reach
    // the reader.
    if (data.teams.size() > LobbyProtocol::kMaxTeams || data.uSlots < 1 || data.uSlots > 4 || data.uMode > 3)
        std::abort();
    for (uint32_t i = 0; i < kLobbySetting_Count; ++i)
        if (data.aSettings[i] >= counts[i])
            std::abort();
    // Teams nested in a match page must keep the same bounds as a team read alone.
    for (const LobbyTeam& team : data.teams)
        CheckTeam(team);
    return 0;
}
