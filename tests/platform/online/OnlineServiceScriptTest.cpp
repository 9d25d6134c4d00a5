// The host's scripts/online-service: each account a user of the server's
// access control with a key file of its own, made at the start or added to
// a running service, kept (key, identity and rights) across restarts; the
// default user off; names that are no account's refused; no key in what it
// prints.
#include "platform/online/XServiceConnection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "support/OnlineAdmin.h"
#include "support/OnlineService.h"

namespace OnlineServiceScriptTest
{
namespace fs = std::filesystem;

mode_t ModeOf(const fs::path& path)
{
    struct stat st = {};
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

std::string KeyOf(const std::string& file)
{
    std::string key;
    EXPECT_TRUE(XServiceConnection::ReadSecretFile(file, key)) << file;
    return key;
}

// Waits for the script to have printed the text (it prints once the
// accounts are made), at most 10 s.
bool Printed(const TestOnlineService& service, const std::string& text)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (service.Output().find(text) == std::string::npos)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Signs in as the user with the key and writes the user's own record: true
// when both are taken.
bool OpensItsOwn(const TestOnlineService& service, const std::string& user, const std::string& key,
                 const std::string& id)
{
    XServiceConnection connection;
    connection.SetAddress(service.Address());
    connection.SetUser(user);
    connection.SetPassword(key);
    if (!connection.Connect())
        return false;
    const XServiceReplyPtr written = connection.Call({"HSET", "qor:user:" + id, "name", user});
    return written && written->Is(XServiceReply::kInteger);
}
} // namespace OnlineServiceScriptTest

using namespace OnlineServiceScriptTest;

TEST(OnlineServiceScript, EveryAccountGetsAKeyFileOfItsOwnThatOpensItAloneAndSurvivesARestart)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start({"alice", "bob"}));
    const fs::path folder = service.Folder().Path();
    ASSERT_TRUE(Printed(service, "/ONLINEACCOUNT:bob"));
    const std::string alice = KeyOf(service.KeyFile("alice")), bob = KeyOf(service.KeyFile("bob"));
    EXPECT_NE(alice, bob);
    EXPECT_GE(alice.size(), 32u);
    // The key files are the owner's alone; the access list lies beside the
    // data.
    EXPECT_EQ(ModeOf(folder / "players"), 0700u);
    EXPECT_EQ(ModeOf(folder / "players/alice.key"), 0600u);
    EXPECT_EQ(ModeOf(folder / "players/bob.key"), 0600u);
    EXPECT_EQ(ModeOf(folder / "admin.key"), 0600u);
    ASSERT_TRUE(fs::exists(folder / "service.acl"));
    const std::string acl = service.Folder().Read("service.acl");
    EXPECT_NE(acl.find("user alice on"), std::string::npos) << acl;
    EXPECT_EQ(acl.find(alice), std::string::npos) << "the list keeps hashes only";
    // Each player's command line names that player's key file and no key.
    const std::string out = service.Output();
    EXPECT_NE(out.find("/ONLINESERVICE:" + service.Address() + " /ONLINEKEY:" + (folder / "players/alice.key").string() +
                       " /ONLINEACCOUNT:alice"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find(alice), std::string::npos);
    EXPECT_EQ(out.find(bob), std::string::npos);
    EXPECT_EQ(out.find(service.AdminKey()), std::string::npos);

    XServiceConnection admin;
    ASSERT_TRUE(ConnectAsAdmin(admin, service));
    auto IdOf = [&](const std::string& account) {
        const XServiceReplyPtr id = admin.Call({"GET", "qor:account:" + account});
        return id ? std::string(id->Text()) : std::string();
    };
    const std::string aliceId = IdOf("alice"), bobId = IdOf("bob");
    ASSERT_EQ(aliceId.size(), 16u);
    ASSERT_EQ(bobId.size(), 16u);
    EXPECT_NE(aliceId, bobId);
    EXPECT_TRUE(OpensItsOwn(service, "alice", alice, aliceId));
    EXPECT_FALSE(OpensItsOwn(service, "alice", bob, aliceId)) << "another's key";
    EXPECT_FALSE(OpensItsOwn(service, "alice", alice, bobId)) << "another's record";
    // The default user is off: no connection does anything without a user.
    XServiceConnection nobody;
    ASSERT_TRUE(nobody.SetAddress(service.Address()));
    EXPECT_FALSE(nobody.Connect());
    EXPECT_TRUE(nobody.IsKeyRefused());

    // A player added to the running service; naming one that exists keeps
    // its key and identity.
    ASSERT_EQ(service.Run({"--add", "carol", "alice"}), 0) << service.Output();
    ASSERT_TRUE(Printed(service, "/ONLINEACCOUNT:carol"));
    const std::string carol = KeyOf(service.Folder().File("players/carol.key"));
    EXPECT_EQ(ModeOf(folder / "players/carol.key"), 0600u);
    EXPECT_EQ(KeyOf(service.KeyFile("alice")), alice);
    EXPECT_EQ(IdOf("alice"), aliceId);
    const std::string carolId = IdOf("carol");
    EXPECT_TRUE(OpensItsOwn(service, "carol", carol, carolId));

    // Stopped by its process id and started again: every account, its key
    // and identity are kept.
    service.Stop();
    ASSERT_TRUE(service.Start());
    ASSERT_TRUE(ConnectAsAdmin(admin, service));
    EXPECT_EQ(IdOf("alice"), aliceId);
    EXPECT_EQ(IdOf("carol"), carolId);
    EXPECT_TRUE(OpensItsOwn(service, "alice", alice, aliceId));
    EXPECT_TRUE(OpensItsOwn(service, "bob", bob, bobId));
    EXPECT_TRUE(OpensItsOwn(service, "carol", carol, carolId));
}

// An account that signed in at a service of the time when sign-in made the
// identity keeps that identity when the host makes it an account; names
// that are none of a player's are refused, and nothing is made for them.
TEST(OnlineServiceScript, AnEarlierIdentityIsKeptAndNamesOfNoAccountAreRefused)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    XServiceConnection admin;
    ASSERT_TRUE(ConnectAsAdmin(admin, service));
    ASSERT_TRUE(admin.Call({"SET", "qor:account:veteran", "01000000000000AA"}));
    ASSERT_FALSE(service.KeyFile("veteran").empty());
    const XServiceReplyPtr id = admin.Call({"GET", "qor:account:veteran"});
    ASSERT_TRUE(id);
    EXPECT_EQ(id->Text(), "01000000000000AA");
    EXPECT_TRUE(OpensItsOwn(service, "veteran", KeyOf(service.KeyFile("veteran")), "01000000000000AA"));

    for (const char* pszName : {"admin", "default", "two words", "star*", "a:b", ""})
    {
        EXPECT_NE(service.Run({"--add", pszName}), 0) << "'" << pszName << "'";
        EXPECT_FALSE(fs::exists(service.Folder().Path() / "players" / (std::string(pszName) + ".key"))) << pszName;
    }
    EXPECT_NE(service.Run({"--namespace", "q*", "--add", "someone"}), 0);
    EXPECT_FALSE(fs::exists(service.Folder().Path() / "players/someone.key"));
    const XServiceReplyPtr users = admin.Call({"ACL", "USERS"});
    ASSERT_TRUE(users);
    EXPECT_EQ(users->uCount, 3u) << "admin, default and veteran";
}
