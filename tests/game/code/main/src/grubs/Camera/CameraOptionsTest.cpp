// The generated game options hold every camera key the cameras read, and
// the cameras run on them without a report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestRootStorage.h"
#include "grubs/Camera/CameraHelpers.h"
#include "grubs/Camera/CropToFitCamera.h"
#include "grubs/Camera/TargetCam.h"
#include "grubs/Camera/TrackingCamera.h"
#include "grubs/framework/GameOptions.h"
#include "script/ScriptDatum.h"
#include "script/ScriptReport.h"
#include "support/AssertCatcher.h"
#include "support/TestPaths.h"
#include "xbase/QorPtr.h"

namespace
{
// Checks the generated game options against the keys the cameras need. CameraPaths builds the list
// of keys, the test loads the real scripts and looks each one up, then runs three camera
// behaviours on the loaded values. The report, the options and the helpers' remembered values are
// shared state, so they are set up before the load and torn down at the end of the inner block.
// The count of live Datum objects must then be back where it started.
struct Path
{
    // Up to four nested names, outermost first. Entries left out of the braces are null, which
    // marks the end of a shorter path.
    const char* c[4];
};

// Every "Camera" path the helpers, the base and the behaviours read.
std::vector<Path> CameraPaths()
{
    std::vector<Path> paths = {
        {{"UserInputOpticalZoomInc"}},       {{"UserInputOpticalZoomMax"}},
        {{"TrackingMinInterestLevel"}},      {{"TrackingMinLookTimeEqual"}},
        {{"TrackingMinLookTimeMore"}},       {{"TrackingMinLookTimeInactive"}},
        {{"TrackCam", "InitialPositionBlendSpeed"}}, {{"TrackCam", "InitialLookAtBlendSpeed"}},
        {{"TrackCam", "LookAtBlendSpeedInc"}},       {{"TrackCam", "LookAtBlendSpeedMax"}},
        {{"TrackCam", "SmoothTrackMaxSpeed"}},       {{"TrackCam", "SmoothTrackTime"}},
        {{"CropCam", "ZoomChangeTime"}},
    };
    // TrackCam is missing here because its blend speeds have their own keys in the list above,
    // with initial, increment and maximum values.
    for (const char* pszCam : {"DefaultCam", "TargetCam", "CropCam"})
    {
        paths.push_back({{pszCam, "PositionBlendSpeed"}});
        paths.push_back({{pszCam, "LookAtBlendSpeed"}});
    }
    for (const char* pszBand : {"Close", "Mid", "Far"})
    {
        paths.push_back({{pszBand, "Distance"}});
        paths.push_back({{pszBand, "ShakeFactor"}});
        // Looping over the enum and asking the helper for each name keeps this list in step when
        // an offset is added.
        for (uint32_t i = 0; i < kLandOffset_Num; ++i)
            paths.push_back({{pszBand, "LandscapeOffsets", CameraHelpers::GetLandscapeOffsetName(i)}});
        for (const char* pszCam : {"DefaultCam", "TrackCam", "TargetCam", "CropCam"})
        {
            paths.push_back({{pszBand, pszCam, "LookDelay"}});
            paths.push_back({{pszBand, pszCam, "OffsetY"}});
            paths.push_back({{pszBand, pszCam, "Bounds", "Hori"}});
            paths.push_back({{pszBand, pszCam, "Bounds", "Vert"}});
        }
    }
    return paths;
}
} // namespace

TEST(CameraOptionsTest, TheGeneratedOptionsHoldEveryCameraKey)
{
    // Taken before anything is loaded, and compared only after the inner block has destroyed the
    // cameras and the storage.
    const int32_t nLive = Script::Datum::GetLiveCount();
    {
        TestRootStorage storage(std::string(QOR_DATA_ROOT) + "/commondata", "scripts");
        Script::InitReport();
        GameOptions::Init();
        // Created before Load, so the final count covers faults raised while loading as well as
        // those of the camera steps.
        AssertCatcher asserts;
        GameOptions::Load();
        for (const Path& p : CameraPaths())
        {
            // The null tail of a short path is passed on as it is.
            const Script::Datum* pDatum = GameOptions::GetCameraDatum(p.c[0], p.c[1], p.c[2], p.c[3]);
            EXPECT_NE(pDatum, nullptr) << p.c[0] << "." << (p.c[1] ? p.c[1] : "") << "." << (p.c[2] ? p.c[2] : "")
                                       << "." << (p.c[3] ? p.c[3] : "");
        }
        // Increasing distances, so no band is empty.
        CameraHelpers::ForgetOptions();
        // The order must be strict, since two equal distances would leave no range to blend over.
        EXPECT_LT(CameraHelpers::GetZoomDistance(kZoomType_Close), CameraHelpers::GetZoomDistance(kZoomType_Mid));
        EXPECT_LT(CameraHelpers::GetZoomDistance(kZoomType_Mid), CameraHelpers::GetZoomDistance(kZoomType_Far));

        // The behaviours run a few steps on them without a report.
        QorPtr<TrackingCamera> pTrack(QorNewTask<TrackingCamera>());
        QorPtr<TargetCam> pTarget(QorNewTask<TargetCam>());
        QorPtr<CropToFitCamera> pCrop(QorNewTask<CropToFitCamera>());
        // The casts give the three pointers one common type, which the braced list needs.
        for (LocalCamera* pCam : {static_cast<LocalCamera*>(pTrack.Get()), static_cast<LocalCamera*>(pTarget.Get()),
                                  static_cast<LocalCamera*>(pCrop.Get())})
        {
            pCam->Initialise();
            pCam->WritePosition(384, 300, 450);
            pCam->WriteLookAt(384, 280, 0);
            // The desired values differ from the current ones, so the steps really blend and read
            // the speeds and delays.
            pCam->WriteDesiredPosition(300, 320, 500);
            pCam->WriteDesiredLookAt(300, 300, 0);
            // Thirty steps of 33 ms, up to time 990.
            for (uint32_t t = 33; t < 1000; t += 33)
            {
                pCam->LogicalUpdate(t);
                pCam->GraphicalUpdate(t);
            }
        }
        EXPECT_EQ(asserts.Count(), 0u) << (asserts.Count() ? asserts.Reports().front() : "");
        EXPECT_EQ(Script::GetReportCount(), 0u);
        GameOptions::Term();
        // The helpers remember option values, so these are dropped with the options and cannot
        // reach a later test.
        CameraHelpers::ForgetOptions();
        Script::TermReport();
    }
    EXPECT_EQ(Script::Datum::GetLiveCount(), nLive);
}
