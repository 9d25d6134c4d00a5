// The online target's stored files against a service of the test's own:
// saves with the score cache and the format's number, loads, the refused
// format, enumeration, and the title data over a small HTTP server.
#include "xplatform/Targ/Mswin/Steam/PersistSteam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/online/XServiceConnection.h"
#include "support/AssertCatcher.h"
#include "support/OnlineService.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"
#include "game/code/shared/xplatform/Targ/Mswin/Steam/SteamTestSupport.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Targ/Mswin/Steam/SteamClient.h"
#include "xplatform/XPlatformFiles.h"
#include "xplatform/XPlatformResult.h"
#include "xplatform/Impl/BridgeImpl.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/PortalImpl.h"
#include "xplatform/Impl/StorageImpl.h"

using namespace XPlatform;
using SteamTest::SteamRig;
using SteamTest::SteamScripts;

namespace PersistSteamTest
{
// The target's files with the title data's address replaced.
std::string StorageScripts(const std::filesystem::path& folder, TestOnlineService& service,
                           const std::string& titleBase)
{
    // The target's files are written first, then one of them is rewritten in place, so this has to
    // finish before a rig is built from the returned folder.
    const std::string scripts = SteamScripts(folder, service, "alice", "Alice");
    const std::filesystem::path file = std::filesystem::path(scripts) / "PlatformSteam.txt";
    // Both streams are binary, so line ends pass through unchanged and the URL line is the only
    // difference in the rewritten file.
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // The search text has to match the script's line to the last quote and semicolon, so a change
    // to that line in the script needs the same change here. The new base must end in a slash,
    // because the file's name is appended to it directly.
    SteamTest::Replace(text, "URL_External = \"http://127.0.0.1:8080/title/\";", "URL_External = \"" + titleBase + "\";");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the folder is handed back.
    std::ofstream(file, std::ios::binary) << text;
    return scripts;
}

// A direct connection to the service, to read what the target stored.
struct Store
{
    explicit Store(const TestOnlineService& service)
    {
        EXPECT_TRUE(ConnectAsAdmin(connection, service));
    }
    // The user part is read from the current Steam client at each call, so a client must exist by
    // then. The name is the stored one with its extension: "MainData.dat" gives "qor:file:", the
    // formatted id, then ":MainData.dat".
    std::string Key(const std::string& name) const
    {
        return "qor:file:" + Steam::Client::FormatId(Steam::GetClient()->GetId().ConvertToUint64()) + ":" + name;
    }
    // The stored bytes, or "<none>".
    std::string Get(const std::string& name)
    {
        const XServiceReplyPtr reply = connection.Call({"GET", Key(name)});
        return reply && reply->Is(XServiceReply::kString) ? std::string(reply->Text()) : std::string("<none>");
    }
    // Writes only the file's own key and not the set that Count reads, so it suits replacing the
    // bytes of a file that is already stored.
    void Set(const std::string& name, const std::string& bytes) { connection.Call({"SET", Key(name), bytes}); }
    // Counts the members of the user's file set, not the keys themselves. Without a reply it gives
    // -1, which no real count can equal.
    int64_t Count()
    {
        const XServiceReplyPtr reply = connection.Call(
            {"SCARD", "qor:files:" + Steam::Client::FormatId(Steam::GetClient()->GetId().ConvertToUint64())});
        return reply ? reply->nInteger : -1;
    }
    XServiceConnection connection;
};

// Adds the storage requests to the Steam rig. File builds a page, Request sends pages and waits,
// and the results are then read from the same pages, because the handles in the request point at
// the caller's objects.
struct StorageRig : SteamRig
{
    explicit StorageRig(const std::string& scripts) : SteamRig(scripts)
    {
        Send("BridgeOpenReq");
        EXPECT_TRUE(WaitFor("BridgeOpenAck"));
    }
    // Empty data leaves the "Data" field unset, which is the form that loads and enumerations use.
    // The form comes from the matron's data dictionary.
    Handle<DataPageImpl> File(const char* pszName, const char* pszArea, const std::string& data = std::string())
    {
        const Handle<DataFormImpl> form = matron->GetDataDict()->GetForm(HashName("StorageFileData"));
        Handle<DataPageImpl> file(new FileDataImpl(form.Get()));
        file->MustSetText("Name", pszName);
        file->MustSetText("Area", pszArea);
        if (!data.empty())
        {
            XtsVector<char> bytes;
            // The buffer gets exactly the text's size with no terminator, so "the player's save"
            // is 17 bytes and has to be stored as 17 bytes.
            char* p = bytes.SetSize(static_cast<uint32_t>(data.size()));
            std::copy(data.begin(), data.end(), p);
            file->MustSetBuffer("Data", bytes);
        }
        return file;
    }
    // Sends the request with the files and waits for its answer.
    Handle<DataPageImpl> Request(const char* pszForm, const char* pszAck,
                                 const std::vector<Handle<DataPageImpl>>& files, uint32_t uGophid = 7,
                                 uint32_t uWaitMs = 4000)
    {
        Handle<DataPageImpl> page = Page(pszForm);
        HandleVector<ObjectImpl> list;
        // The list takes handles, not copies, so what the target writes into a page is visible
        // through the handle the test kept.
        for (const auto& file : files)
            list.PushBack(Handle<ObjectImpl>(file));
        page->MustSetVector("StorageFileDataList", list);
        page->MustSetUint32("Gophid", uGophid);
        Send(page);
        // The handle is null when no answer comes within uWaitMs, so callers check it before
        // reading the result.
        const Handle<DataPageImpl> ack = WaitFor(pszAck, uWaitMs);
        if (ack)
        {
            // The number sent must come back in the answer, which ties the answer to this request.
            EXPECT_EQ(ack->MustGetUint32("Gophid"), uGophid);
        }
        return ack;
    }
    static std::string Data(const DataPageImpl& file)
    {
        const XtsVector<char> data = file.MustGetBuffer("Data");
        // An unset or empty buffer can have a null Begin, and a std::string must not be built from
        // a null pointer. The size includes a terminating zero where the data holds one.
        return data.Begin() ? std::string(data.Begin(), data.GetTailSize()) : std::string();
    }
};
} // namespace PersistSteamTest

