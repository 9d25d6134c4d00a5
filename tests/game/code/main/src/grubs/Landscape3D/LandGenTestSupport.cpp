/*
 * Builds a small world in which landscape generation can be run and measured. Masks, edge images
 * and a crust image are made in memory, encoded and written to a temporary folder, and a storage
 * over that folder becomes the default one, so the generator finds them under its usual roots.
 * GenWorld creates the task manager, the landscape service and the generator on top of these
 * files, steps the generator by hand and digests the resulting maps. The default storage, the
 * hooks, the update type and the landscape factory are global state, so two worlds must not be
 * alive at once.
 */
#include "LandGenTestSupport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/Landscape3D/LandscapeMan.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "xapp/TaskManager.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"

namespace landgen_test
{
const char* const c_apszMaskNames[4] = {"TestSingle", "TestDouble", "TestWide", "TestThreeBar"};

// The xor comes before the multiplication, which wraps at 64 bits. Passing an earlier result as
// uHash continues that digest over more data, and zero bytes return uHash unchanged.
uint64_t Digest(const void* pData, size_t nBytes, uint64_t uHash)
{
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    for (size_t i = 0; i < nBytes; ++i)
    {
        uHash ^= p[i];
        uHash *= 1099511628211ull;
    }
    return uHash;
}

// Replays the generator from auFrom and compares before each draw, so equal states give 0 and a
// state three draws on gives 3. A match after exactly nLimit draws still counts.
int32_t CountDraws(const uint32_t auFrom[5], const uint32_t auTo[5], int32_t nLimit)
{
    uint32_t auSaved[5];
    QorGetLogicRandState(auSaved);
    QorSetLogicRandState(auFrom);
    int32_t nResult = -1;
    for (int32_t n = 0; n <= nLimit; ++n)
    {
        uint32_t auNow[5];
        QorGetLogicRandState(auNow);
        if (std::equal(auNow, auNow + 5, auTo))
        {
            nResult = n;
            break;
        }
        (void)QorLogicRand();
    }
    // The caller's random state is put back, so counting does not disturb the sequence being
    // measured.
    QorSetLogicRandState(auSaved);
    return nResult;
}

// The radii must not exceed the centre coordinates, because a negative value cannot be converted
// to the unsigned coordinates, and n must fit the shape's point array.
RandomLandscapeMask::Shape Ellipse(uint32_t cx, uint32_t cy, uint32_t rx, uint32_t ry, uint32_t n, uint32_t uRand,
                                   uint32_t uSpline, bool bHole)
{
    RandomLandscapeMask::Shape s = {};
    s.m_uSplineRandomX = uSpline;
    s.m_uSplineRandomY = uSpline;
    s.m_uNumPoints = n;
    s.m_eType = bHole ? RandomLandscapeMask::kShape_Hole : RandomLandscapeMask::kShape_Fill;
    s.m_fIncludeChance = 1.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        // Clockwise in mask space (y up), as the masks are drawn.
        const double a = -6.283185307179586 * i / n;
        // Coordinates are cut to whole numbers. For the ring of type 0, with ten points around
        // 768, 260 and radii 560 and 200, point 0 is 1328, 260 and point 1 is 1221, 142.
        s.m_Points[i].m_uCoordX = static_cast<uint32_t>(cx + rx * std::cos(a));
        s.m_Points[i].m_uCoordY = static_cast<uint32_t>(cy + ry * std::sin(a));
        s.m_Points[i].m_uRandX = uRand;
        s.m_Points[i].m_uRandY = uRand;
    }
    return s;
}

RandomLandscapeMask TestMask(uint32_t uLandType)
{
    RandomLandscapeMask m;
    switch (uLandType)
    {
    case 0:
        m.m_uNumShapes = 1;
        m.m_Shapes[0] = Ellipse(768, 260, 560, 200, 10, 30, 20, false);
        break;
    case 1:
        // The two rings span x from 100 to 700 and from 840 to 1440, which leaves a gap of 140
        // before the random spreads.
        m.m_uNumShapes = 2;
        m.m_Shapes[0] = Ellipse(400, 250, 300, 180, 8, 30, 20, false);
        m.m_Shapes[1] = Ellipse(1140, 300, 300, 200, 8, 30, 20, false);
        break;
    case 2:
        m.m_bCavern = 1;
        m.m_uNumShapes = 1;
        m.m_Shapes[0] = Ellipse(768, 400, 620, 260, 12, 30, 20, true);
        break;
    default:
        m.m_bCavern = 1;
        m.m_uNumShapes = 3;
        // The holes cover y from 530 to 670, 320 to 460 and 110 to 250, so 70 units stay between
        // neighbours. The points have no spread here, which keeps them at these places.
        m.m_Shapes[0] = Ellipse(768, 600, 640, 70, 8, 0, 20, true);
        m.m_Shapes[1] = Ellipse(768, 390, 640, 70, 8, 0, 20, true);
        m.m_Shapes[2] = Ellipse(768, 180, 640, 70, 8, 0, 20, true);
        break;
    }
    m.m_WaterData.m_bHasWater = 1;
    m.m_WaterData.m_fMinWater = 20.0f;
    m.m_WaterData.m_fMaxWater = 200.0f;
    m.m_WaterData.m_uNumPoints = 2;
    m.m_WaterData.m_Points[0] = {700, 500};
    m.m_WaterData.m_Points[1] = {900, 500};
    return m;
}

