// The placed objects' records as the editor writes them: the bytes of each
// type, the container's block, clearing, copies that keep their own slot
// table, the array factory's limits, and the placed objects reaching the
// live round of the editor's own match.
#include <gtest/gtest.h>

#include <string>

#include <cstdint>
#include <vector>

#include "grubs/LandscapeEditor/LandscapeEditor.h"
#include "grubs/LandscapeEditor/UserLandscapeData.h"
#include "grubs/Match/MatchSpec.h"
#include "support/AssertCatcher.h"
#include "xbase/XBoundedReader.h"

namespace
{
UserLandscapeObject* Place(UserLandscapeData& data, uint32_t uType, float x, float y)
{
    UserLandscapeObject* pObject = data.AddObject(uType);
    if (pObject)
        pObject->SetPosition({x, y});
    return pObject;
}

// A match spec with the editor's round open in the live round, as the
// editor's session leaves it, and the editor that made it.
class UserLandscapeRecordsInRound : public testing::Test
{
protected:
    void SetUp() override
    {
        MatchSpec::ResetForTests();
        m_pEditor = static_cast<LandscapeEditor*>(LandscapeEditor::QorCreate());
        m_pEditor->AddRef();
        m_pEditor->BuildMatchSpec();
        m_pEditor->OpenEditorRound();
    }
    void TearDown() override
    {
        m_pEditor->Release();
        MatchSpec::ResetForTests();
        // No report of the match spec's (a state or a list index); the
        // construction graphics and the background have no resource
        // manager here and say so.
        for (const std::string& report : m_Reports.Reports())
            EXPECT_TRUE(report.find("g_State") == std::string::npos && report.find("Count") == std::string::npos &&
                        report.find("Index") == std::string::npos)
                << report;
    }
    AssertCatcher m_Reports;
    LandscapeEditor* m_pEditor = nullptr;
};
} // namespace

TEST(UserLandscapeRecords, EachTypeWritesItsRecordAndAnEmptyContainerItsHeader)
{
    const uint32_t auBytes[UserLandscapeData::kNumTypes] = {11, 10, 8, 8, 9, 13, 8};
    for (uint32_t t = 0; t < UserLandscapeData::kNumTypes; ++t)
    {
        UserLandscapeData data;
        ASSERT_NE(Place(data, t, 1.0f, 2.0f), nullptr) << t;
        std::vector<uint8_t> record;
        data.GetObject(t, 0)->Write(&record);
        EXPECT_EQ(record.size(), auBytes[t]) << t;
        std::vector<uint8_t> block;
        data.Write(&block);
        // Theme, count, type word, record.
        EXPECT_EQ(block.size(), 8u + 4u + auBytes[t]) << t;
    }
    UserLandscapeData empty;
    empty.SetThemeHash(0x11223344u);
    std::vector<uint8_t> block;
    empty.Write(&block);
    EXPECT_EQ(block, (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0}));
}

TEST(UserLandscapeRecords, AMineAndAGrubReadBackCountedAndActiveInTheirFirstSlots)
{
    UserLandscapeData data;
    auto* pGrub = static_cast<UserLandscapeGrub*>(Place(data, UserLandscapeObject::kType_Grub, 10.0f, 20.0f));
    pGrub->SetTeam(2);
    pGrub->SetSlot(3);
    Place(data, UserLandscapeObject::kType_Mine, 30.0f, 40.0f);
    std::vector<uint8_t> block;
    data.Write(&block);

    UserLandscapeData back;
    XBoundedReader reader(block.data(), static_cast<uint32_t>(block.size()));
    std::string reason;
    ASSERT_EQ(back.Read(reader, &reason), S_OK) << reason;
    const uint32_t auCounts[UserLandscapeData::kNumTypes] = {1, 0, 1, 0, 0, 0, 0};
    for (uint32_t t = 0; t < UserLandscapeData::kNumTypes; ++t)
        EXPECT_EQ(back.GetNumObjects(t), auCounts[t]) << t;
    EXPECT_TRUE(back.GetObject(UserLandscapeObject::kType_Grub, 0)->IsActive());
    EXPECT_TRUE(back.GetObject(UserLandscapeObject::kType_Mine, 0)->IsActive());
    EXPECT_EQ(back.GetGrub(0).GetTeam(), 2);
    EXPECT_EQ(back.GetGrub(0).GetSlot(), 3);
    EXPECT_EQ(back.GetObject(UserLandscapeObject::kType_Mine, 0)->GetX(), 30.0f);

    // Cleared, nothing is written though the objects keep their places.
    back.ClearObjects();
    std::vector<uint8_t> cleared;
    back.Write(&cleared);
    EXPECT_EQ(cleared.size(), 8u);
    EXPECT_EQ(back.GetObject(UserLandscapeObject::kType_Mine, 0)->GetX(), 30.0f);
}

TEST(UserLandscapeRecords, ACopyHasItsOwnObjects)
{
    UserLandscapeData data;
    Place(data, UserLandscapeObject::kType_Barrel, 5.0f, 6.0f);
    UserLandscapeData copy(data);
    UserLandscapeData assigned;
    assigned = data;
    for (UserLandscapeData* pCopy : {&copy, &assigned})
    {
        EXPECT_EQ(pCopy->GetNumObjects(UserLandscapeObject::kType_Barrel), 1u);
        // Moving the copy's barrel leaves the original's where it was: the
        // copy's slots are its own.
        pCopy->GetObject(UserLandscapeObject::kType_Barrel, 0)->SetX(99.0f);
        EXPECT_EQ(data.GetObject(UserLandscapeObject::kType_Barrel, 0)->GetX(), 5.0f);
        EXPECT_NE(pCopy->GetObject(UserLandscapeObject::kType_Barrel, 0),
                  data.GetObject(UserLandscapeObject::kType_Barrel, 0));
    }
}

