// User landscape files: what the editor writes reads back to the same
// preview; damaged files (cut short, oversized counts and lengths, unknown
// types, noise) are refused whole with a logged reason and change nothing;
// the generated sample reads through the same reader; a loaded landscape
// paints its backdrop and land into the live landscape.
#include "grubs/LandscapeEditor/UserLandscapeFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "grubs/Landscape3D/LandData.h"
#include "grubs/Landscape3D/Landscape3D.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "landscape/SpanArray.h"
#include "script/ScriptToken.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace
{
// A span image of solid runs: per column, the (first, last) rows.
using Column = std::vector<std::pair<uint16_t, uint16_t>>;
std::vector<uint8_t> Image(const std::vector<Column>& columns)
{
    std::vector<uint8_t> out;
    auto put16 = [&out](uint32_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    uint32_t nNodes = 0;
    for (const Column& c : columns)
        nNodes += static_cast<uint32_t>(c.size());
    put16(static_cast<uint32_t>(columns.size()));
    put16(nNodes);
    uint32_t nIndex = 0;
    for (const Column& c : columns)
    {
        put16(nIndex);
        put16(static_cast<uint32_t>(c.size()));
        nIndex += static_cast<uint32_t>(c.size());
    }
    for (const Column& c : columns)
        for (const auto& run : c)
        {
            put16(run.first);
            put16(run.second | (1u << 11));
        }
    return out;
}

// A landscape of every object type (barrels to the brim), one water box of
// two rows and both images: the backdrop a tall block, the land a lower one.
UserLandscapeFile MakeFile(uint32_t uBarrels = 4)
{
    UserLandscapeFile file;
    UserLandscapeData& data = file.GetData();
    data.SetThemeHash(Script::Token::CalcHash("Meadow"));
    for (uint32_t t = 0; t < UserLandscapeData::kNumTypes; ++t)
    {
        const uint32_t uCount = t == UserLandscapeObject::kType_Barrel ? uBarrels : (t == 0 ? 3 : 1);
        for (uint32_t i = 0; i < uCount; ++i)
        {
            UserLandscapeObject* p = data.AddObject(t);
            if (!p)
                break;
            p->SetPosition({100.0f + 10.0f * static_cast<float>(t), 50.0f + static_cast<float>(i)});
            if (auto* pGrub = dynamic_cast<UserLandscapeGrub*>(p))
            {
                pGrub->SetTeam(static_cast<uint8_t>(i % 2));
                pGrub->SetSlot(static_cast<uint8_t>(i));
            }
            if (auto* pGun = dynamic_cast<UserLandscapeSentryGun*>(p))
                pGun->SetAlliance(UserLandscapeAlliedObject::kNoAlliance);
            if (auto* pMagnet = dynamic_cast<UserLandscapeElectromagnet*>(p))
                pMagnet->SetPolarity(1);
            if (auto* pPhysics = dynamic_cast<UserLandscapePhysicsObject*>(p))
            {
                pPhysics->SetRotation(0.5f);
                pPhysics->SetMeshIndex(2);
            }
        }
    }
    WaterBox box;
    box.nFirstRow = 10;
    box.nLastRow = 11;
    box.nFirstColumn = 20;
    box.nLastColumn = 30;
    box.m_RowList = {{10, 20, 30}, {11, 20, 30}};
    file.GetWater().AddBox(box);
    file.SetCavern(true);
    std::vector<Column> backdrop(40, Column{{500, 767}});
    std::vector<Column> land(40, Column{{600, 767}});
    file.SetImages(Image(backdrop), Image(land));
    return file;
}

std::vector<uint8_t> Bytes(UserLandscapeFile file)
{
    std::vector<uint8_t> out;
    file.Write(&out);
    return out;
}

std::vector<uint8_t> PreviewBytes(const UserLandscapeFile& file)
{
    PreviewLandData preview;
    file.FillPreview(&preview);
    std::vector<uint8_t> out;
    preview.Write(&out);
    return out;
}

void Put32(std::vector<uint8_t>* p, size_t at, uint32_t v)
{
    for (uint32_t i = 0; i < 4; ++i)
        (*p)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Offsets into MakeFile's bytes: version 4, theme 4, count 4, then records.
constexpr size_t kFirstTypeWord = 12;
size_t WaterOffset()
{
    std::vector<uint8_t> objects;
    MakeFile().GetData().Write(&objects);
    return 4 + objects.size();
}
} // namespace

TEST(UserLandscapeFile, WhatIsWrittenReadsBackToTheSamePreviewAndBytes)
{
    const std::vector<uint8_t> bytes = Bytes(MakeFile());
    UserLandscapeFile back;
    std::string reason;
    ASSERT_TRUE(back.Read(bytes.data(), static_cast<uint32_t>(bytes.size()), &reason)) << reason;
    EXPECT_EQ(PreviewBytes(back), PreviewBytes(MakeFile()));
    EXPECT_EQ(Bytes(back), bytes);

    const UserLandscapeData& data = back.GetData();
    const uint32_t expected[UserLandscapeData::kNumTypes] = {3, 1, 1, 4, 1, 1, 1};
    for (uint32_t t = 0; t < UserLandscapeData::kNumTypes; ++t)
        EXPECT_EQ(data.GetNumObjects(t), expected[t]) << "type " << t;
    EXPECT_TRUE(back.IsCavern());
    ASSERT_EQ(back.GetWater().GetBoxes().size(), 1u);
    EXPECT_EQ(back.GetWater().GetBoxes()[0].m_RowList.size(), 2u);

    // The preview: grubs by team in slot order, a sentry gun without an
    // alliance as 255, the theme, the loaded flag and no generated water.
    PreviewLandData preview;
    preview.SetWaterOn(true);
    back.FillPreview(&preview);
    EXPECT_EQ(preview.GetNumGrubs(0), 2u);
    EXPECT_EQ(preview.GetNumGrubs(1), 1u);
    EXPECT_FLOAT_EQ(preview.GetGrubPosition(0, 1).y, 52.0f);
    EXPECT_EQ(preview.GetNumSentryGuns(), 1u);
    EXPECT_EQ(preview.GetSentryGunAlliance(0), 255);
    EXPECT_EQ(preview.GetNumBarrels(), 4u);
    EXPECT_EQ(preview.GetPhysicsObjectMeshIndex(0), 2);
    EXPECT_EQ(preview.GetMagnetPolarity(0), 1);
    EXPECT_EQ(preview.GetTheme(), Script::Token::CalcHash("Meadow"));
    EXPECT_TRUE(preview.IsLoadedLandscape());
    EXPECT_FALSE(preview.GetWaterOn());

    // An empty landscape: the version, the theme, no objects, no water, the
    // cavern byte and two absent images.
    UserLandscapeFile empty;
    EXPECT_EQ(Bytes(empty).size(), 4u + 8u + 4u + 1u + 4u + 4u);
}

TEST(UserLandscapeFile, DamagedFilesAreRefusedWholeWithALoggedReason)
{
    const std::vector<uint8_t> good = Bytes(MakeFile());
    const size_t water = WaterOffset();
    // The backdrop's size word follows the water and the cavern byte.
    std::vector<uint8_t> waterBlock;
    MakeFile().GetWater().Write(&waterBlock);
    const size_t backdropSize = water + waterBlock.size() + 1;

    struct Case
    {
        const char* pszName;
        std::vector<uint8_t> bytes;
        const char* pszReason;
    };
    std::vector<Case> cases;
    auto with = [&](const char* pszName, auto edit, const char* pszReason) {
        std::vector<uint8_t> b = good;
        edit(&b);
        cases.push_back({pszName, std::move(b), pszReason});
    };
    with(
        "version 2", [](std::vector<uint8_t>* b) { Put32(b, 0, 2); }, "version");
    with(
        "cut at 100 bytes", [](std::vector<uint8_t>* b) { b->resize(100); }, "the file holds");
    with(
        "cut inside the land image", [](std::vector<uint8_t>* b) { b->pop_back(); }, "more than the file holds");
    with(
        "empty", [](std::vector<uint8_t>* b) { b->clear(); }, "cut short");
    with(
        "a backdrop of 0x7FFFFFFF bytes", [&](std::vector<uint8_t>* b) { Put32(b, backdropSize, 0x7FFFFFFF); },
        "more than the file holds");
    with(
        "a backdrop whose counts miss its size", [&](std::vector<uint8_t>* b) { (*b)[backdropSize + 4] = 41; },
        "do not match");
    with(
        "a type word of 7", [](std::vector<uint8_t>* b) { Put32(b, kFirstTypeWord, 7); }, "no object type");
    with(
        "an object count of 0xFFFFFFFF", [](std::vector<uint8_t>* b) { Put32(b, 8, 0xFFFFFFFF); }, "object count");
    with(
        "a water box count of 0x10000000", [&](std::vector<uint8_t>* b) { Put32(b, water, 0x10000000); },
        "water box count");
    with(
        "a water row count of 0x7FFFFFFF", [&](std::vector<uint8_t>* b) { Put32(b, water + 4 + 16, 0x7FFFFFFF); },
        "row count");
    with(
        "a water row past the landscape", [&](std::vector<uint8_t>* b) { Put32(b, water + 4 + 20 + 8, 100000); },
        "outside the landscape");
    {
        // A fifth barrel where four fit: the fifth record of type 3.
        UserLandscapeFile five = MakeFile();
        std::vector<uint8_t> b = Bytes(five);
        // Turn the plug hole (the last record) into a barrel.
        const size_t last = water - 12;
        Put32(&b, last, UserLandscapeObject::kType_Barrel);
        cases.push_back({"a fifth barrel", std::move(b), "more objects of one type"});
    }
    // MakeFile's records, each a type word and its record: three grubs (15
    // bytes each), a sentry gun (14), a mine (12), four barrels (12), a
    // magnet (13), a physics object (17) and a plug hole (12).
    ASSERT_EQ(water, 173u);
    constexpr size_t kGrub1 = kFirstTypeWord + 15, kGun = kFirstTypeWord + 45, kMine = kGun + 14;
    constexpr size_t kMagnet = kMine + 12 + 48, kPhysics = kMagnet + 13;
    with(
        "a grub of team 4", [](std::vector<uint8_t>* b) { (*b)[kFirstTypeWord + 12] = 4; }, "cannot place");
    with(
        "a grub in slot 4", [](std::vector<uint8_t>* b) { (*b)[kFirstTypeWord + 14] = 4; }, "cannot place");
    with(
        "two grubs in one slot",
        [](std::vector<uint8_t>* b) {
            (*b)[kGrub1 + 12] = 0;
            (*b)[kGrub1 + 14] = 0;
        },
        "same grub");
    with(
        "a sentry gun of alliance 5", [](std::vector<uint8_t>* b) { (*b)[kGun + 12] = 5; }, "cannot place");
    with(
        "a mine at a NaN position", [](std::vector<uint8_t>* b) { Put32(b, kMine + 4, 0x7FC00000); },
        "cannot place");
    with(
        "a magnet of polarity 2", [](std::vector<uint8_t>* b) { (*b)[kMagnet + 12] = 2; }, "cannot place");
    with(
        "a physics object of mesh 5", [](std::vector<uint8_t>* b) { (*b)[kPhysics + 16] = 5; }, "cannot place");
    with(
        "a backdrop of 268,301 bytes", [&](std::vector<uint8_t>* b) { Put32(b, backdropSize, 268301); },
        "more than the file holds");
    {
        // A 17th grub: all 16 placed, then one record more.
        UserLandscapeFile full = MakeFile();
        UserLandscapeData& data = full.GetData();
        for (uint32_t i = 3; i < 16; ++i)
        {
            auto* pGrub = static_cast<UserLandscapeGrub*>(data.AddObject(UserLandscapeObject::kType_Grub));
            pGrub->SetTeam(static_cast<uint8_t>(i / 4));
            pGrub->SetSlot(static_cast<uint8_t>(i % 4));
        }
        // Grubs 0 to 2 of MakeFile sit in (0, 0), (1, 1) and (0, 2): move
        // the ones that clash with the added ones.
        auto* pGrub1 = static_cast<UserLandscapeGrub*>(data.GetObject(UserLandscapeObject::kType_Grub, 1));
        pGrub1->SetTeam(0);
        pGrub1->SetSlot(1);
        std::vector<uint8_t> b = Bytes(full);
        const size_t end = kFirstTypeWord + 16 * 15;
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(end), b.begin() + kFirstTypeWord,
                 b.begin() + kFirstTypeWord + 15);
        Put32(&b, 8, data.CountActiveObjects() + 1);
        cases.push_back({"a 17th grub", std::move(b), "more objects of one type"});
    }
    for (const auto& bad : {std::make_pair("1,537 lines", std::vector<Column>(1537, Column{{600, 767}})),
                            std::make_pair("a node past row 768", std::vector<Column>(4, Column{{600, 769}}))})
    {
        UserLandscapeFile file = MakeFile();
        file.SetImages(Image(bad.second), file.GetLandImage());
        cases.push_back({bad.first, Bytes(file), "backdrop"});
    }
    {
        std::vector<uint8_t> noise(4096);
        uint32_t x = 0x12345678;
        for (uint8_t& v : noise)
        {
            x = x * 1664525u + 1013904223u;
            v = static_cast<uint8_t>(x >> 24);
        }
        Put32(&noise, 0, 1); // past the version, the rest is noise
        cases.push_back({"4 KB of noise", std::move(noise), ""});
    }

    TempDir dir;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        UserLandscapeFile file = MakeFile(1);
        const std::vector<uint8_t> before = Bytes(file);
        std::string reason;
        EXPECT_FALSE(file.Read(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), &reason));
        EXPECT_NE(reason.find(c.pszReason), std::string::npos) << reason;
        EXPECT_EQ(Bytes(file), before) << "a refused file changes nothing";

        const std::string path = dir.File("damaged.gul");
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        LogCapture log;
        EXPECT_FALSE(file.Load(path.c_str()));
        EXPECT_TRUE(log.Saw("damaged.gul\" not loaded: ")) << log.Text();
        EXPECT_EQ(Bytes(file), before);
    }

    // Four barrels fit; a sound file naming a theme nobody installed is
    // refused by the load too, and a missing file says so.
    std::vector<uint8_t> four = Bytes(MakeFile(4));
    UserLandscapeFile file;
    EXPECT_TRUE(file.Read(four.data(), static_cast<uint32_t>(four.size()), nullptr));
    const std::string path = dir.File("unknown_theme.gul");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(four.data()), static_cast<std::streamsize>(four.size()));
    LogCapture log;
    UserLandscapeFile loaded;
    EXPECT_FALSE(loaded.Load(path.c_str()));
    EXPECT_FALSE(loaded.Load(dir.File("missing.gul").c_str()));
    EXPECT_TRUE(log.Saw("theme is not installed")) << log.Text();
    EXPECT_TRUE(log.Saw("cannot be opened")) << log.Text();
}