using namespace PersistSteamTest;

TEST(PersistSteam, SavesKeepTheCacheAndTheFormatAndALoadRefusesAnotherFormatWithoutDeleting)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    TempDir dir;
    StorageRig rig(StorageScripts(dir.Path(), service, "http://127.0.0.1:1/"));
    Store store(service);

    rig.Send("StorageOpenReq");
    // An opened storage reports Running, while Success is the result of a single request that has
    // finished.
    EXPECT_EQ(rig.WaitFor("StorageOpenAck")->MustGetUint32("Result"), kResult_Running);

    // The main save: its file, the score cache of 30 new records and the
    // format's number; any other file: its own and the number.
    const Handle<DataPageImpl> main = rig.File("MainData", "CoreData", "the player's save");
    Handle<DataPageImpl> ack = rig.Request("StorageSaveReq", "StorageSaveAck", {main});
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->MustGetUint32("Result"), kResult_Success);
    EXPECT_EQ(main->MustGetUint32("Result"), kResult_Success);
    EXPECT_EQ(StorageRig::Data(*main), "") << "the answer does not carry the bytes back";
    EXPECT_EQ(store.Get("MainData.dat"), "the player's save");
    // The length is given because the zeros would otherwise end the string after one byte. The
    // number is 9, stored with its low byte first.
    EXPECT_EQ(store.Get("version.dat"), std::string("\x09\x00\x00\x00", 4));
    const std::string cache = store.Get("special.dat");
    // 30 records of 100 bytes. This is an ASSERT because the loop below indexes up to the last
    // record.
    ASSERT_EQ(cache.size(), 3000u);
    // Record i starts at i * 100, so for record 2 the name is read from 203 and the number from
    // 272.
    for (size_t i = 0; i < 30; ++i)
    {
        EXPECT_EQ(cache[i * 100], '\0') << "not pending";
        EXPECT_EQ(cache.substr(i * 100 + 3, 6), std::string("EMPTY\0", 6));
        // Low byte first: 0x9a is 154 and 0x02 counts 256 each, so 154 + 512 = 666.
        EXPECT_EQ(cache.substr(i * 100 + 72, 4), std::string("\x9a\x02\x00\x00", 4)) << "666";
    }
    // The three are MainData.dat, special.dat and version.dat.
    EXPECT_EQ(store.Count(), 3);
    const Handle<DataPageImpl> slot = rig.File("Slot", "SlotData", "a slot");
    // version.dat is already in the set, so saving a slot adds one member and not two.
    ASSERT_TRUE(rig.Request("StorageSaveReq", "StorageSaveAck", {slot}));
    EXPECT_EQ(store.Count(), 4) << "Slot.dat beside the three";

    // Loads give the bytes back.
    const Handle<DataPageImpl> load = rig.File("MainData", "CoreData");
    ack = rig.Request("StorageLoadReq", "StorageLoadAck", {load});
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->MustGetUint32("Result"), kResult_Success);
    EXPECT_EQ(StorageRig::Data(*load), "the player's save");

    // Another format's number: the load fails and the file stays.
    store.Set("version.dat", std::string("\x08\x00\x00\x00", 4));
    const Handle<DataPageImpl> refused = rig.File("MainData", "CoreData");
    ack = rig.Request("StorageLoadReq", "StorageLoadAck", {refused});
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->MustGetUint32("Result"), kResult_Failure);
    EXPECT_EQ(refused->MustGetUint32("Result"), kResult_Failure);
    EXPECT_EQ(store.Get("MainData.dat"), "the player's save") << "kept";

    // Enumeration asks the service: a file never saved is absent.
    const Handle<DataPageImpl> saved = rig.File("MainData", "CoreData");
    const Handle<DataPageImpl> never = rig.File("Never", "CoreData");
    ack = rig.Request("StorageEnumReq", "StorageEnumAck", {saved, never});
    ASSERT_TRUE(ack);
    // An absent file is not an error for an enumeration: the request succeeds and the file's page
    // says that it does not exist.
    EXPECT_EQ(ack->MustGetUint32("Result"), kResult_Success);
    EXPECT_TRUE(saved->MustGetBool("Exists"));
    EXPECT_FALSE(never->MustGetBool("Exists"));
    EXPECT_EQ(never->MustGetUint64("FileCode"), 0u);
    const Handle<DataPageImpl> missing = rig.File("Never", "CoreData");
    ack = rig.Request("StorageLoadReq", "StorageLoadAck", {missing});
    EXPECT_EQ(missing->MustGetUint32("Result"), kResult_Failure);
}

