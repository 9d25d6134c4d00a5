// The local camera's pending channel and snapshot record, the logical
// camera's whole-state record, their flags and the spectator camera.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CameraTestSupport.h"
#include "grubs/Camera/CameraIds.h"
#include "grubs/Camera/LocalCamera.h"
#include "grubs/Camera/LogicalCamera.h"
#include "support/AssertCatcher.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/QorPtr.h"
#include "xbase/Rezur.h"

namespace
{
// Shared by the local and logical cameras, which differ in the record they save. Current and
// desired values start equal, so movement in a test stems from what that test posts or writes.
template <class T>
class StoredCameraTest : public CameraFixture
{
protected:
    void SetUp() override
    {
        CameraFixture::SetUp();
        m_pCam = QorNewTask<T>();
        m_pCam->AddRef();
        m_pCam->Initialise();
        m_pCam->WritePosition(1000, 500, 200);
        m_pCam->WriteDesiredPosition(1000, 500, 200);
        m_pCam->WriteLookAt(1000, 500, 0);
        m_pCam->WriteDesiredLookAt(1000, 500, 0);
    }
    void TearDown() override
    {
        m_pCam->Release();
        CameraFixture::TearDown();
    }
    std::vector<uint8_t> Save()
    {
        // A nonzero fill makes a byte that SaveData skips differ from the zeros the tests expect.
        std::vector<uint8_t> bytes(m_pCam->GetDataSize(), 0xCD);
        EXPECT_EQ(m_pCam->SaveData(bytes.data()), bytes.size());
        return bytes;
    }
    T* m_pCam = nullptr;
};
using LocalCameraTest = StoredCameraTest<LocalCamera>;
using LogicalCameraTest = StoredCameraTest<LogicalCamera>;
} // namespace

TEST_F(LocalCameraTest, PostsArePromotedInTheLogicalStepAndAppliedInTheNextFrame)
{
    m_pCam->PostDesiredPositionX(1200);
    m_pCam->PostDesiredPositionX(1300); // the last post counts
    m_pCam->PostDesiredLookAtY(450);
    // The second post on x replaces the value and leaves the same bit set, so only two bits are
    // pending.
    EXPECT_EQ(m_pCam->GetLogicPendingBits(), LocalCamera::kPendingPosX | LocalCamera::kPendingLookY);
    // A frame before the logical step applies nothing.
    m_pCam->GraphicalUpdate(33);
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredPosition().x, 1000.0f);
    m_pCam->LogicalUpdate(33);
    EXPECT_EQ(m_pCam->GetLogicPendingBits(), 0);
    EXPECT_EQ(m_pCam->GetFramePendingBits(), LocalCamera::kPendingPosX | LocalCamera::kPendingLookY);
    m_pCam->GraphicalUpdate(66);
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredPosition().x, 1300.0f);
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredPosition().y, 500.0f);
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredLookAt().y, 450.0f);
    EXPECT_EQ(m_pCam->GetFramePendingBits(), 0);
    // 66 - 33 = 33 ms between the two frames, held in seconds.
    EXPECT_FLOAT_EQ(m_pCam->GetFrameTime(), 0.033f);
    // Frame-side posts go straight to the frame bits.
    m_pCam->PostFramePosition({1, 2, 150});
    EXPECT_EQ(m_pCam->GetFramePendingBits(), 0x0E);
    m_pCam->PostFrameLookAt({1, 2, 0});
    // The position post set three bits, 0x0E; the look-at post adds three more, 0x70, and keeps
    // the earlier ones: 0x0E | 0x70 = 0x7E.
    EXPECT_EQ(m_pCam->GetFramePendingBits(), 0x7E);
}

TEST_F(LocalCameraTest, RestoringASnapshotDiscardsAPostMadeAfterIt)
{
    EXPECT_EQ(m_pCam->GetDataSize(), 29u);
    m_pCam->PostDesiredPositionY(700);
    const std::vector<uint8_t> before = Save();
    // Byte 24 of the record holds the pending logic bits, so a post that has not been promoted yet
    // survives the save.
    EXPECT_EQ(before[24], LocalCamera::kPendingPosY);
    EXPECT_EQ(before[25], 0);
    EXPECT_EQ(before[26], 0);
    EXPECT_EQ(before[27], 0);
    // This post sets a second bit after the save; loading has to clear it, or x would become 1500
    // instead of staying at 1000.
    m_pCam->PostDesiredPositionX(1500);
    EXPECT_EQ(m_pCam->LoadData(before.data()), 29u);
    m_pCam->PostLoad();
    EXPECT_EQ(Save(), before);
    m_pCam->LogicalUpdate(33);
    m_pCam->GraphicalUpdate(66);
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredPosition().x, 1000.0f);
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredPosition().y, 700.0f);
}

