/*
 * Builds the world the camera tests run in: the unit classes are registered once per test program,
 * and each test then gets its own storage folder, script report, options and fake world hooks.
 * Option values pass from a flat map of dotted keys into a tree of Node, which Emit prints as
 * nested text; that text is written to the test folder and loaded by GameOptions. TearDown undoes
 * the work of SetUp and compares the live script datum count with the one taken at the start.
 */
#include "CameraTestSupport.h"

#include "TestRootStorage.h"
#include "grubs/Camera/CameraHelpers.h"
#include "grubs/framework/GameOptions.h"
#include "script/ScriptDatum.h"
#include "script/ScriptReport.h"
#include "xbase/QorClassManager.h"
#include "xbase/XUnit.h"

namespace
{
// The engine camera is made by class id, so every class is registered.
class CameraEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        QorRegisterAllUnitClasses();
        QorClassManager::Initialise();
    }
};
// Namespace-scope initialisation registers the environment before main runs; googletest takes
// ownership of the object and calls its SetUp once before the first test.
const ::testing::Environment* const g_pCameraEnvironment =
    ::testing::AddGlobalTestEnvironment(new CameraEnvironment);
} // namespace

bool FakeCameraWorld::GetActivitiesAtLevel(int32_t nLevel, const TrackableHandle** ppOwners, uint32_t* puCount)
{
    if (!m_bHasManager)
        return false;
    // The answer is kept in a member because the caller receives a bare pointer to it, which holds
    // until the next call. No match still returns true with a count of 0, unlike a missing
    // manager.
    m_Answer.clear();
    for (const auto& a : m_Activities)
        if (a.second >= nLevel && a.first.IsValid())
            m_Answer.push_back(a.first);
    *ppOwners = m_Answer.data();
    *puCount = uint32_t(m_Answer.size());
    return true;
}

void FakeCameraWorld::EndActivity(TrackableHandle owner)
{
    for (size_t i = 0; i < m_Activities.size(); ++i)
        if (m_Activities[i].first == owner)
        {
            // The last entry fills the gap, so table order changes: ending a in {a, b, c} leaves
            // {c, b}.
            m_Activities[i] = m_Activities.back();
            m_Activities.pop_back();
            return;
        }
}

std::map<std::string, std::string> DefaultCameraOptions()
{
    std::map<std::string, std::string> o = {
        {"TrackingMinInterestLevel", "2"},  {"TrackingMinLookTimeEqual", "1000"},
        {"TrackingMinLookTimeMore", "500"}, {"TrackingMinLookTimeInactive", "2000"},
        {"UserInputOpticalZoomInc", "0.1"}, {"UserInputOpticalZoomMax", "2.0"},
        {"DefaultCam.PositionBlendSpeed", "0.25"}, {"DefaultCam.LookAtBlendSpeed", "0.5"},
        {"TrackCam.InitialPositionBlendSpeed", "0.2"}, {"TrackCam.InitialLookAtBlendSpeed", "0.2"},
        {"TrackCam.LookAtBlendSpeedInc", "0.01"}, {"TrackCam.LookAtBlendSpeedMax", "0.5"},
        {"TrackCam.SmoothTrackMaxSpeed", "2000"}, {"TrackCam.SmoothTrackTime", "1000"},
        {"TargetCam.PositionBlendSpeed", "0.25"}, {"TargetCam.LookAtBlendSpeed", "0.5"},
        {"CropCam.PositionBlendSpeed", "0.25"}, {"CropCam.LookAtBlendSpeed", "0.5"},
        {"CropCam.ZoomChangeTime", "1000"},
    };
    const char* const kBands[] = {"Close", "Mid", "Far"};
    const char* const kDist[] = {"100", "200", "400"};
    for (int i = 0; i < 3; ++i)
    {
        const std::string b = kBands[i];
        o[b + ".Distance"] = kDist[i];
        o[b + ".ShakeFactor"] = std::to_string(i + 1);
        for (const char* k : {"Width", "Top", "Bottom", "LookAtDist", "LookAtWidth", "LookAtTop", "LookAtBottom",
                              "LookAtWaterOffsetMult"})
            o[b + ".LandscapeOffsets." + k] = "0";
        for (const char* c : {"DefaultCam", "TrackCam", "TargetCam", "CropCam"})
        {
            o[b + "." + c + ".LookDelay"] = "0";
            o[b + "." + c + ".OffsetY"] = "0";
            o[b + "." + c + ".Bounds.Hori"] = "0.8";
            o[b + "." + c + ".Bounds.Vert"] = "0.8";
        }
    }
    return o;
}

namespace
{
// Nested sections from dotted keys.
struct Node
{
    std::string value;
    std::map<std::string, Node> children;
};

void Emit(const Node& n, const std::string& indent, std::string& out)
{
    for (const auto& [name, child] : n.children)
    {
        // A node with children prints as a section and its own value is dropped, so a key must not
        // also be the prefix of another key.
        if (child.children.empty())
            out += indent + name + " = " + child.value + ";\n";
        else
        {
            out += indent + name + " =\n" + indent + "{\n";
            Emit(child, indent + "    ", out);
            out += indent + "}\n";
        }
    }
}
} // namespace

void CameraFixture::SetUp()
{
    m_nLive = Script::Datum::GetLiveCount();
    m_pStorage = new TestRootStorage(m_Dir.Path().string(), "scripts");
    Script::InitReport();
    GameOptions::Init();
    SetCameraWorldHooks(&m_World);
    SetOptions();
}

void CameraFixture::TearDown()
{
    SetCameraWorldHooks(nullptr);
    GameOptions::Term();
    CameraHelpers::ForgetOptions();
    Script::TermReport();
    delete m_pStorage;
    m_pStorage = nullptr;
    // Counted last, after options, report and storage are gone, so a datum still alive here is one
    // the test left behind.
    EXPECT_EQ(Script::Datum::GetLiveCount(), m_nLive);
}

void CameraFixture::SetOptions(const std::map<std::string, std::string>& changes)
{
    // Each call starts again from the defaults, so changes from an earlier call are lost unless
    // passed again.
    std::map<std::string, std::string> all = DefaultCameraOptions();
    for (const auto& [k, v] : changes)
        all[k] = v;
    Node root;
    for (const auto& [key, value] : all)
    {
        Node* p = &root;
        size_t start = 0;
        while (true)
        {
            const size_t dot = key.find('.', start);
            // Missing sections are created on the way down: Close.CropCam.OffsetY visits Close,
            // then CropCam, and leaves p at OffsetY.
            p = &p->children[key.substr(start, dot == std::string::npos ? std::string::npos : dot - start)];
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
        p->value = value;
    }
    std::string text = "GameOptions =\n{\n    Camera =\n    {\n";
    Emit(root, "        ", text);
    text += "    }\n}\n";
    m_Dir.Write("Scripts/GameOptions.txt", text);
    GameOptions::Load();
}
