// The binary form: sizes, both byte orders, bounds, the stored state, and
// the reader committing only a whole match spec that holds.
#include <gtest/gtest.h>

#include <functional>
#include <cstring>
#include <string>

#include "MatchSpecTestSupport.h"
#include "grubs/Match/FlowLogic.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/MatchSpecCheck.h"
#include "grubs/framework/GameFlow.h"
#include "grubs/framework/GameIds.h"
#include "support/AssertCatcher.h"
#include "support/MatchSpecBuild.h"
#include "xbase/Rezur.h"

using namespace MatchSpec;
using MatchSpecTest::ReadBytes;
using MatchSpecTest::WriteBytes;
using MatchSpecBinaryTest = MatchSpecTest::Fixture;

TEST_F(MatchSpecBinaryTest, AnOpenedEmptyMatchSpecIs199Bytes)
{
    Begin();
    OpenMatch();
    const std::string bytes = WriteBytes(false);
    EXPECT_EQ(bytes.size(), 199u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 0x00);
    // The state follows the tag; the round index closes the stream.
    EXPECT_EQ(bytes.substr(6, 4), std::string("\x02\0\0\0", 4));
    EXPECT_EQ(bytes.substr(195), std::string("\xFF\xFF\xFF\xFF", 4));
}

TEST_F(MatchSpecBinaryTest, BothByteOrdersReadBackFieldForField)
{
    MatchSpecBuild::FillMaximal();
    const std::string expected = MatchSpecTest::DescribeLive();
    const std::string little = WriteBytes(false), big = WriteBytes(true);
    ASSERT_EQ(little.size(), big.size());
    EXPECT_EQ(little.substr(0, 6), std::string("\xFF\x00\xEF\xBE\xAD\xDE", 6));
    EXPECT_EQ(big.substr(0, 6), std::string("\x00\xFF\xDE\xAD\xBE\xEF", 6));
    // The first GUID's Data1, Data2 and Data3 swap; its Data4 does not.
    const size_t Guid = 2 + 8 + 4 + 2 + 8;
    EXPECT_EQ(little.substr(Guid, 16), std::string("\x44\x33\x22\x11\x66\x55\x88\x77\x01\x02\x03\x04\x05\x06\x07\x08", 16));
    EXPECT_EQ(big.substr(Guid, 16), std::string("\x11\x22\x33\x44\x55\x66\x77\x88\x01\x02\x03\x04\x05\x06\x07\x08", 16));
    for (const std::string* pBytes : {&little, &big})
    {
        MatchSpec::ResetForTests();
        ASSERT_EQ(ReadBytes(*pBytes), S_OK) << GetLastRefusal();
        EXPECT_TRUE(MatchSpecTest::Same(MatchSpecTest::DescribeLive(), expected));
        EXPECT_EQ(GetSpecTag(), 0xDEADBEEFu);
        EXPECT_EQ(GetState(), kState_Match_Open);
        EXPECT_EQ(g_Ms.m_Match.MatchFlags.GetCount(), 11u);
        EXPECT_EQ(g_Ms.m_Match.MatchFlags[10], 30);
    }
    // The stored state is restored: ready to be locked.
    AssertCatcher asserts;
    LockMatch();
    EXPECT_EQ(asserts.Count(), 0u);
}

namespace
{
// Offsets in the form of a match spec opened after start-up with one
// script: mark 2, tag and state 8, header up to the Scripts count 62.
constexpr size_t kScriptsCount = 2 + 8 + 4 + 2 + 8 + 32 + 30;
} // namespace