TEST(UserLandscapeFile, EveryCutOfAGoodFileIsRefused)
{
    const std::vector<uint8_t> good = Bytes(MakeFile());
    uint32_t nTaken = 0;
    for (size_t n = 0; n < good.size(); ++n)
    {
        UserLandscapeFile file;
        nTaken += file.Read(good.data(), static_cast<uint32_t>(n), nullptr) ? 1 : 0;
    }
    EXPECT_EQ(nTaken, 0u);
}

TEST(UserLandscapeFile, TheGeneratedSampleReadsThroughTheRealReader)
{
#ifdef QOR_DATA_ROOT
    const std::string root = QOR_DATA_ROOT;
#else
    const std::string root;
#endif
    if (root.empty())
        GTEST_SKIP() << "no generated data root in this build";
    const std::filesystem::path path = std::filesystem::path(root) / "commondata/UserLandscapes/Sample.gul";
    UserLandscapeFile file;
    // The theme check needs the installed themes: read the bytes as the load
    // does and check the theme against the generated root's first theme.
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << path;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string reason;
    ASSERT_TRUE(file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()), &reason)) << reason;
    EXPECT_EQ(file.GetData().GetThemeHash(), Script::Token::CalcHash("Meadow"));
    for (uint32_t t = 0; t < UserLandscapeData::kNumTypes; ++t)
        EXPECT_GE(file.GetData().GetNumObjects(t), 1u) << "objects of every type, type " << t;
    EXPECT_TRUE(file.GetWater().HasWater());
    EXPECT_FALSE(file.GetBackdropImage().empty());
    EXPECT_FALSE(file.GetLandImage().empty());
}