std::vector<uint32_t> EdgeImage(bool bCrust)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(W) * H);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x)
        {
            // Colours run from 1 to 288 and so stay clear of the height in the top byte. At x 130,
            // y 70 the colour is 2 + 1 + 24 = 27 and the edge height is 130 ^ 70 = 196.
            const uint32_t uColour = x / 64 + 1 + 24 * (y / 64);
            const uint32_t uHeight = bCrust ? (x * 3 + y * 5) & 0xFF : (x ^ y) & 0xFF;
            pixels[static_cast<size_t>(y) * W + x] = uColour | (uHeight << 24);
        }
    return pixels;
}

// m_Dir is declared before the storages, so the folder exists when its path is taken here and is
// removed after the destructor has released them.
LandFiles::LandFiles()
    : m_pFiles(XFileSystemStorage::CreateInstance()), m_pMulti(XMultiStorage::CreateInstance())
{
    m_pFiles->AddRef();
    m_pFiles->SetRoot(m_Dir.Path().string().c_str());
    m_pMulti->AddRef();
    m_pMulti->AddStorage(m_pFiles);
    // "scripts" names the folder itself and not a sub-folder, unlike the other three roots, so the
    // masks' path below it still begins with scripts/masks.
    m_pMulti->AddRoot("scripts", "./", nullptr);
    m_pMulti->AddRoot("level", "./level", nullptr);
    m_pMulti->AddRoot("common", "./common", nullptr);
    m_pMulti->AddRoot("theme", "./theme", nullptr);
    QorSetDefaultStorage(m_pMulti);
}

LandFiles::~LandFiles()
{
    // The default storage is reset first, while the storage it refers to is still held.
    QorResetDefaultStorage();
    m_pMulti->Release();
    m_pFiles->Release();
}

void LandFiles::Write(const std::string& name, const std::string& bytes) const
{
    const std::filesystem::path path = m_Dir.Path() / name;
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps the bytes as given, without newline translation, and an existing file is
    // replaced.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void LandFiles::WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) const
{
    Write(name, std::string(bytes.begin(), bytes.end()));
}

void LandFiles::WriteMasks() const
{
    std::vector<std::string> names[4];
    for (uint32_t t = 0; t < 4; ++t)
    {
        // Each land type lists a single mask, at the index of its type.
        names[t].push_back(c_apszMaskNames[t]);
        Write(std::string("scripts/masks/") + c_apszMaskNames[t] + ".txt", TestMask(t).FormatText());
    }
    Write("scripts/masks/Masks.txt", RandomLandscapeMask::FormatMasterText(names));
}

// A failed ASSERT_TRUE leaves this function but not the constructor that called it, so the test
// goes on with the later files missing.
void LandFiles::WriteEdgeFiles() const
{
    auto pEdge = std::make_unique<EdgeSpanArray>();
    const std::vector<uint32_t> edge = EdgeImage(false);
    ASSERT_TRUE(pEdge->BuildFromPixels(edge.data(), W, H));
    const std::vector<uint8_t> spans = pEdge->EncodeSpans();
    const std::vector<uint8_t> heights = pEdge->EncodeHeights(1);
    for (const char* pszKind : {"Span", "Cavern"})
    {
        WriteBytes(std::string("theme/Test") + pszKind + ".spn", spans);
        WriteBytes(std::string("theme/Test") + pszKind + ".alp", heights);
    }
    const std::vector<uint32_t> crust = EdgeImage(true);
    // This build replaces the edge image in pEdge, so the spans and heights above have to be
    // encoded before it. The crust gets heights alone, without a span file.
    ASSERT_TRUE(pEdge->BuildFromPixels(crust.data(), W, H));
    WriteBytes("theme/TestCrust.alp", pEdge->EncodeHeights(1));
}

// copy_file does not create folders, so WriteMasks and WriteEdgeFiles must have run first. A
// failure part way leaves the files copied so far in place.
bool LandFiles::CopyDataRootLand(const std::filesystem::path& root) const
{
    const std::filesystem::path masks = root / "commondata" / "Scripts" / "Masks";
    const std::filesystem::path crust = root / "commondata" / "Themes" / "Meadow" / "Crust";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(masks, error))
        if (entry.path().extension() == ".txt")
            std::filesystem::copy_file(entry.path(), m_Dir.Path() / "scripts" / "masks" / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing, error);
    if (error || !std::filesystem::exists(m_Dir.Path() / "scripts" / "masks" / "Masks.txt"))
        return false;
    const std::pair<const char*, const char*> files[] = {{"MeadowSpan.spn", "TestSpan.spn"},
                                                         {"MeadowSpan.alp", "TestSpan.alp"},
                                                         {"MeadowCavern.spn", "TestCavern.spn"},
                                                         {"MeadowCavern.alp", "TestCavern.alp"},
                                                         {"MeadowCrust.alp", "TestCrust.alp"}};
    for (const auto& [pszFrom, pszTo] : files)
    {
        std::filesystem::copy_file(crust / pszFrom, m_Dir.Path() / "theme" / pszTo,
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error)
            return false;
    }
    return true;
}

