// The grub tweak data: every load reads the file again and holds only the
// tree it read.
#include <gtest/gtest.h>

#include <filesystem>

#include "FrameworkTestSupport.h"
#include "grubs/framework/GrubData.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"

TEST(GrubDataTest, EachLoadReplacesTheTreeAndAMissingFileLeavesNone)
{
    using Script::Datum;
    Datum::Init();
    // Baseline taken after Init, so the later counts measure only what Load adds and Release gives
    // back.
    const int32_t nLive = Datum::GetLiveCount();
    {
        TempDir dir;
        TestRootStorage storage(dir.Path().string(), "scripts");
        dir.Write("Scripts/Grub.txt", "Grub =\n{\n    Speed = 1;\n    Jump = 2;\n    Fall = 3;\n}\n");
        GrubData::Load();
        ASSERT_NE(GrubData::GetDatum(), nullptr);
        // The table counts as one datum and each of its three values as another, hence 4. After
        // the second file the same sum is 1 + 1 = 2; anything left of the first tree would raise
        // it.
        EXPECT_EQ(Datum::GetLiveCount(), nLive + 4);

        dir.Write("Scripts/Grub.txt", "Grub =\n{\n    Speed = 5;\n}\n");
        GrubData::Load();
        uint32_t nSpeed = 0;
        EXPECT_EQ(Script::ToNumber(GrubData::GetDatum(), "Speed", &nSpeed), S_OK);
        EXPECT_EQ(nSpeed, 5u);
        EXPECT_EQ(Datum::GetLiveCount(), nLive + 2);
        GrubData::Release();
        EXPECT_EQ(GrubData::GetDatum(), nullptr);
        EXPECT_EQ(Datum::GetLiveCount(), nLive);

        GrubData::Load();
        // The tree from the previous Load is still held here, so the failing Load has to drop it
        // as well as report.
        std::filesystem::remove(dir.Path() / "Scripts/Grub.txt");
        AssertCatcher asserts;
        GrubData::Load();
        EXPECT_TRUE(asserts.Saw("g_Data != 0"));
        EXPECT_EQ(GrubData::GetDatum(), nullptr);
        EXPECT_EQ(Datum::GetLiveCount(), nLive);
        // Release with nothing held, twice running, must be accepted.
        GrubData::Release();
        GrubData::Release();
    }
    Datum::Term();
}