TEST(UserLandscapeFile, ALoadedLandscapePaintsBackdropAndLandAndKeepsTheLandForCollisions)
{
    LodLandFactory pFactory = GetLodLandFactory();
    Landscape3D::InstallFactory();
    auto pLand = std::make_unique<BaseLandscape>();
    pLand->SetScale(0.5f);
    pLand->InitLandscape(false);
    ASSERT_NE(g_pLodLand, nullptr);
    const int32_t W = Landscape3D::kMapWidth, H = Landscape3D::kMapHeight;
    std::fill_n(g_pLodLand->GetFrontMap(), W * H, uint16_t{1234});

    const UserLandscapeFile file = MakeFile();
    EXPECT_TRUE(file.ApplyToLandscape(*pLand));
    const uint16_t* pFront = g_pLodLand->GetFrontMap();
    const uint16_t* pBack = g_pLodLand->GetBackMap();
    auto front = [&](int32_t x, int32_t spanRow) { return pFront[static_cast<size_t>(H - 1 - spanRow) * W + x]; };
    const auto uLand = static_cast<uint16_t>(g_pLodLand->GetFrontLayerValue());
    const auto uBack = static_cast<uint16_t>(g_pLodLand->GetBackLayerValue());
    EXPECT_EQ(front(5, 700), uLand) << "land over the backdrop";
    EXPECT_EQ(front(5, 550), uBack) << "backdrop only";
    EXPECT_EQ(front(5, 100), 0) << "open sky";
    EXPECT_EQ(front(100, 700), 0) << "past the images' columns";
    EXPECT_EQ(pBack[0], Landscape3D::kEditedBackValue);
    EXPECT_TRUE(pLand->GetCollisionMap().IsSolidAt(5, 650));
    EXPECT_FALSE(pLand->GetCollisionMap().IsSolidAt(5, 550)) << "collisions follow the land, not the backdrop";

    // Without both images the terrain stays as it was.
    UserLandscapeFile noLand = MakeFile();
    noLand.SetImages(file.GetBackdropImage(), {});
    std::fill_n(g_pLodLand->GetFrontMap(), W * H, uint16_t{1234});
    EXPECT_FALSE(noLand.ApplyToLandscape(*pLand));
    EXPECT_EQ(front(5, 100), 1234);

    pLand.reset();
    delete g_pLodLand;
    g_pLodLand = nullptr;
    SetLodLandFactory(pFactory);
}