TEST(PersistSteam, AWriteTheServiceRefusesFailsItsSave)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    TempDir dir;
    StorageRig rig(StorageScripts(dir.Path(), service, "http://127.0.0.1:1/"));

    // The user's 64 files are stored; the 65th is refused by the service's
    // script, and a name that cannot be stored whole fails at once.
    std::vector<Handle<DataPageImpl>> files;
    // SlotData files bring no score cache, so 62 of them and version.dat make 63. MainData.dat is
    // then the 64th and special.dat would be the 65th.
    for (int i = 0; i < 62; ++i)
        files.push_back(rig.File(("File" + std::to_string(i)).c_str(), "SlotData", "x"));
    Handle<DataPageImpl> ack = rig.Request("StorageSaveReq", "StorageSaveAck", files);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->MustGetUint32("Result"), kResult_Success) << "62 files and version.dat";
    const Handle<DataPageImpl> main = rig.File("MainData", "CoreData", "save");
    ack = rig.Request("StorageSaveReq", "StorageSaveAck", {main});
    ASSERT_TRUE(ack);
    EXPECT_EQ(main->MustGetUint32("Result"), kResult_Failure) << "MainData.dat fits, special.dat does not";
    // One refused write is enough to fail the file's page and the answer as a whole.
    EXPECT_EQ(ack->MustGetUint32("Result"), kResult_Failure);
    const Handle<DataPageImpl> longName = rig.File(std::string(300, 'n').c_str(), "SlotData", "x");
    ack = rig.Request("StorageSaveReq", "StorageSaveAck", {longName});
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->MustGetUint32("Result"), kResult_Failure);
}