TEST_F(MatchSpecBinaryTest, BoundsOfStringsAndListsAsATableOfReads)
{
    Begin();
    OpenMatch();
    SetScript(0, "x");
    const std::string base = WriteBytes(false);
    ASSERT_EQ(base.size(), 199u + 6u);
    auto WithScript = [&](uint32_t Length) {
        std::string bytes = base.substr(0, kScriptsCount);
        const uint32_t Count = 1, n = Length + 1;
        bytes.append(reinterpret_cast<const char*>(&Count), 4);
        bytes.append(reinterpret_cast<const char*>(&n), 4);
        bytes.append(Length, 's');
        bytes.push_back('\0');
        bytes += base.substr(kScriptsCount + 10);
        return bytes;
    };
    // A script whose count field and bytes are given as they stand.
    auto WithRawScript = [&](uint32_t n, const std::string& text) {
        std::string bytes = base.substr(0, kScriptsCount);
        const uint32_t Count = 1;
        bytes.append(reinterpret_cast<const char*>(&Count), 4);
        bytes.append(reinterpret_cast<const char*>(&n), 4);
        bytes += text;
        bytes += base.substr(kScriptsCount + 10);
        return bytes;
    };
    // Teams, then Alliances, then Rounds counts follow the 16 bytes of
    // MatchFlags and IdleScenes after the scripts.
    const size_t Teams = kScriptsCount + 10 + 15 + 1;
    auto WithCount = [&](size_t At, uint32_t Count) {
        std::string bytes = base;
        bytes.replace(At, 4, reinterpret_cast<const char*>(&Count), 4);
        return bytes;
    };
    const struct
    {
        const char* pszWhat;
        std::string Bytes;
        bool bReads;
    } aCases[] = {
        {"1022 characters", WithScript(1022), true},
        {"1023 characters", WithScript(1023), false},
        {"length 0", WithRawScript(0, ""), true},
        {"text without its 00", WithRawScript(2, "ab"), true},
        {"text of only its 00", WithRawScript(1, std::string(1, '\0')), true},
        {"5 teams", WithCount(Teams, 5), false},
        {"18 rounds", WithCount(Teams + 8, 18), false},
        {"11 scripts", WithCount(kScriptsCount, 11), false},
        {"cut short", base.substr(0, 150), false},
        {"the whole", base, true},
    };
    MatchSpecBuild::Fill(2, 3, 2, 8, false);
    const std::string before = MatchSpecTest::DescribeLive();
    for (const auto& c : aCases)
    {
        HRESULT hr = ReadBytes(c.Bytes);
        EXPECT_EQ(XSUCCEEDED(hr), c.bReads) << c.pszWhat;
        if (c.bReads)
        {
            EXPECT_EQ(g_Ms.m_Match.Scripts.GetCount(), 1u) << c.pszWhat;
            if (std::string(c.pszWhat) == "text of only its 00" || std::string(c.pszWhat) == "length 0")
            {
                EXPECT_EQ(g_Ms.m_Match.Scripts[0].GetLength(), 0u) << c.pszWhat;
            }
            if (std::string(c.pszWhat) == "text without its 00")
            {
                EXPECT_STREQ(g_Ms.m_Match.Scripts[0], "ab");
            }
            EXPECT_EQ(GetSpecTag(), 0u);
            MatchSpecBuild::Fill(2, 3, 2, 8, false);
            continue;
        }
        EXPECT_EQ(hr, static_cast<HRESULT>(0x80004005)) << c.pszWhat;
        EXPECT_STRNE(GetLastRefusal(), "") << c.pszWhat;
        EXPECT_TRUE(MatchSpecTest::Same(MatchSpecTest::DescribeLive(), before)) << c.pszWhat;
        EXPECT_EQ(GetSpecTag(), 0xDEADBEEFu) << c.pszWhat;
        EXPECT_EQ(GetState(), kState_Match_Open) << c.pszWhat;
    }
    EXPECT_EQ(std::string(WithScript(1022)).size(), base.size() + 1022 - 1);
}

// A form cut anywhere is refused and leaves the match spec as it was, also
// inside the runs of fields the validity pass only measures (grubs,
// equipment entries, the live round).
TEST_F(MatchSpecBinaryTest, EveryCutOfAFullFormIsRefused)
{
    MatchSpecBuild::Fill(2, 2, 2, 5, true);
    const std::string form = WriteBytes(false);
    MatchSpecBuild::Fill(3, 1, 1, 4, false);
    SetSpecTag(0x1234u);
    const std::string before = MatchSpecTest::DescribeLive();
    for (size_t n = 0; n < form.size(); ++n)
    {
        ASSERT_EQ(ReadBytes(form.substr(0, n)), static_cast<HRESULT>(0x80004005)) << n;
        ASSERT_EQ(GetSpecTag(), 0x1234u) << n;
        if (n % 97 == 0)
        {
            ASSERT_TRUE(MatchSpecTest::Same(MatchSpecTest::DescribeLive(), before)) << n;
        }
    }
    EXPECT_EQ(ReadBytes(form), S_OK) << GetLastRefusal();
}