// The painter over images a file may hold though the editor never writes
// them: spans out of order, overlapping, reaching row 768, empty columns and
// fewer columns than the map. A row of a column belongs to the first of its
// spans whose end reaches it and is covered when that span starts at or
// above it; the land's level wins over the backdrop's, every other pixel
// is cleared and the lower map takes the edited level.
TEST(UserLandscapeFile, ThePainterCoversTheRowsAWalkDownEachColumnMeets)
{
    LodLandFactory pFactory = GetLodLandFactory();
    Landscape3D::InstallFactory();
    auto pLand = std::make_unique<BaseLandscape>();
    pLand->SetScale(0.5f);
    pLand->InitLandscape(false);
    ASSERT_NE(g_pLodLand, nullptr);
    const uint32_t W = g_pLodLand->GetMapWidth(), H = g_pLodLand->GetMapHeight();
    ASSERT_EQ(H, 768u);

    std::mt19937 random(136);
    const auto spans = [&](uint32_t uColumns) {
        std::vector<Column> columns(uColumns);
        for (Column& c : columns)
        {
            const uint32_t uCount = random() % 5;
            for (uint32_t i = 0; i < uCount; ++i)
            {
                const auto a = static_cast<uint16_t>(random() % 769), b = static_cast<uint16_t>(random() % 769);
                c.push_back({std::min(a, b), std::max(a, b)});
            }
            // Most columns in order, as the editor writes them.
            if (random() % 3 != 0)
                std::sort(c.begin(), c.end());
        }
        columns[1] = Column{{0, 0}, {767, 768}};
        columns[2] = Column{{10, 20}, {21, 30}, {15, 40}, {5, 50}};
        return columns;
    };
    const auto covered = [](const std::vector<Column>& columns, uint32_t x, uint32_t r) {
        if (x >= columns.size())
            return false;
        for (const auto& run : columns[x])
            if (run.second >= r)
                return run.first <= r;
        return false;
    };
    for (const uint32_t uColumns : {W, 300u, 40u})
    {
        SCOPED_TRACE(uColumns);
        const std::vector<Column> backdrop = spans(uColumns), land = spans(uColumns * 2 / 3);
        UserLandscapeFile file;
        file.SetImages(Image(backdrop), Image(land));
        std::string reason;
        std::vector<uint8_t> bytes;
        file.Write(&bytes);
        ASSERT_TRUE(file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()), &reason)) << reason;
        std::fill_n(g_pLodLand->GetFrontMap(), W * H, uint16_t{1234});
        std::fill_n(g_pLodLand->GetBackMap(), W * H, uint16_t{1234});
        ASSERT_TRUE(file.ApplyToLandscape(*pLand));
        const uint16_t* pFront = g_pLodLand->GetFrontMap();
        const auto uLand = static_cast<uint16_t>(g_pLodLand->GetFrontLayerValue());
        const auto uBack = static_cast<uint16_t>(g_pLodLand->GetBackLayerValue());
        uint32_t uWrong = 0, uLandPixels = 0, uBackPixels = 0;
        for (uint32_t r = 0; r < H; ++r)
            for (uint32_t x = 0; x < W; ++x)
            {
                const uint16_t uWant = covered(land, x, r) ? uLand : covered(backdrop, x, r) ? uBack : uint16_t{0};
                uLandPixels += uWant == uLand ? 1u : 0u;
                uBackPixels += uWant == uBack ? 1u : 0u;
                if (pFront[static_cast<size_t>(H - 1 - r) * W + x] != uWant && ++uWrong <= 5)
                    ADD_FAILURE() << "column " << x << ", row " << r;
            }
        EXPECT_EQ(uWrong, 0u);
        EXPECT_GT(uLandPixels, 1000u);
        EXPECT_GT(uBackPixels, 1000u);
        EXPECT_EQ(std::count(g_pLodLand->GetBackMap(), g_pLodLand->GetBackMap() + W * H, Landscape3D::kEditedBackValue),
                  static_cast<std::ptrdiff_t>(W * H));
    }

    pLand.reset();
    delete g_pLodLand;
    g_pLodLand = nullptr;
    SetLodLandFactory(pFactory);
}

