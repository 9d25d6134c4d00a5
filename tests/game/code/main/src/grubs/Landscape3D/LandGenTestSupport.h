// Fixtures of the land-making tests: a folder mounted under the roots the
// generator reads ("scripts:", "level:", "common:", "theme:"), the four
// landscape masks and the master file written through the mask writer, a
// theme's edge and crust files written from images built here, and a world
// with the landscape service, its visual landscape and the generator.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "grubs/Landscape3D/EdgeSpanArray.h"
#include "grubs/Landscape3D/LandData.h"
#include "grubs/Landscape3D/LandscapeMask.h"
#include "grubs/Landscape3D/RandomLandscape.h"
#include "support/TempDir.h"

class LandscapeMan;
class TaskManager;
class XFileSystemStorage;
class XMultiStorage;

namespace landgen_test
{
constexpr uint32_t W = 1536;
constexpr uint32_t H = 768;

// FNV-1a over bytes.
uint64_t Digest(const void* pData, size_t nBytes, uint64_t uHash = 1469598103934665603ull);

// How many logic draws lead from one saved state to another (-1 past the
// limit).
int32_t CountDraws(const uint32_t auFrom[5], const uint32_t auTo[5], int32_t nLimit = 200000);

// A ring of n points on an ellipse, every point with the same spreads.
RandomLandscapeMask::Shape Ellipse(uint32_t cx, uint32_t cy, uint32_t rx, uint32_t ry, uint32_t n, uint32_t uRand,
                                   uint32_t uSpline, bool bHole);
// The four masks of the tests, by land type.
RandomLandscapeMask TestMask(uint32_t uLandType);
extern const char* const c_apszMaskNames[4];

// The edge image: 64 x 64 regions of their own colour (x / 64 + 1 +
// 24 x (y / 64)), heights varying across each region; the crust image has
// the same regions and other heights.
std::vector<uint32_t> EdgeImage(bool bCrust);

// While it lives, the roots name folders of a fresh temporary folder.
class LandFiles
{
public:
    LandFiles();
    ~LandFiles();
    LandFiles(const LandFiles&) = delete;
    LandFiles& operator=(const LandFiles&) = delete;

    const TempDir& Dir() const { return m_Dir; }
    // Writes a file under the folder (sub-folders created).
    void Write(const std::string& name, const std::string& bytes) const;
    void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) const;
    // The four masks and the master file listing them.
    void WriteMasks() const;
    // The theme "Test" edge files in "theme:".
    void WriteEdgeFiles() const;
    // The game's own land in their place: the data root's masks and master
    // file, and its Meadow theme's edge and crust files as the theme
    // "Test"'s. False when the root lacks one of them.
    bool CopyDataRootLand(const std::filesystem::path& root) const;

private:
    TempDir m_Dir;
    XFileSystemStorage* m_pFiles;
    XMultiStorage* m_pMulti;
};

// The theme "Test" in "theme:", a water manager when asked, and counts.
class TestGenHooks : public RandomLandscapeHooks
{
public:
    bool IsInGameTimePaused() override { return m_bPaused; }
    void GetThemeEdgeFiles(std::string* pstrFolder, std::string* pstrName) override
    {
        *pstrFolder = "theme:";
        *pstrName = "Test";
    }
    bool HasCameraMan() override { return m_bCamera; }
    int32_t RequestCameraTarget(uint32_t uValue) override
    {
        ++m_nCameraRequests;
        return 7;
    }
    void WithdrawCameraRequest(int32_t nId) override { ++m_nWithdrawals; }
    bool HasWaterMan() override { return m_bWater; }
    void ResetWater() override { ++m_nWaterResets; }
    void RequestFillArea(float l, float b, float r, float t, float, float) override
    {
        m_Fills.push_back({l, b, r, t});
    }

    bool m_bPaused = false;
    bool m_bCamera = false;
    bool m_bWater = false;
    int32_t m_nCameraRequests = 0;
    int32_t m_nWithdrawals = 0;
    int32_t m_nWaterResets = 0;
    struct Box
    {
        float l, b, r, t;
    };
    std::vector<Box> m_Fills;
};

// A world: a task manager in a logical update, the landscape service with a
// visual landscape, the generator, the files and the hooks.
class GenWorld
{
public:
    // The tests' masks and edge files, or with a data root its own (see
    // LandFiles::CopyDataRootLand; Ready() tells whether they were there).
    GenWorld();
    explicit GenWorld(const std::filesystem::path& dataRoot);
    bool Ready() const { return m_bReady; }
    ~GenWorld();
    GenWorld(const GenWorld&) = delete;
    GenWorld& operator=(const GenWorld&) = delete;

    LandscapeMan& Man() { return *m_pMan; }
    RandomLandscape& Gen() { return *m_pGen; }
    LandFiles& Files() { return m_Files; }
    TestGenHooks& Hooks() { return m_Hooks; }

    // Seeds, starts and runs the generator to its end: the logical updates
    // it took, the first inside Start (-1 past the limit).
    int32_t Generate(const LandData& rData, bool bNoCrust, uint32_t uSeed);
    int32_t RunToEnd(int32_t nLimit = 100);

    // Digests of the collision map and of the visual landscape's maps.
    uint64_t CollisionDigest() const;
    uint64_t FrontDigest() const;
    uint64_t BackDigest() const;
    int32_t LastDraws() const { return m_nDraws; }

private:
    LandFiles m_Files;
    TestGenHooks m_Hooks;
    TaskManager* m_pTm = nullptr;
    LandscapeMan* m_pMan = nullptr;
    RandomLandscape* m_pGen = nullptr;
    int32_t m_nDraws = 0;
    bool m_bReady = true;
};

// A preview description of a land type and seed, water on.
PreviewLandData MakeData(uint32_t uLandType, uint32_t uSeed, int32_t nVariant = 0);
} // namespace landgen_test
