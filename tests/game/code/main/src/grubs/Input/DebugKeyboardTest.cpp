// Keyboard text entry over the translator's "Keyboard" source, with a fixed
// United Kingdom map (and the real one from the layout library) and the
// engine clock driven by hand.
#include <cstring>
#include <map>
#include <string>

#include "TranslatorFixture.h"
#include "grubs/Input/DebugKeyboard.h"
#include "grubs/Input/InputScript.h"
#include "platform/input/XKeyboardLayout.h"
#include "support/FakeTicks.h"
#include "xbase/Win32Timer.h"

namespace
{
// A few keys of a United Kingdom keyboard; "E" stands for a key that
// prints a three-byte character.
class FixedUkLayout : public XPlatformInput::IKeyboardLayout
{
public:
    void GetKeyText(uint32_t uScanCode, bool bShift, char (&acText)[8]) override
    {
        static const std::map<uint32_t, std::pair<const char*, const char*>> c_Keys = {
            {0x1E, {"a", "A"}},          {0x02, {"1", "!"}}, {0x04, {"3", "\xC2\xA3"}},
            {0x12, {"\xE2\x82\xAC", "\xE2\x82\xAC"}}, {0x39, {" ", " "}}, {0x0E, {"\b", "\b"}},
            {0x1C, {"\r", "\r"}},
        };
        auto it = c_Keys.find(uScanCode);
        std::strcpy(acText, it == c_Keys.end() ? "" : (bShift ? it->second.second : it->second.first));
    }
    bool IsCapsLockOn() override { return m_bCapsLock; }
    bool m_bCapsLock = false;
};

class DebugKeyboardTest : public TranslatorFixture
{
protected:
    void SetUp() override
    {
        TranslatorFixture::SetUp();
        XPlatformInput::SetKeyboardLayout(&m_Layout);
        g_nFakeTicks = 0;
        QorSetTickSource(&FakeTicks, 1000);
        QorGetMilliseconds(); // starts the clock at 0
        m_pKeyboard = QorPtr<DebugKeyboard>(new DebugKeyboard);
        m_pKeyboard->BuildCharacterMaps();
        m_pKeyboard->m_bAutoRepeat = true;
    }
    void TearDown() override
    {
        m_pKeyboard = nullptr;
        QorSetTickSource(nullptr, 0);
        XPlatformInput::SetKeyboardLayout(nullptr);
        TranslatorFixture::TearDown();
    }
    // One frame at the given time.
    void Frame(uint64_t uMs)
    {
        g_nFakeTicks = uMs;
        m_pKeyboard->Update();
    }
    void Key(const char* pszKey, float fValue) { Set(m_pTranslator->GetKeyboardSource(), pszKey, fValue); }

    FixedUkLayout m_Layout;
    QorPtr<DebugKeyboard> m_pKeyboard;
};
} // namespace

TEST_F(DebugKeyboardTest, CapsLockAndShiftUseTheShiftedMap)
{
    struct Row
    {
        const char* pszCase;
        bool bCaps;
        const char* pszShiftKey;
        const char* pszKey;
        const char* pszText;
    };
    const Row aRows[] = {
        {"plain digit", false, nullptr, "1", "1"},
        {"caps lock shifts digits", true, nullptr, "1", "!"},
        {"shift", false, "Lshift", "a", "A"},
        {"right shift", false, "Rshift", "3", "\xC2\xA3"},
        {"return is no text", false, nullptr, "Return", ""},
        {"no character", false, nullptr, "F1", ""},
    };
    for (const Row& row : aRows)
    {
        SCOPED_TRACE(row.pszCase);
        m_Layout.m_bCapsLock = row.bCaps;
        if (row.pszShiftKey)
            Key(row.pszShiftKey, 1.0f);
        Frame(0);
        Key(row.pszKey, 1.0f);
        Frame(0);
        EXPECT_EQ(m_pKeyboard->m_bTextChanged, row.pszText[0] != '\0');
        EXPECT_STREQ(m_pKeyboard->TakeText(), row.pszText);
        Key(row.pszKey, 0.0f);
        if (row.pszShiftKey)
            Key(row.pszShiftKey, 0.0f);
        Frame(0);
    }
}

TEST_F(DebugKeyboardTest, HeldKeysRepeatAfterHalfASecondThenEvery75Ms)
{
    Frame(0);
    Key("a", 1.0f);
    std::string text;
    std::vector<uint64_t> changes;
    for (uint64_t t = 1; t <= 700; ++t)
    {
        Frame(t);
        if (m_pKeyboard->m_bTextChanged)
            changes.push_back(t);
        text += m_pKeyboard->TakeText();
    }
    EXPECT_EQ(changes, (std::vector<uint64_t>{1, 501, 576, 651}));
    EXPECT_EQ(text, "aaaa");
    Key("a", 0.0f);
    Frame(701);
    EXPECT_EQ(m_pKeyboard->m_nRepeatKey, -1);

    // Backspace has no character: its repeats show as new presses.
    Key("Backspace", 1.0f);
    std::vector<uint64_t> presses;
    for (uint64_t t = 1000; t <= 1700; ++t)
    {
        Frame(t);
        if (m_pKeyboard->WasPressed("Backspace"))
            presses.push_back(t);
    }
    EXPECT_EQ(presses, (std::vector<uint64_t>{1000, 1500, 1575, 1650}));
    EXPECT_STREQ(m_pKeyboard->TakeText(), "");
}