TEST(UserLandscapeFile, RandomlyDamagedFilesAreTakenWholeOrNotAtAll)
{
    const std::vector<uint8_t> good = Bytes(MakeFile());
    uint32_t x = 0x9E3779B9u;
    auto next = [&x]() {
        x = x * 1664525u + 1013904223u;
        return x >> 8;
    };
    uint32_t nTaken = 0;
    for (uint32_t n = 0; n < 3000; ++n)
    {
        std::vector<uint8_t> bytes = good;
        const uint32_t uEdits = 1 + next() % 4;
        for (uint32_t e = 0; e < uEdits; ++e)
            bytes[next() % bytes.size()] = static_cast<uint8_t>(next());
        UserLandscapeFile file;
        if (!file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr))
            continue;
        ++nTaken;
        // What is taken is whole: it writes back to bytes that read again
        // to the same content, and its images load into a span array.
        std::vector<uint8_t> written = Bytes(file);
        UserLandscapeFile back;
        ASSERT_TRUE(back.Read(written.data(), static_cast<uint32_t>(written.size()), nullptr));
        ASSERT_EQ(Bytes(back), written);
        static SpanArray s_Spans;
        for (const std::vector<uint8_t>* pImage : {&file.GetBackdropImage(), &file.GetLandImage()})
        {
            if (!pImage->empty())
            {
                ASSERT_TRUE(s_Spans.ReadSnapshot(pImage->data(), static_cast<uint32_t>(pImage->size())));
            }
        }
    }
    // Most single-byte damage lands in positions or image rows, which read.
    EXPECT_GT(nTaken, 0u);
}