GenWorld::GenWorld() : GenWorld(std::filesystem::path()) {}

GenWorld::GenWorld(const std::filesystem::path& dataRoot)
{
    m_Files.WriteMasks();
    m_Files.WriteEdgeFiles();
    if (!dataRoot.empty())
        m_bReady = m_Files.CopyDataRootLand(dataRoot);
    // The factory has to be installed before CreateLandscape below, which needs it to make the
    // visual landscape.
    Landscape3D::InstallFactory();
    m_pTm = static_cast<TaskManager*>(TaskManager::QorCreate());
    m_pTm->AddRef();
    m_pMan = static_cast<LandscapeMan*>(LandscapeMan::c_class.GetCreateFunction()());
    m_pMan->AddRef();
    m_pMan->GetLandscape().SetScale(0.5f);
    m_pMan->CreateLandscape();
    m_pGen = static_cast<RandomLandscape*>(RandomLandscape::c_class.GetCreateFunction()());
    m_pGen->AddRef();
    RandomLandscape::SetHooks(&m_Hooks);
    TaskManager::SetUpdateType(kUpdateTypeLogical);
}

GenWorld::~GenWorld()
{
    TaskManager::SetUpdateType(kUpdateTypeNone);
    // The generator lets go of its resources while its hooks are still set, and the files outlive
    // both, as m_Files is destroyed after this body.
    m_pGen->ReleaseResources();
    RandomLandscape::SetHooks(nullptr);
    m_pGen->Release();
    // The world owns the visual landscape behind the global pointer; clearing the pointer keeps a
    // later world from seeing the deleted object.
    delete g_pLodLand;
    g_pLodLand = nullptr;
    m_pMan->Release();
    m_pTm->Release();
    SetLodLandFactory(nullptr);
}

// Returns 0 when the generator is already idle and nLimit when it finishes on the last permitted
// update; -1 means it is still busy.
int32_t GenWorld::RunToEnd(int32_t nLimit)
{
    int32_t n = 0;
    while (!m_pGen->IsIdle() && n < nLimit)
    {
        m_pGen->LogicalUpdate(0);
        ++n;
    }
    return m_pGen->IsIdle() ? n : -1;
}

int32_t GenWorld::Generate(const LandData& rData, bool bNoCrust, uint32_t uSeed)
{
    QorSeedLogicRand(uSeed);
    uint32_t auFrom[5], auTo[5];
    QorGetLogicRandState(auFrom);
    m_pGen->SetLoadingLevel(false);
    // A span file name left by an earlier landscape is cleared, so this run makes its own spans.
    m_pGen->ClearSpanFileName();
    m_pGen->Start(&rData, bNoCrust);
    const int32_t n = RunToEnd();
    QorGetLogicRandState(auTo);
    m_nDraws = CountDraws(auFrom, auTo);
    // Start has already done one update, so a run that needs 9 more returns 10. The draws are
    // counted even when the limit was passed.
    return n < 0 ? -1 : n + 1;
}

uint64_t GenWorld::CollisionDigest() const
{
    const SpanArray& rSpans = m_pMan->GetLandscape().GetCollisionMap();
    std::vector<uint8_t> bytes(rSpans.GetSnapshotSize());
    rSpans.WriteSnapshot(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return Digest(bytes.data(), bytes.size());
}

uint64_t GenWorld::FrontDigest() const
{
    // The map has two bytes per cell, 1536 x 768 x 2 = 2359296 in all. g_pLodLand must exist, as
    // it does while the world lives.
    return Digest(g_pLodLand->GetFrontMap(), static_cast<size_t>(W) * H * 2);
}

uint64_t GenWorld::BackDigest() const
{
    return Digest(g_pLodLand->GetBackMap(), static_cast<size_t>(W) * H * 2);
}

// Fields not set here keep their defaults, so two results with equal arguments describe the same
// land and a test can change one setting at a time.
PreviewLandData MakeData(uint32_t uLandType, uint32_t uSeed, int32_t nVariant)
{
    PreviewLandData d;
    d.SetSeed(uSeed);
    d.SetLandType(uLandType);
    d.SetMaskVariant(nVariant);
    d.SetWaterOn(true);
    return d;
}
} // namespace landgen_test