TEST(PersistSteam, TitleDataIsTheBodyAndAZeroAndABrokenServerFailsItsFile)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    TempDir dir;
    // The server's root is www and the address adds "title/", so the file has to lie in www/title.
    // The folder must exist before the stream can create the file in it.
    std::filesystem::create_directories(dir.Path() / "www" / "title");
    std::ofstream(dir.Path() / "www" / "title" / "dlcInfo.txt", std::ios::binary) << "content list";
    TestHttpServer http(dir.Path() / "www");
    ASSERT_TRUE(http.IsRunning());
    StorageRig rig(StorageScripts(dir.Path(), service, http.Base() + "title/"));

    // One title file and one ordinary file: one answer, after the download;
    // the ordinary file's result is in its page by then.
    const Handle<DataPageImpl> title = rig.File("Whatever", "TitleData");
    const Handle<DataPageImpl> ordinary = rig.File("NotSaved", "CoreData");
    Handle<DataPageImpl> ack = rig.Request("StorageLoadReq", "StorageLoadAck", {title, ordinary});
    ASSERT_TRUE(ack);
    const std::vector<std::string> forms = rig.Forms({"StorageLoadAck"});
    // A separate early answer for the ordinary file would show up here as a second StorageLoadAck.
    EXPECT_EQ(std::count(forms.begin(), forms.end(), "StorageLoadAck"), 1) << "answered once";
    // "content list" is 12 characters, and the thirteenth byte is the zero added after the body.
    EXPECT_EQ(StorageRig::Data(*title), std::string("content list\0", 13));
    EXPECT_TRUE(title->MustGetBool("Exists"));
    EXPECT_EQ(title->MustGetUint32("Result"), kResult_Success);
    EXPECT_EQ(ordinary->MustGetUint32("Result"), kResult_Failure);

    struct Case
    {
        TestHttpServer::Mode eMode;
        const char* pszWhy;
    };
    // Each mode is tried with an enumeration and a load, because for title data both have to fetch
    // the file before they can answer.
    for (const Case& c : {Case{TestHttpServer::kNotFound, "404"}, Case{TestHttpServer::kEmpty, "an empty body"},
                          Case{TestHttpServer::kOversized, "over 1 MiB"}})
    {
        http.SetMode(c.eMode);
        for (const char* pszRequest : {"StorageEnumReq", "StorageLoadReq"})
        {
            // A new page for each pass, so "Exists" and "Data" cannot be left over from an earlier
            // one.
            const Handle<DataPageImpl> file = rig.File("dlc", "TitleData");
            // Swaps the last three letters: "StorageLoadReq" has 14, so the replacement starts at
            // 11 and gives "StorageLoadAck".
            const std::string ackForm = std::string(pszRequest).replace(std::string(pszRequest).size() - 3, 3, "Ack");
            ack = rig.Request(pszRequest, ackForm.c_str(), {file});
            ASSERT_TRUE(ack) << c.pszWhy;
            EXPECT_EQ(ack->MustGetUint32("Result"), kResult_Failure) << c.pszWhy << " " << pszRequest;
            EXPECT_FALSE(file->MustGetBool("Exists")) << c.pszWhy;
            EXPECT_EQ(StorageRig::Data(*file), "") << c.pszWhy;
        }
    }

    // A server that never answers: a newer request answers the older one
    // with failure instead of leaving it waiting.
    http.SetMode(TestHttpServer::kSilent);
    // Taken before the request is sent, so a higher count means that this download has reached the
    // server.
    const uint32_t uBefore = http.GetRequestCount();
    Handle<DataPageImpl> older = rig.File("dlc", "TitleData");
    // Sent by hand, because Request would wait for an answer that does not come while the server
    // is silent.
    Handle<DataPageImpl> page = rig.Page("StorageLoadReq");
    HandleVector<ObjectImpl> list;
    list.PushBack(Handle<ObjectImpl>(older));
    page->MustSetVector("StorageFileDataList", list);
    page->MustSetUint32("Gophid", 20);
    rig.Send(page);
    // The older download must have arrived while the server is still silent. If the mode changed
    // earlier, it could be served and succeed.
    ASSERT_TRUE(SteamTest::WaitUntil([&] { return http.GetRequestCount() > uBefore; }));
    http.SetMode(TestHttpServer::kServe);
    const Handle<DataPageImpl> newer = rig.File("dlc", "TitleData");
    Handle<DataPageImpl> newerPage = rig.Page("StorageEnumReq");
    HandleVector<ObjectImpl> newerList;
    newerList.PushBack(Handle<ObjectImpl>(newer));
    newerPage->MustSetVector("StorageFileDataList", newerList);
    newerPage->MustSetUint32("Gophid", 21);
    rig.Send(newerPage);
    // The two requests have different answer forms and numbers, 20 and 21, so neither answer can
    // be mistaken for the other.
    const Handle<DataPageImpl> first = rig.WaitFor("StorageLoadAck");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->MustGetUint32("Gophid"), 20u);
    EXPECT_EQ(first->MustGetUint32("Result"), kResult_Failure);
    const Handle<DataPageImpl> second = rig.WaitFor("StorageEnumAck");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->MustGetUint32("Gophid"), 21u);
    EXPECT_EQ(second->MustGetUint32("Result"), kResult_Success);
    EXPECT_TRUE(newer->MustGetBool("Exists"));
}