// Item names are most of the form and are measured as a run: a count of
// 1024 or more in one is refused with the same reason as in any other
// string, both early in the form and among the last bytes, in both byte
// orders, and leaves the match spec as it was.
TEST_F(MatchSpecBinaryTest, ABrokenItemNameIsRefusedLikeAnyString)
{
    auto Entry = [](uint32_t r, uint32_t t, uint32_t e) -> XString& {
        return g_Ms.m_Match.Rounds[r].Teams[t].Equipment[e].Name;
    };
    MatchSpecBuild::Fill(4, 4, 3, 6, true);
    Entry(0, 1, 5) = "EarlyItemName";
    Entry(2, 3, 60) = "LastItemName";
    const std::string forms[] = {WriteBytes(false), WriteBytes(true)};
    const struct
    {
        const char* pszName;
        uint32_t Value;
        const char* pszReason;
    } aCases[] = {
        {"EarlyItemName", 1024, "a string count of 1024 (0 to 1023)"},
        {"LastItemName", 1024, "a string count of 1024 (0 to 1023)"},
        {"LastItemName", 0xFFFFFFFFu, "a string count of 4294967295 (0 to 1023)"},
    };
    MatchSpecBuild::Fill(2, 3, 2, 8, false);
    SetSpecTag(9);
    const std::string before = MatchSpecTest::DescribeLive();
    for (const std::string& form : forms)
        for (const auto& c : aCases)
        {
            const bool bReversed = &form != &forms[0];
            const size_t At = form.find(std::string(c.pszName) + '\0');
            ASSERT_NE(At, std::string::npos) << c.pszName;
            std::string crafted = form;
            const uint32_t Count = bReversed ? __builtin_bswap32(c.Value) : c.Value;
            crafted.replace(At - 4, 4, reinterpret_cast<const char*>(&Count), 4);
            EXPECT_EQ(ReadBytes(crafted), static_cast<HRESULT>(0x80004005)) << c.pszReason;
            EXPECT_STREQ(GetLastRefusal(), c.pszReason) << bReversed;
            EXPECT_TRUE(MatchSpecTest::Same(MatchSpecTest::DescribeLive(), before)) << c.pszReason;
            EXPECT_EQ(GetSpecTag(), 9u) << c.pszReason;
        }
    // Unbroken, both read back, the two odd names among the shared ones.
    for (const std::string& form : forms)
    {
        ASSERT_EQ(ReadBytes(form), S_OK) << GetLastRefusal();
        EXPECT_STREQ(Entry(0, 1, 5), "EarlyItemName");
        EXPECT_STREQ(Entry(2, 3, 60), "LastItemName");
        EXPECT_STREQ(Entry(2, 3, 59), GetSharedEquipName(59));
    }
}

