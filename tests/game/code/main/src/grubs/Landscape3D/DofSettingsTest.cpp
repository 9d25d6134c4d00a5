// The depth-of-field settings: the file's text as a table of cases (also
// under a comma-decimal locale), and the watcher thread over a real folder:
// a rewrite is seen, another file written later rereads the settings, a
// deleted file ends the watcher after its retries, and a stop while it
// waits returns at once.
#include <gtest/gtest.h>

#include <clocale>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "grubs/Landscape3D/DofSettings.h"
#include "support/TempDir.h"

namespace
{
using namespace DofSettings;

void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Waits up to 30 s (a busy machine) for the condition.
template <class F> bool Eventually(F condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

struct Case
{
    const char* pszName;
    std::string text;
    // Settings expected to change (others keep their start values).
    std::vector<std::pair<int32_t, float>> changed;
};

std::vector<Case> Cases()
{
    std::string longText(4090, ' ');
    longText += "DofVal=5"; // the key is cut by the 4095-byte end
    std::string farText(4100, ' ');
    farText += "CamOff=3";
    return {
        {"only DofVal", "DofVal=5000", {{kDofVal, 5000.0f}, {kSmokeAreaShow, 1.0f}}},
        {"the next line's equals", "CamOff\nSharpOffset = 2\n",
         {{kCamOff, 2.0f}, {kSharpOffset, 2.0f}, {kSmokeAreaShow, 1.0f}}},
        {"a key past the end", farText, {{kSmokeAreaShow, 1.0f}}},
        {"a key cut at the end", longText, {{kSmokeAreaShow, 1.0f}}},
        {"ignored keys", "FrontDepth = 4\nRearDepth = 5\nReflectXNeg = 6\nReflectZPos = 7\n", {{kSmokeAreaShow, 1.0f}}},
        {"no digits", "DivScale = abc\nRearBright =\t0.25x\n",
         {{kDivScale, 0.0f}, {kRearBright, 0.25f}, {kSmokeAreaShow, 1.0f}}},
        {"smoke given, inside a longer word", "XWaterColBRY = 0.5\nSmokeAreaShow = 0\n",
         {{kWaterColBR, 0.5f}}},
        {"exponents and signs", "RearContrast = -1.5e1\nFrontBright = +0.75\n",
         {{kRearContrast, -15.0f}, {kFrontBright, 0.75f}, {kSmokeAreaShow, 1.0f}}},
        {"empty", "", {{kSmokeAreaShow, 1.0f}}},
    };
}

void CheckCases(const char* pszLocale)
{
    Reset();
    float afStart[kCount];
    for (int32_t i = 0; i < kCount; ++i)
        afStart[i] = Get(i);
    for (const Case& c : Cases())
    {
        Reset();
        ApplyText(c.text.data(), c.text.size());
        for (int32_t i = 0; i < kCount; ++i)
        {
            float fExpected = afStart[i];
            for (const auto& [nSetting, fValue] : c.changed)
                if (nSetting == i)
                    fExpected = fValue;
            EXPECT_EQ(Get(i), fExpected) << c.pszName << " " << KeyName(i) << " " << pszLocale;
        }
    }
    Reset();
}
} // namespace

TEST(DofSettings, TextsAsATable)
{
    CheckCases("C");
    EXPECT_EQ(KeyName(kCount), nullptr);
    EXPECT_STREQ(KeyName(kWaterColBB), "WaterColBB");
}

TEST(DofSettings, AGermanLocaleReadsTheSame)
{
    const std::string old = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE"))
        GTEST_SKIP() << "no German locale on this machine";
    CheckCases("de_DE");
    std::setlocale(LC_ALL, old.c_str());
}

TEST(DofSettings, TheWatcherRereadsUntilStoppedOrTheFileGoes)
{
    TempDir dir;
    const std::filesystem::path file = dir.Path() / "DOF.txt";
    Reset();
    EXPECT_FALSE(Start(file.c_str())); // no file: nothing starts
    EXPECT_FALSE(IsWatching());
    WriteText(file, "DofVal = 100\n");
    ASSERT_TRUE(Start(file.c_str()));
    EXPECT_EQ(Get(kDofVal), 100.0f);
    // The change time must differ from the first read's.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    WriteText(file, "DofVal = 200\n");
    EXPECT_TRUE(Eventually([] { return Get(kDofVal) == 200.0f; }));
    // Another file of the folder: the settings file is read again.
    Set(kDofVal, 1.0f);
    WriteText(dir.Path() / "Other.txt", "x");
    EXPECT_TRUE(Eventually([] { return Get(kDofVal) == 200.0f; }));
    // A stop while it waits returns at once with the count of rereads.
    const auto before = std::chrono::steady_clock::now();
    const int32_t nCode = Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
    EXPECT_GE(nCode, 2);
    EXPECT_FALSE(IsWatching());

    // Deleted: the next notification retries 50 times 100 ms, then ends.
    ASSERT_TRUE(Start(file.c_str()));
    // The removal is itself a notification of the folder: the retries may
    // start with it, so their time is counted from before it.
    const auto removed = std::chrono::steady_clock::now();
    std::filesystem::remove(file);
    WriteText(dir.Path() / "Other.txt", "y");
    EXPECT_TRUE(Eventually([] { return HasEnded(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - removed, std::chrono::milliseconds(4900));
    EXPECT_EQ(Stop(), kExitLocked);
    EXPECT_EQ(Get(kDofVal), 200.0f); // the last values stay
    Reset();
}
