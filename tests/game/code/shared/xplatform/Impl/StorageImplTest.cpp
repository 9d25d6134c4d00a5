/*
 * Tests the storage service in two settings: against a recorded switch, where the test reads each
 * request and writes the answer itself, and against the local target, which keeps real files in a
 * temporary folder. The Storage fixture builds either one and opens the service, and the tests
 * then send requests and pump until their gophers have a result. The last test does the saving in
 * child processes and kills them to see what is left on disk.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "game/code/shared/xplatform/PlatformTestSupport.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/MatronImpl.h"
#include "xplatform/Impl/StorageImpl.h"

using namespace XPlatform;
using namespace std::chrono_literals;

namespace StorageImplTest
{
// The names repeat on purpose: "Slot" has both an area and a child, and a second "slot" differs
// from it in case alone. Looking up "SLOT" therefore shows that case is ignored and that the first
// match wins.
const char* const c_pszRoot = "StorageRoot = {\n"
                              "  Slot = SlotData { Ignored = X; }\n"
                              "  Group = { Inner = { A = Area1; B = Area2; } C = Area3; }\n"
                              "  slot = Second;\n"
                              "}\n";

// Opening is only started by the constructor. A test completes it with OpenWith on the recorded
// switch, or with StartLocal on the local target.
struct Storage : PlatformTest::ProjectPlatform
{
    // With a recording switch the storage root is the test's own and the
    // storage the matron's child, for a gamer without a portal. Otherwise
    // the local target keeps its files in the data folder, and the storage
    // opens under the portal for the gamer signed in.
    explicit Storage(const std::filesystem::path* pData = nullptr)
        : ProjectPlatform(pData == nullptr, true,
                          pData ? PlatformTest::LocalScripts(*pData, *pData) : std::string(QOR_PLATFORM_SCRIPTS_DIR))
    {
        storage = new StorageImpl;
        if (pData)
        {
            // If signing in fails, gamer stays empty and Setup is skipped; StartLocal then returns
            // false, which ends the test early.
            gamer = SignIn();
            if (gamer)
                storage->Setup(portal.Get());
        }
        else
        {
            Script::Datum* pConfig = matron->GetConfig();
            // The configured root goes first, so that the names the tests ask for come from
            // c_pszRoot.
            pConfig->RemoveChild("StorageRoot");
            Script::Datum* pRoot = Script::Datum::LoadText(c_pszRoot, static_cast<uint32_t>(std::strlen(c_pszRoot)), "root");
            pConfig->AddChild(pRoot);
            // This gives up the reference that LoadText returned; from here on the configuration
            // tree keeps the datum.
            pRoot->Release();
            gamer = new GamerImpl(nullptr, 7, "Seven", {});
            storage->Setup(matron.Get());
        }
        storage->Open();
    }
    // The service is let go while the gamer and the base's matron and portal still exist.
    ~Storage() { storage.Reset(); }
    // Plays the other end of the opening: waits until the request is out, answers it with the
    // result, and pumps so that the storage acts on the answer.
    void OpenWith(Result uResult)
    {
        PumpUntil([&] { return Sent() == "StorageOpenReq;"; });
        EXPECT_TRUE(Answer("StorageOpenAck", uResult));
        matron->Pump();
    }
    static std::string Names(const HandleVector<ObjectImpl>& files)
    {
        std::string names;
        for (uint32_t i = 0; i < files.GetTailSize(); ++i)
        {
            // The cast is unchecked, so the list must hold data pages. A page named A in Area1
            // becomes "A@Area1;", and an empty list gives "".
            const auto* pFile = static_cast<const DataPageImpl*>(files[i].Get());
            names += std::string(pFile->MustGetString("Name").Begin()) + "@" + pFile->MustGetString("Area").Begin() + ";";
        }
        return names;
    }
    // The next request sent, its list by names.
    std::string NextList(Handle<DataPageImpl>* pPage = nullptr)
    {
        Handle<DataPageImpl> page = Next();
        // "(none)" means that no request was sent, which differs from "", a request sent with an
        // empty list.
        if (!page)
            return "(none)";
        if (pPage)
            *pPage = page;
        return Names(page->MustGetVector("StorageFileDataList"));
    }
    // Gophid carries the id of the ticket being answered, so a test can answer requests in
    // whatever order it likes.
    bool Ack(const char* pszForm, uint32_t uGophid, Result uResult)
    {
        Handle<DataPageImpl> page = Page(pszForm);
        page->MustSetUint32("Gophid", uGophid);
        page->MustSetUint32("Result", uResult);
        return Deliver(page);
    }
    // Signed in through the local target, and the storage open on it.
    bool StartLocal()
    {
        // The wait ends on any result but pending, a failure included, so the result must be
        // checked for running afterwards.
        return gamer && PumpUntil([&] { return storage->GetResult() != kResult_Pending; }) &&
               storage->GetResult() == kResult_Running;
    }
    // Saves the bytes as the gamer's "CoreSave" and waits for the answer.
    Result SaveCore(const std::string& bytes)
    {
        // 4096 is the code of the gamer in the local target's file; the pages have to carry the
        // code of the gamer signed in.
        Handle<ObjectImpl> page = storage->CreateFilePage(4096, "CoreSave", "CoreData");
        XtsVector<char> data;
        std::memcpy(data.SetSize(static_cast<uint32_t>(bytes.size())), bytes.data(), bytes.size());
        static_cast<DataPageImpl*>(page.Get())->MustSetBuffer("Data", data);
        HandleVector<ObjectImpl> files;
        files.PushBack(page);
        Handle<GopherImpl> saved = storage->Save(gamer, files);
        PumpUntil([&] { return saved->GetResult() != kResult_Pending; });
        // This is the result of the one file, which can differ from the result of the request as a
        // whole.
        return static_cast<DataPageImpl*>(saved->GetAnswer(0).Get())->MustGetUint32("Result");
    }
    Handle<StorageImpl> storage;
    Handle<GamerImpl> gamer;
};

TEST(StorageImpl, GroupsFilesAndNumberedFiles)
{
    Storage s;
    s.OpenWith(kResult_Running);
    ASSERT_EQ(s.storage->GetResult(), kResult_Running);

    // Numbered files take the group's name with 1 to the count appended, and the group's own area.
    Handle<GopherImpl> numbered = s.storage->EnumNumbered(s.gamer, "Slot", 3);
    Handle<DataPageImpl> first;
    EXPECT_EQ(s.NextList(&first), "Slot1@SlotData;Slot2@SlotData;Slot3@SlotData;") << "the group's children ignored";
    EXPECT_EQ(first->MustGetUint64("GamerCode"), 7u);
    struct
    {
        std::vector<std::string> groups;
        const char* pszFiles;
    } const aCases[] = {
        {{"group"}, "A@Area1;B@Area2;C@Area3;"},
        {{"SLOT"}, "Ignored@X;"},
        {{"Inner", "c"}, "A@Area1;B@Area2;C@Area3;"},
        {{"storageroot"}, "Ignored@X;A@Area1;B@Area2;C@Area3;slot@Second;"},
    };
    // Groups are found at any depth and flattened in file order, and several groups are joined in
    // the order asked for. "Inner" gives A and B, then "c" adds C. An entry keeps the spelling of
    // the configuration, hence "slot@Second".
    for (const auto& c : aCases)
    {
        s.storage->Enum(s.gamer, c.groups);
        EXPECT_EQ(s.NextList(), c.pszFiles) << c.groups[0];
    }
    // A count of zero is no error: the request still goes out, with an empty list.
    s.storage->EnumNumbered(s.gamer, "Slot", 0);
    EXPECT_EQ(s.NextList(), "");
    // The service's own list is empty now while the first request still shows three files, so a
    // request must not share its list with the service.
    EXPECT_EQ(s.storage->GetFileDataList().GetTailSize(), 0u);
    EXPECT_EQ(Storage::Names(first->MustGetVector("StorageFileDataList")),
              "Slot1@SlotData;Slot2@SlotData;Slot3@SlotData;")
        << "a sent list stays as it was sent";

    // A group the root lacks builds no request.
    AssertCatcher asserts;
    // One unknown name fails the whole request, even though "Group" exists; no partial list is
    // sent.
    Handle<GopherImpl> missing = s.storage->Enum(s.gamer, {"Group", "Nowhere"});
    EXPECT_TRUE(asserts.Saw("dat"));
    EXPECT_EQ(missing->GetResult(), kResult_Failure);
    EXPECT_EQ(s.NextList(), "(none)");
    // Nor does a request without a gamer.
    Handle<GopherImpl> nobody = s.storage->EnumNumbered(Handle<GamerImpl>(), "Slot", 1);
    EXPECT_TRUE(asserts.Saw("Gamer != 0"));
    EXPECT_EQ(nobody->GetResult(), kResult_Failure);
    EXPECT_EQ(s.NextList(), "(none)");
    EXPECT_EQ(s.storage->GetGamer().Get(), s.gamer.Get()) << "the current gamer stays";
}

// Every request in flight completes with its own answer, and then neither
// the service nor the matron holds its ticket.
TEST(StorageImpl, RequestsInFlightEachComplete)
{
    Storage s;
    s.OpenWith(kResult_Running);
    Handle<GopherImpl> enumerated = s.storage->EnumNumbered(s.gamer, "Slot", 2);
    HandleVector<ObjectImpl> files;
    // The page carries code 7, the same as the fixture's gamer.
    files.PushBack(s.storage->CreateFilePage(7, "Slot1", "SlotData"));
    Handle<GopherImpl> loaded = s.storage->Load(s.gamer, files);
    EXPECT_EQ(s.storage->GetPendingCount(), 2u);
    // The answers come in the opposite order to the requests and with different results, so a
    // match by order instead of by id would show.
    EXPECT_TRUE(s.Ack("StorageLoadAck", loaded->GetId(), kResult_Aborted));
    EXPECT_TRUE(s.Ack("StorageEnumAck", enumerated->GetId(), kResult_Success));
    EXPECT_EQ(loaded->GetResult(), kResult_Aborted);
    EXPECT_EQ(enumerated->GetResult(), kResult_Success);
    EXPECT_EQ(s.storage->GetPendingCount(), 0u);
    EXPECT_FALSE(s.matron->IsListed(loaded.Get()));
    EXPECT_FALSE(s.matron->IsListed(enumerated.Get()));
    EXPECT_EQ(s.storage->GetTickerExpect(), 0u);
    EXPECT_TRUE(s.Ack("StorageSaveAck", 99, kResult_Success)) << "taken, and it completes nothing";
}

TEST(StorageImpl, OpenedOnlyByRunning)
{
    Storage s;
    s.OpenWith(kResult_Success);
    // A success is a final result, whereas an open storage has to stay running, so the service
    // ends itself and reports failure.
    s.PumpUntil([&] { return s.storage->IsEnded(); });
    EXPECT_EQ(s.storage->GetResult(), kResult_Failure) << "a success is not an open";
}

// The local target keeps the files: a large save loads back whole, names
// that would leave the gamer's folder are refused one by one, and the
// title area is read-only.
TEST(StorageImpl, SavesAndLoadsThroughTheLocalTarget)
{
    // The folder is declared before the storage, so it is destroyed after it, when the files are
    // no longer in use.
    TempDir dir;
    Storage s(&dir.Path());
    ASSERT_TRUE(s.StartLocal());
    EXPECT_EQ(s.gamer->GetGamerCode(), 4096u) << "the gamer of the target file";

    std::string bytes(300 * 1024, '\0');
    // The second term makes neighbouring blocks differ: byte 0 is 0, while byte 256 is 1792 + 1
    // cut to eight bits, which is 1. A block lost or written at the wrong place then breaks the
    // comparison.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    // Builds a file page for either direction: with data for a save, or with a null pData for a
    // load, where the page just names the file.
    auto file = [&](const char* pszName, const char* pszArea, const std::string* pData) {
        Handle<ObjectImpl> page = s.storage->CreateFilePage(4096, pszName, pszArea);
        if (pData)
        {
            XtsVector<char> data;
            std::memcpy(data.SetSize(static_cast<uint32_t>(pData->size())), pData->data(), pData->size());
            static_cast<DataPageImpl*>(page.Get())->MustSetBuffer("Data", data);
        }
        return page;
    };
    auto result = [](const Handle<GopherImpl>& gopher, uint32_t uIndex) {
        return static_cast<DataPageImpl*>(gopher->GetAnswer(uIndex).Get())->MustGetUint32("Result");
    };
    const std::string small = "small";
    HandleVector<ObjectImpl> saves;
    // The answers are read by index in this order. The one acceptable file comes first, and the
    // five after it must each be refused.
    saves.PushBack(file("MainData", "CoreData", &bytes));
    saves.PushBack(file("../Escape", "CoreData", &small));
    saves.PushBack(file("a/b", "CoreData", &small));
    // The temporary string lives until the end of the whole statement, so its c_str() stays valid
    // during the call.
    saves.PushBack(file(std::string(65, 'n').c_str(), "CoreData", &small));
    saves.PushBack(file("Title1", "TitleData", &small));
    saves.PushBack(file("Slot1", "NoSuchArea", &small));
    Handle<GopherImpl> saved = s.storage->Save(s.gamer, saves);
    ASSERT_TRUE(s.PumpUntil([&] { return saved->GetResult() != kResult_Pending; }));
    // The request succeeds although five of its six files fail, so a caller has to look at each
    // answer.
    EXPECT_EQ(saved->GetResult(), kResult_Success);
    ASSERT_EQ(saved->GetLength(), 6u);
    EXPECT_EQ(result(saved, 0), kResult_Success);
    for (uint32_t i = 1; i < 6; ++i)
        EXPECT_EQ(result(saved, i), kResult_Failure) << i;
    // The path is made of the gamer code and the name, without the area. "../Escape" taken
    // literally would land beside the 4096 folder, which is where the next check looks.
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "4096" / "MainData.dat"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "Escape.dat"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "Title"));

    HandleVector<ObjectImpl> loads;
    loads.PushBack(file("MainData", "CoreData", nullptr));
    loads.PushBack(file("Missing", "CoreData", nullptr));
    Handle<GopherImpl> loaded = s.storage->Load(s.gamer, loads);
    ASSERT_TRUE(s.PumpUntil([&] { return loaded->GetResult() != kResult_Pending; }));
    // The raw pointer relies on loaded, which holds the answers, staying in scope.
    const auto* pLoaded = static_cast<const DataPageImpl*>(loaded->GetAnswer(0).Get());
    const XtsVector<char> data = pLoaded->MustGetBuffer("Data");
    ASSERT_EQ(data.GetTailSize(), bytes.size());
    EXPECT_EQ(std::string(data.Begin(), data.GetTailSize()), bytes);
    EXPECT_TRUE(pLoaded->MustGetBool("Exists"));
    // A missing file fails its own answer and has Exists false, while the file beside it loads
    // normally.
    EXPECT_EQ(result(loaded, 1), kResult_Failure);
    EXPECT_FALSE(static_cast<const DataPageImpl*>(loaded->GetAnswer(1).Get())->MustGetBool("Exists"));

    // The group "CoreSave" lists its one file, "MainData".
    Handle<GopherImpl> listed = s.storage->Enum(s.gamer, {"CoreSave"});
    ASSERT_TRUE(s.PumpUntil([&] { return listed->GetResult() != kResult_Pending; }));
    ASSERT_EQ(listed->GetLength(), 1u);
    const auto* pListed = static_cast<const DataPageImpl*>(listed->GetAnswer(0).Get());
    EXPECT_STREQ(pListed->MustGetString("Name").Begin(), "MainData");
    EXPECT_TRUE(pListed->MustGetBool("Exists"));
    EXPECT_NE(pListed->MustGetUint64("FileCode"), 0u);
    EXPECT_FALSE(s.matron->IsListed(listed.Get()));
}
// A save killed at any moment leaves the file it replaces whole: a child
// process saves version after version of a 300 KB file until it is killed
// at a random point, and the file is then absent or one whole version.
TEST(StorageImpl, KilledSavesLeaveNoPartialFile)
{
    TempDir dir;
    // This must match the gamer code and the name that SaveCore uses, or the test would watch a
    // file nobody writes.
    const std::filesystem::path path = dir.Path() / "4096" / "CoreSave.dat";
    // The fixed seed gives the same random numbers on each run, though the delays also depend on
    // the measured start time.
    std::mt19937 rng(12345);
    std::chrono::milliseconds startup{0};
    uint32_t uWhole = 0;
    // The tries share one folder, so a later child replaces the file an earlier one left behind.
    for (int nTry = 0; nTry < 8; ++nTry)
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // The storage is created after the fork, so each child has a platform of its own and
            // the parent has none.
            Storage s(&dir.Path());
            // _exit leaves without running destructors or flushing what was copied from the
            // parent. The parent then sees a normal exit instead of a signal, and its check fails.
            if (!s.StartLocal())
                _exit(2);
            // Each version is one letter repeated, beginning with B for version 1 and reaching A
            // at version 26, so a mix of two versions is easy to detect.
            for (uint32_t uVersion = 1;; ++uVersion)
                s.SaveCore(std::string(300 * 1024, static_cast<char>('A' + uVersion % 26)));
        }
        // The first child's first save shows how long a start takes on this
        // machine; the later ones are killed anywhere in about twice that.
        const auto start = std::chrono::steady_clock::now();
        if (nTry == 0)
        {
            std::error_code error;
            while (!std::filesystem::exists(path, error) && std::chrono::steady_clock::now() - start < 20s)
                std::this_thread::sleep_for(1ms);
            // Later delays are drawn from 0 up to twice this plus 49 ms. A start of 400 ms gives 0
            // to 849, which covers kills before, during and after the first save.
            startup = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        }
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(rng() % (2 * startup.count() + 50)));
        // SIGKILL cannot be caught, so the child gets no chance to finish or tidy up a save.
        kill(child, SIGKILL);
        int nStatus = 0;
        // Waiting makes sure the child is gone before the file is read, and leaves no zombie
        // process.
        waitpid(child, &nStatus, 0);
        EXPECT_TRUE(WIFSIGNALED(nStatus)) << "the child was killed while saving";
        std::error_code error;
        if (!std::filesystem::exists(path, error))
            continue;
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The size check stops the test on an empty file, which also makes bytes[0] below valid.
        ASSERT_EQ(bytes.size(), 300u * 1024u) << "try " << nTry;
        EXPECT_EQ(bytes.find_first_not_of(bytes[0]), std::string::npos) << "one version, whole";
        ++uWhole;
    }
    // Without this the test would pass even if no try ever found a file.
    EXPECT_GT(uWhole, 0u) << "some saves finished before their process was killed";
}
} // namespace StorageImplTest