TEST_F(LocalCameraTest, PostLoadResetsZoomAndLookDelayAndAnEarlierTimeSaturatesTheBlend)
{
    m_pCam->ApplyZoom(1.5f);
    m_pCam->SetDesiredZoom(1.5f);
    m_pCam->SetLookDelayTime(5000);
    // A late frame time is set first, so the 0 read after PostLoad proves a reset.
    m_pCam->GraphicalUpdate(10000);
    m_pCam->PostLoad();
    EXPECT_FLOAT_EQ(m_pCam->GetZoom(), 1.0f);
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredZoom(), 1.0f);
    EXPECT_EQ(m_pCam->GetLookDelayTime(), 0u);
    EXPECT_EQ(m_pCam->GetLastTime(), 0u);

    // A time before the last one: a huge unsigned elapsed time, a = 1.
    m_pCam->GraphicalUpdate(5000);
    m_pCam->WriteDesiredPosition(1400, 600, 300);
    // 4000 - 5000 wraps to 4294966296 in 32-bit unsigned arithmetic, and the full blend lands on
    // the desired position exactly, hence the tolerance of 0.
    m_pCam->GraphicalUpdate(4000);
    EXPECT_TRUE(m_pCam->GetPosition().IsEqual({1400, 600, 300}, 0.0f));
}

TEST_F(LocalCameraTest, FlagIndexBeyondTheLastIsReported)
{
    // Index 31 is the last bit of the 32 flags and must work; 32 is reported by both setter and
    // getter, and reads as false.
    m_pCam->SetFlag(31, true);
    EXPECT_TRUE(m_pCam->GetFlag(31));
    m_pCam->SetActive(true);
    EXPECT_TRUE(m_pCam->GetFlag(kCameraFlag_Active));
    AssertCatcher asserts;
    m_pCam->SetFlag(32, true);
    EXPECT_TRUE(asserts.Saw("uFlag < 32"));
    EXPECT_FALSE(m_pCam->GetFlag(32));
    EXPECT_TRUE(asserts.Saw("uIndex < size"));
}

TEST_F(LogicalCameraTest, TheWholeStateRoundTripsInNinetyThreeBytesAndMovesInLogicalSteps)
{
    EXPECT_EQ(m_pCam->GetDataSize(), 93u);
    m_pCam->WriteDesiredPosition(1400, 500, 200);
    EXPECT_EQ(m_pCam->LogicalUpdate(33), 33);
    // One logical step closes a quarter of the 400 gap, 1000 + 0.25 * 400 = 1100, with no
    // graphical update.
    EXPECT_FLOAT_EQ(m_pCam->GetPosition().x, 1100.0f);
    m_pCam->SetFlag(7, true);
    m_pCam->SetLookDelayTime(1234);
    m_pCam->Suspend();
    const std::vector<uint8_t> bytes = Save();
    EXPECT_EQ(bytes[92], 1);
    uint32_t uFlags = 0;
    // Flags start at byte 48; flag 7 is the mask 1 << 7 = 0x80, tested alone because other flags
    // may be set.
    std::memcpy(&uFlags, &bytes[48], 4);
    EXPECT_EQ(uFlags & 0x80u, 0x80u);

    QorPtr<LogicalCamera> pOther(QorNewTask<LogicalCamera>());
    pOther->Initialise();
    EXPECT_EQ(pOther->LoadData(bytes.data()), 93u);
    std::vector<uint8_t> again(93);
    pOther->SaveData(again.data());
    // Saving the loaded camera again and comparing records shows that LoadData restores whatever
    // SaveData writes.
    EXPECT_EQ(again, bytes);
    EXPECT_TRUE(pOther->IsSuspended());
    EXPECT_EQ(pOther->GetLookDelayTime(), 1234u);

    AssertCatcher asserts;
    m_pCam->SetFlag(32, true);
    EXPECT_EQ(asserts.Count(), 1u);
}

TEST_F(LogicalCameraTest, EveryCameraClassIsCreatedByItsClassId)
{
    for (const GUID* pId : {&CLSID_LocalCamera, &CLSID_LogicalCamera, &CLSID_LocalSpectatorCam, &CLSID_TrackingCamera,
                            &CLSID_TargetCam, &CLSID_CropToFitCamera})
    {
        IXUnknown* pUnknown = QorGetRezur()->CreateInstance(*pId);
        // ASSERT stops the test here, since the next calls would go through a null pointer.
        ASSERT_NE(pUnknown, nullptr);
        pUnknown->AddRef();
        pUnknown->Release();
    }
    QorPtr<LocalSpectatorCam> pSpectator(QorNewTask<LocalSpectatorCam>());
    EXPECT_STREQ(pSpectator->GetName(), "DefaultCam");
}

TEST_F(LogicalCameraTest, TwoEqualRunsEndInEqualState)
{
    auto run = [] {
        // Each run has its own camera, and its orders come from the step number alone, so
        // differing bytes would mean hidden state or uninitialised data.
        QorPtr<LogicalCamera> pCam(QorNewTask<LogicalCamera>());
        pCam->Initialise();
        pCam->WritePosition(500, 400, 300);
        pCam->WriteLookAt(500, 380, 0);
        std::vector<uint8_t> bytes(pCam->GetDataSize());
        for (uint32_t i = 1; i <= 600; ++i)
        {
            // At i = 50 this orders x = 300 + 1850 = 2150, y = 200 + 550 = 750 and z = 150 + 1 *
            // 40 = 190.
            if (i % 50 == 0)
                pCam->SetDesiredPosition(float(300 + (i * 37) % 3000), float(200 + (i * 11) % 1500), 150.0f + float(i % 7) * 40.0f);
            if (i % 70 == 0)
                pCam->SetDesiredLookAt(float(100 + (i * 53) % 3500), float((i * 13) % 1800), 0.0f);
            pCam->LogicalUpdate(i * 33);
        }
        pCam->SaveData(bytes.data());
        return bytes;
    };
    EXPECT_EQ(run(), run());
}