TEST(PersistSteam, TheTitleAddressAndDataHaveTheirBounds)
{
    std::string address;
    EXPECT_TRUE(PersistSteam::TitleAddressOf("http://host/title/", address));
    EXPECT_EQ(address, "http://host/title/dlcInfo.txt");
    // 244 + 11 characters fit 255 and the terminator; one more does not.
    EXPECT_TRUE(PersistSteam::TitleAddressOf(std::string(244, 'a'), address));
    // 245 + 11 = 256 characters, one over the limit.
    EXPECT_FALSE(PersistSteam::TitleAddressOf(std::string(245, 'a'), address));
    // A refusal clears the output, which still held the 255 characters of the call before.
    EXPECT_EQ(address, "");

    XtsVector<char> data;
    const std::vector<uint8_t> body(PersistSteam::kMaxTitleBytes, 'b');
    EXPECT_TRUE(PersistSteam::TitleDataOf(body.data(), body.size(), data));
    // The limit applies to the body alone, so a body of exactly kMaxTitleBytes is accepted and the
    // added zero makes the data one byte longer.
    EXPECT_EQ(data.GetTailSize(), PersistSteam::kMaxTitleBytes + 1);
    EXPECT_EQ(data[PersistSteam::kMaxTitleBytes], '\0');
    const std::vector<uint8_t> over(PersistSteam::kMaxTitleBytes + 1, 'b');
    EXPECT_FALSE(PersistSteam::TitleDataOf(over.data(), over.size(), data));
    // The vector held the accepted body until now, so a size of 0 shows that a refusal empties it.
    EXPECT_EQ(data.GetTailSize(), 0u);
    // A length of zero is refused even with a valid pointer, as the empty body is over HTTP.
    EXPECT_FALSE(PersistSteam::TitleDataOf(body.data(), 0, data));
}