TEST(UserLandscapeData, SentryGunsReachThePreviewOnlyForAlliancesTheRoundHas)
{
    struct TwoAlliances : LandRoundSource
    {
        uint32_t GetNumAlliances() override { return 2; }
    } source;
    LandRounds::SetSource(&source);
    UserLandscapeData data;
    const uint8_t aAlliances[3] = {1, 3, UserLandscapeAlliedObject::kNoAlliance};
    for (uint8_t a : aAlliances)
    {
        auto* pGun = static_cast<UserLandscapeAlliedObject*>(data.AddObject(UserLandscapeObject::kType_SentryGun));
        ASSERT_NE(pGun, nullptr);
        pGun->SetAlliance(a);
        pGun->SetPosition({static_cast<float>(a), 0.0f});
    }
    EXPECT_EQ(data.AddObject(UserLandscapeObject::kType_SentryGun), nullptr) << "three fit";
    PreviewLandData preview;
    data.FillPreviewLandData(&preview);
    LandRounds::SetSource(nullptr);
    ASSERT_EQ(preview.GetNumSentryGuns(), 2u) << "alliance 3 is not in the round";
    EXPECT_EQ(preview.GetSentryGunAlliance(0), 1);
    EXPECT_EQ(preview.GetSentryGunAlliance(1), 255);
    EXPECT_FLOAT_EQ(preview.GetSentryGunPosition(1).x, 4.0f);

    // Cleared objects keep their fields but are written no more.
    data.ClearObjects();
    std::vector<uint8_t> bytes;
    data.Write(&bytes);
    EXPECT_EQ(bytes.size(), 8u);
    EXPECT_FLOAT_EQ(data.GetSentryGun(2).GetX(), 4.0f);
}
