// The local target keeps the player's files in the user-data folder: its
// stored files and leaderboard tables written in one run are there in the
// next, after the generator replaced the data root the game runs in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "game/code/shared/xplatform/PlatformTestSupport.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "xbase/XUserData.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/StorageImpl.h"

using namespace XPlatform;

namespace LocalUserDataTest
{
namespace fs = std::filesystem;

// A copy of the root the build generated, to run the platform in.
bool CopyBuiltRoot(const fs::path& root)
{
    std::error_code error;
    fs::copy(QOR_DATA_ROOT, root, fs::copy_options::recursive, error);
    return !error && fs::exists(root / "MANIFEST");
}

// Writes the data root as the build does: the generator replaces the
// folder whole.
bool Generate(const fs::path& root)
{
    const std::string command = std::string("\"") + QOR_DATAGEN_PATH + "\" --content \"" + QOR_DATAGEN_CONTENT +
                                "\" --font \"" + QOR_DATAGEN_FONT + "\" --font-licence \"" + QOR_DATAGEN_FONT_LICENCE +
                                "\" --out \"" + root.string() + "\" >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// One run of the platform in the generated root, its scripts the root's own
// (whose target file keeps "data_folder" relative), signed in with the
// storage open.
struct PlatformRun
{
    PlatformTest::ProjectPlatform p;
    Handle<GamerImpl> gamer;
    Handle<StorageImpl> storage = new StorageImpl;

    explicit PlatformRun(const fs::path& root) : p(false, true, (root / "commondata").string())
    {
        gamer = p.SignIn();
        if (!gamer)
            return;
        storage->Setup(p.portal.Get());
        storage->Open();
        p.PumpUntil([&] { return storage->GetResult() != kResult_Pending; });
    }
    ~PlatformRun() { storage.Reset(); }
    Result Settle(const Handle<GopherImpl>& ticket)
    {
        EXPECT_TRUE(p.PumpUntil([&] { return ticket->GetResult() != kResult_Pending; }));
        return ticket->GetResult();
    }
    Handle<ObjectImpl> File(const std::string* pData)
    {
        Handle<ObjectImpl> page = storage->CreateFilePage(4096, "CoreSave", "CoreData");
        if (pData)
        {
            XtsVector<char> data;
            std::memcpy(data.SetSize(static_cast<uint32_t>(pData->size())), pData->data(), pData->size());
            static_cast<DataPageImpl*>(page.Get())->MustSetBuffer("Data", data);
        }
        return page;
    }
    Result Save(const std::string& bytes)
    {
        HandleVector<ObjectImpl> files;
        files.PushBack(File(&bytes));
        Handle<GopherImpl> saved = storage->Save(gamer, files);
        if (Settle(saved) != kResult_Success || saved->GetLength() != 1)
            return kResult_Failure;
        return static_cast<const DataPageImpl*>(saved->GetAnswer(0).Get())->MustGetUint32("Result");
    }
    std::string Load()
    {
        HandleVector<ObjectImpl> files;
        files.PushBack(File(nullptr));
        Handle<GopherImpl> loaded = storage->Load(gamer, files);
        if (Settle(loaded) != kResult_Success || loaded->GetLength() != 1)
            return "(not loaded)";
        const XtsVector<char> data = static_cast<const DataPageImpl*>(loaded->GetAnswer(0).Get())->MustGetBuffer("Data");
        return std::string(data.Begin(), data.GetTailSize());
    }
    Result Score(int64_t nPoints)
    {
        Handle<DataPageImpl> page = p.Page("PortalWriteLeaderboard");
        page->MustSetUint64("GamerCode", 4096);
        page->MustSetText("Leaderboard", "OnlineRankedClassic_Weekly");
        HandleVector<ObjectImpl> list;
        Handle<DataPageImpl> column = p.Page("LeaderboardColumn");
        column->MustSetText("ColumnName", "Points");
        column->MustSetSint64("Value", nPoints);
        list.PushBack(Handle<ObjectImpl>(std::move(column)));
        page->MustSetVector("Columns", list);
        return Settle(p.portal->Send(page));
    }
    // The board's row for the gamer: its points, -1 without a row.
    int64_t Points()
    {
        Handle<DataPageImpl> page = p.Page("PortalReadLeaderboard");
        page->MustSetUint64("GamerCode", 4096);
        page->MustSetText("Leaderboard", "OnlineRankedClassic_Weekly");
        page->MustSetText("Filter", "Single");
        page->MustSetUint32("StartRank", 1);
        Handle<GopherImpl> ticket = p.portal->Send(page);
        if (Settle(ticket) != kResult_Success || ticket->GetLength() != 1)
            return -1;
        const auto* pAnswer = static_cast<const DataPageImpl*>(ticket->GetAnswer(0).Get());
        const HandleVector<ObjectImpl> rows = pAnswer->MustGetVector("Rows");
        if (rows.GetTailSize() != 1)
            return -1;
        const HandleVector<ObjectImpl> columns = static_cast<const DataPageImpl*>(rows[0].Get())->MustGetVector("Columns");
        return columns.GetTailSize() ? static_cast<const DataPageImpl*>(columns[0].Get())->MustGetSint64("Value") : -1;
    }
};

// Restores the working folder and forgets the user-data folder.
struct InFolder
{
    explicit InFolder(const fs::path& folder) : old(fs::current_path()) { fs::current_path(folder); }
    ~InFolder()
    {
        fs::current_path(old);
        QorResetUserData();
    }
    fs::path old;
};

TEST(LocalUserData, StoredFilesAndLeaderboardsOutliveARegeneratedDataRoot)
{
    TempDir dir;
    const fs::path root = dir.Path() / "root";
    if (!*QOR_DATAGEN_PATH)
        GTEST_SKIP() << "this build has no data generator";
    const fs::path user = dir.Path() / "user";
    // The first run's root is the build's; the generator then replaces it.
    ASSERT_TRUE(CopyBuiltRoot(root));
    const std::string bytes(4000, 'S');
    {
        InFolder in(root);
        QorSetUpUserData(user.c_str(), "zarvik");
        PlatformRun first(root);
        ASSERT_TRUE(first.gamer);
        ASSERT_EQ(first.storage->GetResult(), kResult_Running);
        EXPECT_EQ(first.Save(bytes), kResult_Success);
        EXPECT_EQ(first.Score(42), kResult_Success);
    }
    EXPECT_TRUE(fs::exists(user / "LocalData/4096/CoreSave.dat"));
    EXPECT_TRUE(fs::exists(user / "LocalData/Leaderboards/OnlineRankedClassic_Weekly.txt"));
    EXPECT_FALSE(fs::exists(root / "LocalData")) << "nothing of the player's in the data root";

    ASSERT_TRUE(Generate(root));
    {
        InFolder in(root);
        QorSetUpUserData(user.c_str(), "zarvik");
        PlatformRun second(root);
        ASSERT_TRUE(second.gamer);
        EXPECT_EQ(second.Load(), bytes);
        EXPECT_EQ(second.Points(), 42);
    }
    EXPECT_FALSE(fs::exists(root / "LocalData"));
}

// Below a user-data folder that cannot be used the target saves nothing
// (the storage answers the failure the game already handles) and nothing
// lands in the data root instead.
TEST(LocalUserData, AnUnusableFolderSavesNothingAnywhere)
{
    TempDir dir;
    const fs::path root = dir.Path() / "root";
    if (!*QOR_DATA_ROOT)
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(CopyBuiltRoot(root));
    dir.Write("file", "not a folder");
    InFolder in(root);
    QorSetUpUserData((dir.Path() / "file").c_str(), "zarvik");
    PlatformRun run(root);
    ASSERT_TRUE(run.gamer);
    EXPECT_EQ(run.Save("bytes"), kResult_Failure);
    EXPECT_NE(run.Score(1), kResult_Success);
    EXPECT_FALSE(fs::exists(root / "LocalData"));
}
} // namespace LocalUserDataTest
