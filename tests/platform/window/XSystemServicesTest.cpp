// The SDL system services: the locale's language number and the
// single-instance lock file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#include "platform/window/XSystemServices.h"
#include "support/TempDir.h"

TEST(XSystemServices, LanguageFromLocale)
{
    const std::pair<const char*, uint32_t> cases[] = {
        {"de_DE.UTF-8", 7}, {"es_ES", 10}, {"fr", 12},      {"it_IT@euro", 16}, {"ja_JP.UTF-8", 17},
        {"pl_PL", 21},      {"ru_RU", 25}, {"en_GB", 9},    {"C", 9},           {"", 9},
        {"POSIX", 9},       {"des", 9},    {"cs_CZ", 9}};
    for (const auto& c : cases)
        EXPECT_EQ(XLanguageFromLocale(c.first), c.second) << c.first;
}

TEST(XSystemServices, LockHeldElsewhereIsRefused)
{
    TempDir dir;
    const char* pszOld = std::getenv("XDG_RUNTIME_DIR");
    const std::string strOld = pszOld ? pszOld : "";
    setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
    IXSystemServices* pServices = XGetSdlSystemServices();
    // Another holder of the lock file (a separate open file description).
    const int nOther = open(dir.File("Zarvik.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(nOther, 0);
    ASSERT_EQ(flock(nOther, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(pServices->TryLock("Zarvik"), 0);
    close(nOther);
    EXPECT_EQ(pServices->TryLock("Zarvik"), 1);
    // Held now: another opener is refused until the release.
    const int nThird = open(dir.File("Zarvik.lock").c_str(), O_RDWR);
    EXPECT_NE(flock(nThird, LOCK_EX | LOCK_NB), 0);
    pServices->Unlock();
    EXPECT_EQ(flock(nThird, LOCK_EX | LOCK_NB), 0);
    close(nThird);
    if (pszOld)
        setenv("XDG_RUNTIME_DIR", strOld.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}