// The game's file requests over the online target, as the save manager
// sends them: the bridge, the portal and the storage opened on the real
// switch, the requests polled on the main thread.
TEST(PersistSteam, TheGamesFileRequestsEnumerateSaveAndLoadThroughTheService)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    TempDir dir;
    PlatformTest::ProjectPlatform p(false, true, StorageScripts(dir.Path(), service, "http://127.0.0.1:1/"));
    p.bridge = new BridgeImpl;
    p.bridge->Setup(p.matron.Get(), "Steam");
    p.bridge->Open();
    ASSERT_TRUE(p.PumpUntil([&] { return p.bridge->GetResult() != kResult_Pending && !p.bridge->GetLogins().empty(); }));
    p.portal = new PortalImpl;
    p.portal->Setup({}, p.bridge.Get());
    p.portal->Open();
    // The first gamer is taken by index next, so the list must not be empty.
    ASSERT_TRUE(p.PumpUntil([&] { return !p.portal->GetGamers().empty(); }));
    const Gamer gamer(p.portal->GetGamers()[0].Get());
    Storage storage;
    storage.Open(Object(p.portal.Get()));
    ASSERT_TRUE(p.PumpUntil([&] { return storage.GetResult() != kResult_Pending; }));
    EXPECT_EQ(storage.GetResult(), kResult_Running);
    // Requests advance only while the platform is pumped, so each list is pumped until it leaves
    // Pending. A list that was never started already reports Failure and would settle at once.
    auto settle = [&](const FileList& list) { return p.PumpUntil([&] { return list.GetResult() != kResult_Pending; }); };

    // Never started: failure and no files.
    FileEnum never;
    EXPECT_EQ(never.GetResult(), kResult_Failure);
    EXPECT_EQ(never.GetFileCount(), 0u);

    // A file never saved is absent.
    FileEnum listed;
    listed.Start(storage, gamer, {"CoreSave"});
    ASSERT_TRUE(settle(listed));
    ASSERT_EQ(listed.GetResult(), kResult_Success);
    // An absent file still has its entry in the list, so index 0 is valid for the calls below.
    ASSERT_EQ(listed.GetFileCount(), 1u);
    EXPECT_FALSE(listed.GetExists(0));
    EXPECT_EQ(listed.GetFileCode(0), 0u);

    // Saved, then listed and loaded; a second start while one runs is
    // refused and the running one goes on.
    FileSave save;
    XtsVector<char> bytes("the player's data");
    // The entry from the enumeration names the file to save, even though that file does not exist
    // yet. Items are added before Start.
    save.AddItem(listed.GetFileData(0), bytes, "title", "subtitle", "description");
    save.Start(storage, gamer);
    {
        // Nothing is pumped between the two starts, so the first is still pending when the second
        // is refused. The text looked for is the asserted condition itself and has to follow any
        // change to it.
        AssertCatcher reports;
        save.Start(storage, gamer);
        EXPECT_TRUE(reports.Saw("GetResult() != kResult_Pending"));
    }
    ASSERT_TRUE(settle(save));
    EXPECT_EQ(save.GetResult(), kResult_Success);
    EXPECT_EQ(save.GetResult(0), kResult_Success);
    // A new list, because the earlier one was filled before the save.
    FileEnum again;
    again.Start(storage, gamer, {"CoreSave"});
    ASSERT_TRUE(settle(again));
    EXPECT_TRUE(again.GetExists(0));
    FileLoad load;
    load.AddItem(again.GetFileData(0), "subtitle");
    load.Start(storage, gamer);
    ASSERT_TRUE(settle(load));
    EXPECT_EQ(load.GetResult(), kResult_Success);
    const XtsVector<char> loaded = load.GetData(0);
    // Both sides are compared over their full sizes, so it does not matter whether the vector
    // built from the literal counts a terminator.
    EXPECT_EQ(std::string(loaded.Begin(), loaded.GetTailSize()), std::string(bytes.Begin(), bytes.GetTailSize()));
}