// A peer's or a file's form may end a string without its 00 or give a
// string no bytes at all: n bytes with no 00 read as all n bytes, and a
// count of 0 as the empty string, whether the string is an item name (read
// as a run), a team's name or the last string of the form, in either byte
// order; a 00 inside the n bytes ends the string there.
TEST_F(MatchSpecBinaryTest, AStringWithoutItsZeroOrWithoutBytesReadsAsItsBytes)
{
    auto Entry = [](uint32_t r, uint32_t t, uint32_t e) -> XString& {
        return g_Ms.m_Match.Rounds[r].Teams[t].Equipment[e].Name;
    };
    MatchSpecBuild::Fill(4, 4, 3, 6, true);
    Entry(0, 1, 5) = "EarlyItemName";
    Entry(2, 3, 60) = "LastItemName";
    g_Ms.m_Match.Teams[1].Name = "TeamNameHere";
    const std::string Team0(static_cast<const char*>(g_Ms.m_Match.Teams[0].Name));
    const std::string forms[] = {WriteBytes(false), WriteBytes(true)};
    enum Change
    {
        kNoZero,    // the 00 becomes 'x': n bytes, none of them 00
        kNoBytes,   // count 0 and the string's bytes gone
        kZeroInside // the fifth byte becomes 00
    };
    const struct
    {
        const char* pszName;
        Change eChange;
        const char* pszRead;
    } aCases[] = {
        {"EarlyItemName", kNoZero, "EarlyItemNamex"}, {"EarlyItemName", kNoBytes, ""},
        {"LastItemName", kNoZero, "LastItemNamex"},   {"LastItemName", kNoBytes, ""},
        {"TeamNameHere", kNoZero, "TeamNameHerex"},   {"TeamNameHere", kNoBytes, ""},
        {"TeamNameHere", kZeroInside, "Team"},
    };
    for (const std::string& form : forms)
        for (const auto& c : aCases)
        {
            const bool bReversed = &form != &forms[0];
            const size_t At = form.find(std::string(c.pszName) + '\0');
            ASSERT_NE(At, std::string::npos) << c.pszName;
            std::string crafted = form;
            if (c.eChange == kNoZero)
                crafted[At + std::strlen(c.pszName)] = 'x';
            else if (c.eChange == kZeroInside)
                crafted[At + 4] = '\0';
            else
                crafted.replace(At - 4, 4 + std::strlen(c.pszName) + 1, std::string(4, '\0'));
            MatchSpecBuild::Fill(2, 3, 2, 8, false);
            ASSERT_EQ(ReadBytes(crafted), S_OK) << c.pszName << " " << c.eChange << " " << GetLastRefusal();
            const XString& read = std::string(c.pszName) == "TeamNameHere" ? g_Ms.m_Match.Teams[1].Name
                                  : std::string(c.pszName) == "EarlyItemName" ? Entry(0, 1, 5)
                                                                              : Entry(2, 3, 60);
            EXPECT_STREQ(read, c.pszRead) << c.pszName << " " << c.eChange << " " << bReversed;
            // The strings around it read as written.
            EXPECT_STREQ(Entry(2, 3, 59), GetSharedEquipName(59));
            EXPECT_STREQ(g_Ms.m_Match.Teams[0].Name, Team0.c_str());
        }
}

// Entries named after their item share the item's one block, whether made
// by InitRoundEquipment or read from a form; any other name has a block of
// its own, and entries are found by item either way.
TEST_F(MatchSpecBinaryTest, EquipmentNamesShareOneBlockPerItem)
{
    MatchSpecBuild::Fill(2, 2, 2, 5, false);
    auto Entry = [](uint32_t r, uint32_t t, uint32_t e) -> XString& {
        return g_Ms.m_Match.Rounds[r].Teams[t].Equipment[e].Name;
    };
    for (uint32_t e : {0u, 1u, 30u, 60u})
        EXPECT_EQ(static_cast<const char*>(Entry(1, 1, e)),
                  static_cast<const char*>(GetSharedEquipName(static_cast<int32_t>(e))));
    EXPECT_TRUE(GetSharedEquipName(-1).IsEmpty());
    EXPECT_TRUE(GetSharedEquipName(61).IsEmpty());
    Entry(0, 1, 3) = "NotAnItem";
    // Another spelling of an item is its own text, still found by item.
    Entry(1, 0, 1).MakeLower();
    SetRoundTeamEquip(1, 0, 1, 9, 2, true);
    const std::string form = WriteBytes(false);

    MatchSpec::ResetForTests();
    ASSERT_EQ(ReadBytes(form), S_OK) << GetLastRefusal();
    EXPECT_EQ(static_cast<const char*>(Entry(0, 0, 1)), static_cast<const char*>(Entry(1, 1, 1)));
    EXPECT_EQ(static_cast<const char*>(Entry(0, 0, 1)), static_cast<const char*>(GetSharedEquipName(1)));
    EXPECT_STREQ(Entry(0, 1, 3), "NotAnItem");
    EXPECT_EQ(Entry(0, 1, 3).GetShareCount(), 1u);
    EXPECT_NE(static_cast<const char*>(Entry(1, 0, 1)), static_cast<const char*>(GetSharedEquipName(1)));
    XString lower = GetSharedEquipName(1);
    lower.MakeLower();
    EXPECT_STREQ(Entry(1, 0, 1), lower);
    EXPECT_EQ(GetRoundTeamEquipAmmo(1, 0, 1), 9u);
    EXPECT_EQ(GetRoundTeamEquipAmmo(0, 0, 1), GetRoundTeamEquipAmmo(1, 1, 1));
}

