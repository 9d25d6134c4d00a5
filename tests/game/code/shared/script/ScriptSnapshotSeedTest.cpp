// The seed snapshots of the script snapshot fuzz program: written over the
// fuzz program's own modules, so that its runs get past the module names'
// digest to the store and machine records. Run with QOR_WRITE_FUZZ_SEEDS=1
// to write them again after the modules or the snapshot form change.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../../../../fuzz/game/script/ScriptSnapshotModules.h"
#include "ScriptModuleSupport.h"
#include "script/Script.h"
#include "support/TestPaths.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XMemStorage.h"

namespace
{
struct Seed
{
    const char* pszFile;
    uint32_t nPumps;
};
// Fibres just started, and fibres asleep inside frames with counts and a
// changed text static.
constexpr Seed kSeeds[] = {{"started.snap", 0}, {"running.snap", 1}};
constexpr uint32_t kFibres = 3;

std::string SeedPath(const char* pszFile) { return std::string(QOR_TEST_DATA_DIR) + "/fuzz/script_snapshots/" + pszFile; }

std::vector<uint8_t> SaveAll()
{
    XMemoryStream* p = XMemoryStream::CreateInstance();
    p->AddRef();
    {
        StreamWriter writer;
        writer.Attach(false, p);
        EXPECT_EQ(Script::Save(writer), S_OK);
    }
    XStreamStats stats = {};
    p->Stat(&stats);
    std::vector<uint8_t> bytes(stats.nSize);
    p->Seek(0, kSeekSet, nullptr);
    if (!bytes.empty())
        p->Read(bytes.data(), stats.nSize, nullptr);
    p->Release();
    return bytes;
}

HRESULT LoadAll(const std::vector<uint8_t>& bytes)
{
    XMemoryStream* p = XMemoryStream::CreateFromData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    p->AddRef();
    StreamReader reader;
    HRESULT hr = reader.Attach(p);
    if (XSUCCEEDED(hr))
        hr = Script::Load(reader);
    reader.Close();
    p->Release();
    return hr;
}

class ScriptSnapshotSeedTest : public ScriptTest::HostFixture
{
};

TEST_F(ScriptSnapshotSeedTest, SeedsLoadOverTheFuzzProgramsModules)
{
    if (std::getenv("QOR_WRITE_FUZZ_SEEDS"))
    {
        for (const Seed& seed : kSeeds)
        {
            Restart();
            ScriptSnapshotModules::LoadAll();
            for (uint32_t i = 0; i < kFibres; ++i)
                ASSERT_EQ(Script::Exec(ScriptSnapshotModules::kModules[i % 2].pszName, nullptr), S_OK);
            for (uint32_t i = 0; i < seed.nPumps; ++i)
                Script::Pump();
            std::vector<uint8_t> bytes = SaveAll();
            std::string path = SeedPath(seed.pszFile), temp = path + ".tmp";
            std::ofstream(temp, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            ASSERT_EQ(std::rename(temp.c_str(), path.c_str()), 0) << path;
        }
    }
    for (const Seed& seed : kSeeds)
    {
        std::ifstream in(SeedPath(seed.pszFile), std::ios::binary);
        ASSERT_TRUE(in) << seed.pszFile << " missing";
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Restart();
        ScriptSnapshotModules::LoadAll();
        ASSERT_EQ(LoadAll(bytes), S_OK) << seed.pszFile << " no longer loads: write the seeds again\n" << ScriptTest::AllReports();
        EXPECT_EQ(Script::GetMachineCount(), kFibres) << seed.pszFile;
        // Nothing in the seed is left unread or read differently.
        EXPECT_EQ(SaveAll(), bytes) << seed.pszFile;
    }
}
} // namespace
