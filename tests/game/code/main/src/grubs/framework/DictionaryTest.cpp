/*
 * Checks the static Dictionary, which turns names into ids and back, through lookups, saving,
 * restoring and resetting. Its state outlives a single test, so the fixture shuts it down before
 * and after each one and ids start from 0 every time. Lookups expect the logical property mode,
 * which SetUp turns on and TearDown takes back. Saved and Restore pass the record through memory
 * as plain bytes, so a test can compare a good record byte for byte or feed in a damaged one.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/AssertCatcher.h"
#include "grubs/framework/Dictionary.h"
#include "grubs/framework/Property.h"
#include "support/CaptureStream.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XMemStorage.h"

namespace
{
class DictionaryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Dictionary::Shutdown();
        Property::SetMode(Property::kMode_Logical);
    }
    void TearDown() override
    {
        Property::SetMode(Property::kMode_Outside);
        Dictionary::Shutdown();
    }
    // An id without a name leaves the string empty, so it compares equal to "". An id past the
    // count is also reported, and tests that ask for one set up an AssertCatcher first.
    static std::string Name(uint32_t Id)
    {
        XString s;
        Dictionary::GetString(Id, s);
        return std::string(s, s.GetLength());
    }
    // The dictionary's saved record, mark first.
    static std::string Saved()
    {
        CaptureStream out;
        StreamWriter w;
        EXPECT_EQ(w.Attach(false, &out), S_OK);
        EXPECT_EQ(Dictionary::Save(w), S_OK);
        // Closed before the text is taken, so that nothing the writer may still hold is missing
        // from it.
        w.Close();
        return out.Text();
    }
    // Gives back the first failure, from attaching or from loading. The reference taken here keeps
    // the stream alive until the reader has closed.
    static HRESULT Restore(const std::string& bytes)
    {
        XMemoryStream* pStream = XMemoryStream::CreateFromData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        pStream->AddRef();
        StreamReader r;
        HRESULT hr = r.Attach(pStream);
        if (XSUCCEEDED(hr))
            hr = Dictionary::Load(r);
        r.Close();
        pStream->Release();
        return hr;
    }
};
} // namespace

TEST_F(DictionaryTest, NamesGetIdsInOrderOfFirstLookupAndCaseCounts)
{
    EXPECT_EQ(Dictionary::Lookup("Grub"), 0u);
    EXPECT_EQ(Dictionary::Lookup("grub"), 1u);
    EXPECT_EQ(Dictionary::Lookup("Grub"), 0u);
    // Same length, same bucket: still told apart by their bytes.
    EXPECT_EQ(Dictionary::Lookup("Gruc"), 2u);
    EXPECT_EQ(Name(0), "Grub");
    EXPECT_EQ(Name(1), "grub");

    AssertCatcher catcher;
    EXPECT_EQ(Dictionary::Lookup(""), Dictionary::kNoName);
    EXPECT_EQ(Dictionary::Lookup(nullptr), Dictionary::kNoName);
    EXPECT_EQ(Name(Dictionary::kNoName), "");
    EXPECT_EQ(catcher.Count(), 0u);
    // Still 3, for Grub, grub and Gruc: the empty and null lookups used up no id.
    EXPECT_EQ(Dictionary::GetCount(), 3u);
}

TEST_F(DictionaryTest, UnknownIdsAndOverlongNamesAreReportedAndGiveNothing)
{
    Dictionary::Lookup("a");
    AssertCatcher catcher;
    EXPECT_EQ(Name(7), "");
    EXPECT_TRUE(catcher.Saw("Code < m_Count"));
    // A name the saved record could not read back is refused.
    EXPECT_EQ(Dictionary::Lookup(std::string(65, 'x').c_str()), Dictionary::kNoName);
    // 64 characters is the longest name accepted. It gets id 1, right after "a", because the
    // refused name took no id.
    EXPECT_EQ(Dictionary::Lookup(std::string(64, 'x').c_str()), 1u);
    EXPECT_EQ(Dictionary::GetCount(), 2u);
    // Outside the logical step the lookup is reported, and still answers.
    Property::SetMode(Property::kMode_Outside);
    catcher.Clear();
    EXPECT_EQ(Dictionary::Lookup("a"), 0u);
    EXPECT_TRUE(catcher.Saw("Property::g_Mode == Property::kMode_Logical"));
}

TEST_F(DictionaryTest, RestoringForgetsLaterNamesAndReusesTheirIds)
{
    Dictionary::Lookup("Bazooka");
    Dictionary::Lookup("Sheep");
    // The expected literal holds zero bytes, so its length is given: 2 for the mark, 4 for the
    // count, 3 + 7 for Bazooka and 3 + 5 for Sheep. It is split before Bazooka because B and a are
    // hex digits and would be read as part of the \x07 escape.
    std::string saved = Saved();
    // Mark, count, then per code: present, kind, length, bytes.
    EXPECT_EQ(saved, std::string("\xFF\x00\x02\x00\x00\x00\x01\x00\x07" "Bazooka" "\x01\x00\x05" "Sheep", 2 + 4 + 10 + 8));
    EXPECT_EQ(Dictionary::Lookup("Dynamite"), 2u);
    ASSERT_EQ(Restore(saved), S_OK);
    AssertCatcher catcher;
    EXPECT_EQ(Name(2), "");
    EXPECT_EQ(Dictionary::Lookup("Sheep"), 1u);
    EXPECT_EQ(Dictionary::Lookup("Dynamite"), 2u);
}

TEST_F(DictionaryTest, ABadRecordLeavesTheDictionaryAsItWas)
{
    Dictionary::Lookup("Bazooka");
    Dictionary::Lookup("Sheep");
    // Each record below breaks one rule. The overlong one has length 0x41, which is 65, and really
    // carries 65 bytes, so only the limit of 64 can refuse it.
    const std::string mark("\xFF\x00", 2);
    struct Case
    {
        const char* pszWhat;
        std::string bytes;
    } cases[] = {
        {"count beyond the bytes", mark + std::string("\xFF\xFF\xFF\x7F\x01", 5)},
        {"cut inside a name", mark + std::string("\x01\x00\x00\x00\x01\x00\x05Sh", 9)},
        {"empty name", mark + std::string("\x01\x00\x00\x00\x01\x00\x00", 7)},
        {"name longer than 64", mark + std::string("\x01\x00\x00\x00\x01\x00\x41", 7) + std::string(65, 'n')},
        {"unknown kind", mark + std::string("\x01\x00\x00\x00\x01\x05\x01z", 8)},
        {"no count", mark + std::string("\x01\x00", 2)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        EXPECT_NE(Restore(c.bytes), S_OK);
        EXPECT_EQ(Dictionary::GetCount(), 2u);
        EXPECT_EQ(Name(1), "Sheep");
    }
    // Empty codes are kept empty.
    ASSERT_EQ(Restore(mark + std::string("\x02\x00\x00\x00\x00\x01\x00\x01z", 9)), S_OK);
    // The count covers the empty code: code 0 is the single byte 00, and z follows as code 1 and
    // keeps that id.
    EXPECT_EQ(Dictionary::GetCount(), 2u);
    EXPECT_EQ(Name(1), "z");
    EXPECT_EQ(Dictionary::Lookup("z"), 1u);
}

TEST_F(DictionaryTest, ResetForgetsEveryNameOnlyWhenThereAreAny)
{
    EXPECT_FALSE(Dictionary::IsInitialised());
    Dictionary::Reset();
    EXPECT_FALSE(Dictionary::IsInitialised()) << "a reset makes no dictionary";
    const uint32_t uWave = Dictionary::Lookup("Wave");
    Dictionary::Lookup("Jump");
    EXPECT_STREQ(Dictionary::PeekString(uWave), "Wave");
    EXPECT_STREQ(Dictionary::PeekString(Dictionary::kNoName), "");
    EXPECT_STREQ(Dictionary::PeekString(99), "") << "an unknown id peeks as nothing, silently";
    Dictionary::Reset();
    EXPECT_FALSE(Dictionary::IsInitialised());
    EXPECT_EQ(Dictionary::GetCount(), 0u);
    // Ids do not survive a reset. uWave was 0, which names nothing now and goes to Jump in the
    // next lookup.
    EXPECT_STREQ(Dictionary::PeekString(uWave), "");
    EXPECT_EQ(Dictionary::Lookup("Jump"), 0u) << "ids start again from 0";
}