// A front-end script holds its keys for steps. On a loaded machine each
// step here takes 400 ms of the wall clock: a key held six steps still types
// one character, and one held thirty (990 ms of the script's 33 ms steps)
// repeats as a held key does, after 500 ms and then every 75 ms of steps.
// Once the script stops, the repeat counts the wall clock again.
TEST_F(DebugKeyboardTest, AScriptsKeysRepeatByItsStepsNotByTheWallClock)
{
    const std::string script = "0 Keyboard a 1\n6 Keyboard a 0\n20 Keyboard a 1\n50 Keyboard a 0\n";
    ASSERT_TRUE(InputScript::StartFrontEndFeed(reinterpret_cast<const uint8_t*>(script.data()),
                                               static_cast<uint32_t>(script.size())));
    std::string shortHold, longHold;
    for (uint64_t uStep = 0; uStep < 60; ++uStep)
    {
        InputScript::StepFrontEndFeed();
        Frame(uStep * 400);
        (uStep < 20 ? shortHold : longHold) += m_pKeyboard->TakeText();
    }
    InputScript::StopFrontEndFeed();
    EXPECT_EQ(shortHold, "a");
    // Down from step 20 to step 50: at once, then in steps 36, 39, 42, 45 and 48.
    EXPECT_EQ(longHold, "aaaaaa");

    Key("a", 1.0f);
    std::string wall;
    for (uint64_t t = 30000; t <= 30700; t += 100)
    {
        Frame(t);
        wall += m_pKeyboard->TakeText();
    }
    Key("a", 0.0f);
    EXPECT_EQ(wall, "aaaa") << "at once, then at 500, 600 and 700 ms of the wall clock";
}

TEST_F(DebugKeyboardTest, TheBufferKeepsThirtyTwoBytesAndWholeCharactersOnly)
{
    for (int i = 0; i < 40; ++i)
    {
        Key("a", 1.0f);
        Frame(0);
        Key("a", 0.0f);
        Frame(0);
    }
    EXPECT_EQ(std::string(m_pKeyboard->TakeText()), std::string(32, 'a'));
    EXPECT_STREQ(m_pKeyboard->TakeText(), "");

    // 30 bytes, then a three-byte character that does not fit.
    for (int i = 0; i < 30; ++i)
    {
        Key("a", 1.0f);
        Frame(0);
        Key("a", 0.0f);
        Frame(0);
    }
    Key("E", 1.0f);
    Frame(0);
    EXPECT_EQ(std::string(m_pKeyboard->TakeText()), std::string(30, 'a'));
    Key("E", 0.0f);
    Frame(0);
    Key("E", 1.0f);
    Frame(0);
    EXPECT_STREQ(m_pKeyboard->TakeText(), "\xE2\x82\xAC");
}

TEST_F(DebugKeyboardTest, EdgesAndValuesByNameAndIndex)
{
    Frame(0);
    Key("Space", 1.0f);
    Frame(0);
    EXPECT_TRUE(m_pKeyboard->WasPressed("space"));
    EXPECT_FALSE(m_pKeyboard->WasReleased("Space"));
    EXPECT_EQ(m_pKeyboard->GetValue("Space"), 1.0f);
    Key("Space", 0.0f);
    Frame(0);
    EXPECT_TRUE(m_pKeyboard->WasReleased("Space"));
    EXPECT_EQ(m_pKeyboard->GetKeyIndex("NoSuchKey"), -1);
    EXPECT_EQ(m_pKeyboard->GetValue("NoSuchKey"), 0.0f);
    EXPECT_FALSE(m_pKeyboard->WasPressed(1000));
}

TEST_F(DebugKeyboardTest, TheLayoutLibraryGivesThePoundSignForShiftThreeOnAUkLayout)
{
    std::unique_ptr<XPlatformInput::IKeyboardLayout> pUk = XPlatformInput::CreateXkbLayout("gb");
    ASSERT_NE(pUk, nullptr);
    char acText[8];
    pUk->GetKeyText(0x04, true, acText);
    EXPECT_STREQ(acText, "\xC2\xA3");
    pUk->GetKeyText(0x1E, false, acText);
    EXPECT_STREQ(acText, "a");
    // The extended Delete key prints nothing; Return a control character.
    pUk->GetKeyText(0xD3, false, acText);
    EXPECT_STREQ(acText, "");
    pUk->GetKeyText(0x1C, false, acText);
    EXPECT_STREQ(acText, "\r");

    // Through the keyboard's own maps.
    XPlatformInput::SetKeyboardLayout(pUk.get());
    QorPtr<DebugKeyboard> pKeyboard(new DebugKeyboard);
    pKeyboard->BuildCharacterMaps();
    XPlatformInput::SetKeyboardLayout(&m_Layout);
    const int32_t nThree = pKeyboard->GetKeyIndex("3");
    ASSERT_GE(nThree, 0);
    EXPECT_EQ(pKeyboard->GetCharacter(static_cast<uint32_t>(nThree), true), 0xA3C2u);
}