// Each crafted file breaks one rule a match spec from a file or a peer
// must hold; each is refused and leaves the previous match spec as it was.
TEST_F(MatchSpecBinaryTest, CraftedFilesBreakingARuleAreRefusedWhole)
{
    const bool bRegister = QorGetRezur()->FindClass(&CLSID_GameFlow) == nullptr;
    if (bRegister)
        QorGetRezur()->RegisterClass(&GameFlow::c_class);
    const struct
    {
        const char* pszWhat;
        std::function<void()> Break;
        const char* pszReason;
    } aCases[] = {
        {"state 10", [] { SetState(static_cast<eState>(10)); }, "state 10"},
        {"round index past the rounds", [] { g_Ms.m_CurrentRound = 2; }, "current round index 2"},
        {"round index below -1", [] { g_Ms.m_CurrentRound = -2; }, "current round index -2"},
        {"alliance naming team 3 of 3", [] { g_Ms.m_Match.Alliances[1].Teams[0] = 3; }, "alliance 1 names team 3"},
        {"team in two alliances",
         [] {
             g_Ms.m_Match.Alliances[0].Teams.SetCount(2);
             g_Ms.m_Match.Alliances[0].Teams[1] = 2;
         },
         "team 2 is in 2 alliances"},
        {"team in no alliance", [] { g_Ms.m_Match.Alliances[2].Teams.SetCount(0); }, "team 2 is in 0 alliances"},
        {"round of two teams", [] { g_Ms.m_Match.Rounds[1].Teams.SetCount(2); }, "round 1 has 2 teams"},
        {"round team of more grubs",
         [] { g_Ms.m_Match.Rounds[0].Teams[2].Grubs.SetCount(4); },
         "round 0 team 2 has 4 grubs"},
        {"no rope swings", [] { g_Ms.m_Match.Rounds[1].NumRopeSwings = 0; }, "round 1 has no rope swings"},
        {"match logic of the wrong base", [] { SetMatchLogicClass(CLSID_GameFlow); }, "is not a BaseMatchLogic"},
        {"round-end screen of the wrong base",
         [] { SetRoundRoundEndScreenClass(1, CLSID_GameFlow); },
         "round 1: RoundEndScreenClass names a class that is not a BaseBriefLogic"},
        {"grub placer of the wrong base",
         [] { SetRoundGrubPlacerClass(1, CLSID_GameFlow); },
         "round 1: GrubPlacerClass names a class that is not a BaseGrubPlacerLogic"},
    };
    for (const auto& c : aCases)
    {
        MatchSpecBuild::Fill(3, 3, 2, 6, false);
        c.Break();
        const std::string crafted = WriteBytes(c.pszWhat[0] == 'r');
        MatchSpecBuild::Fill(3, 3, 2, 6, false);
        SetSpecTag(7);
        const std::string before = MatchSpecTest::DescribeLive();
        EXPECT_EQ(ReadBytes(crafted), static_cast<HRESULT>(0x80004005)) << c.pszWhat;
        EXPECT_NE(std::string(GetLastRefusal()).find(c.pszReason), std::string::npos)
            << c.pszWhat << ": " << GetLastRefusal();
        EXPECT_TRUE(MatchSpecTest::Same(MatchSpecTest::DescribeLive(), before)) << c.pszWhat;
        EXPECT_EQ(GetState(), kState_Match_Open) << c.pszWhat;
        EXPECT_EQ(GetSpecTag(), 7u) << c.pszWhat;
    }
    // An identifier registered nowhere is accepted: its class may join later.
    MatchSpecBuild::Fill(3, 3, 2, 6, false);
    SetRoundTurnLogicClass(0, {0x01020304, 5, 6, {7, 8, 9, 10, 11, 12, 13, 14}});
    const std::string unknown = WriteBytes(false);
    MatchSpec::ResetForTests();
    EXPECT_EQ(ReadBytes(unknown), S_OK) << GetLastRefusal();
    // The round logic creates its round-end screen as a brief logic: one
    // is accepted.
    const bool bBrief = QorGetRezur()->FindClass(&CLSID_BaseBriefLogic) == nullptr;
    if (bBrief)
        QorGetRezur()->RegisterClass(&BaseBriefLogic::c_class);
    MatchSpecBuild::Fill(3, 3, 2, 6, false);
    SetRoundRoundEndScreenClass(1, CLSID_BaseBriefLogic);
    const std::string brief = WriteBytes(false);
    MatchSpec::ResetForTests();
    EXPECT_EQ(ReadBytes(brief), S_OK) << GetLastRefusal();
    if (bBrief)
        QorGetRezur()->UnregisterClass(&BaseBriefLogic::c_class);
    if (bRegister)
        QorGetRezur()->UnregisterClass(&GameFlow::c_class);
}