TEST(UserLandscapeRecords, TheFactoryMakesArraysOfTheFirstFourTypesWithinItsSize)
{
    AssertCatcher reports;
    for (uint32_t uSize : {0u, 33u})
    {
        UserLandscapeObjectArray a = UserLandscapeObjectArrayFactory::Create(UserLandscapeObject::kType_Mine, uSize);
        EXPECT_EQ(a.pFirst, nullptr) << uSize;
    }
    UserLandscapeObjectArray magnets =
        UserLandscapeObjectArrayFactory::Create(UserLandscapeObject::kType_Electromagnet, 2);
    EXPECT_EQ(magnets.pFirst, nullptr);
    EXPECT_EQ(reports.Count(), 3u);

    for (uint32_t t = 0; t < 4; ++t)
    {
        UserLandscapeObjectArray a = UserLandscapeObjectArrayFactory::Create(t, 32);
        ASSERT_NE(a.pFirst, nullptr) << t;
        EXPECT_EQ(a.uCount, 32u);
        for (uint32_t i = 0; i < a.uCount; ++i)
        {
            EXPECT_EQ(a.Get(i)->GetType(), t);
            EXPECT_FALSE(a.Get(i)->IsActive());
        }
        UserLandscapeObjectArrayFactory::Delete(a);
        EXPECT_EQ(a.pFirst, nullptr);
    }
    EXPECT_EQ(reports.Count(), 3u);
}

TEST_F(UserLandscapeRecordsInRound, PlacedObjectsReachTheLiveRoundAndRaiseItsCounts)
{
    UserLandscapeData data;
    // The scheme's five mines stay five with two placed and become six with
    // six placed.
    MatchSpec::SetRoundMines(0, 5);
    Place(data, UserLandscapeObject::kType_Mine, 1.0f, 2.0f);
    Place(data, UserLandscapeObject::kType_Mine, 3.0f, 4.0f);
    data.ApplyToRound();
    EXPECT_EQ(MatchSpec::GetActiveRoundMines(), 5);
    EXPECT_EQ(MatchSpec::GetActiveRoundMineList(), 2u);
    EXPECT_EQ(MatchSpec::GetActiveRoundMinePosition(1).x, 3.0f);
    for (int i = 0; i < 4; ++i)
        Place(data, UserLandscapeObject::kType_Mine, 5.0f, 6.0f);
    data.ApplyToRound();
    EXPECT_EQ(MatchSpec::GetActiveRoundMines(), 6);
    EXPECT_EQ(MatchSpec::GetActiveRoundMineList(), 6u);

    // A sentry gun of no alliance (4) reaches the round as 255, one of
    // alliance 2 as 2.
    auto* pGun = static_cast<UserLandscapeSentryGun*>(Place(data, UserLandscapeObject::kType_SentryGun, 7.0f, 8.0f));
    pGun->SetAlliance(UserLandscapeAlliedObject::kNoAlliance);
    static_cast<UserLandscapeSentryGun*>(Place(data, UserLandscapeObject::kType_SentryGun, 9.0f, 1.0f))
        ->SetAlliance(2);
    auto* pMagnet =
        static_cast<UserLandscapeElectromagnet*>(Place(data, UserLandscapeObject::kType_Electromagnet, 2.0f, 3.0f));
    pMagnet->SetPolarity(1);
    auto* pThing =
        static_cast<UserLandscapePhysicsObject*>(Place(data, UserLandscapeObject::kType_PhysicsObject, 4.0f, 5.0f));
    pThing->SetRotation(0.5f);
    pThing->SetMeshIndex(3);
    Place(data, UserLandscapeObject::kType_PlugHole, 6.0f, 7.0f);
    Place(data, UserLandscapeObject::kType_Barrel, 8.0f, 9.0f);
    data.ApplyToRound();
    EXPECT_EQ(MatchSpec::GetActiveRoundSentryGunList(), 2u);
    EXPECT_EQ(MatchSpec::GetActiveRoundSentryGunAlliance(0), 255);
    EXPECT_EQ(MatchSpec::GetActiveRoundSentryGunAlliance(1), 2);
    EXPECT_EQ(MatchSpec::GetActiveRoundMagnetList(), 1u);
    EXPECT_EQ(MatchSpec::GetActiveRoundMagnetPolarity(0), 1);
    EXPECT_EQ(MatchSpec::GetActiveRoundMagnets(), 1);
    EXPECT_EQ(MatchSpec::GetActiveRoundPhysicsObjectList(), 1u);
    EXPECT_EQ(MatchSpec::GetActiveRoundPhysicsObjectRotation(0), 0.5f);
    EXPECT_EQ(MatchSpec::GetActiveRoundPhysicsObjectMeshIndex(0), 3);
    EXPECT_EQ(MatchSpec::GetActiveRoundPlugHoleList(), 1u);
    EXPECT_EQ(MatchSpec::GetActiveRoundBarrelList(), 1u);
    EXPECT_EQ(MatchSpec::GetActiveRoundBarrels(), 1);
}