// The match data of an online game travels in one 65,536-byte page: nine
// rounds of four teams of sixteen grubs, every name twelve characters, one
// badge per grub and one script per list.
TEST_F(MatchSpecBinaryTest, ANineRoundMatchFitsTheNetworkPage)
{
    MatchSpecBuild::Fill(4, 16, 9, 12, false);
    const std::string bytes = WriteBytes(false);
    RecordProperty("OnlineSize", static_cast<int>(bytes.size()));
    std::printf("online size of a 9-round, 4-team, 16-grub match spec: %zu bytes\n", bytes.size());
    EXPECT_LE(bytes.size(), 65536u);
}

// The records' primitive encodings: a u32 comes back reversed exactly when
// the writer's byte order differs from the reader's; single bytes, GUID
// tails and text characters never change order. A list read with count 3
// of capacity 4 leaves its fourth element as it was.
TEST_F(MatchSpecBinaryTest, ByteOrderTouchesOnlyWideValuesAndShortListsKeepTheirTail)
{
    Begin();
    OpenMatch();
    SetRoundsToWin(0x01020304);
    SetIsNetworkGame(true);
    SetStoryLexiconFile("Lex");
    const std::string little = WriteBytes(false), big = WriteBytes(true);
    // Mark 2, tag 4, state 4, MatchMode 4: IsNetworkGame at 14, Replays at
    // 15, RoundsToWin at 16.
    EXPECT_EQ(little[14], 1);
    EXPECT_EQ(big[14], 1);
    EXPECT_EQ(little.substr(16, 4), std::string("\x04\x03\x02\x01", 4));
    EXPECT_EQ(big.substr(16, 4), std::string("\x01\x02\x03\x04", 4));
    EXPECT_NE(little.find(std::string("Lex\0", 4)), std::string::npos);
    EXPECT_NE(big.find(std::string("Lex\0", 4)), std::string::npos);
    // Read back by a reader of either order, both give the same record.
    for (const std::string* pBytes : {&little, &big})
    {
        MatchSpec::ResetForTests();
        ASSERT_EQ(ReadBytes(*pBytes), S_OK) << GetLastRefusal();
        EXPECT_EQ(GetRoundsToWin(), 0x01020304u);
        EXPECT_TRUE(GetIsNetworkGame());
        EXPECT_STREQ(GetStoryLexiconFile(), "Lex");
    }

    // Count 3 of capacity 4: the fourth badge keeps what it held.
    MatchSpecBuild::Fill(2, 3, 1, 6, false);
    SetTeamGrubNumBadges(0, 0, 3);
    for (uint32_t i = 0; i < 3; ++i)
        SetTeamGrubBadge(0, 0, i, "Badge");
    const std::string three = WriteBytes(false);
    g_Ms.m_Match.Teams[0].Grubs[0].Badges[3] = "Kept";
    ASSERT_EQ(ReadBytes(three), S_OK) << GetLastRefusal();
    EXPECT_EQ(GetTeamGrubNumBadges(0, 0), 3u);
    EXPECT_STREQ(g_Ms.m_Match.Teams[0].Grubs[0].Badges[2], "Badge");
    EXPECT_STREQ(g_Ms.m_Match.Teams[0].Grubs[0].Badges[3], "Kept");

    // A round team of 5 grubs for a match team of 4 reports the guard and
    // keeps its count.
    MatchSpecBuild::Fill(2, 4, 1, 6, false);
    AssertCatcher asserts;
    SetRoundTeamNumGrubs(0, 0, 5);
    EXPECT_TRUE(asserts.Saw("NumGrubs <= g_Ms.m_Match.Teams[TeamIndex].Grubs.GetCount()"));
    EXPECT_EQ(GetRoundTeamNumGrubs(0, 0), 4u);
}
