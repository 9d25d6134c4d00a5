// The default bindings every local player starts with.
#include <string>

#include "TranslatorFixture.h"
#include "grubs/Input/InputMapGet.h"
#include "grubs/Input/InputMapper.h"
#include "support/AssertCatcher.h"

namespace
{
using UserManTest = TranslatorFixture;

float Channel(const InputBinder& binder, const char* pszChannel)
{
    // A value no binding here produces, so a failed read stands out in the comparison that
    // follows.
    float f = -999.0f;
    EXPECT_EQ(binder.GetValueByName(pszChannel, &f), S_OK) << pszChannel;
    return f;
}
} // namespace

// Builds the bindings for pad 2 without a manager or a player, then checks how several devices are
// merged into one channel.
TEST_F(UserManTest, DefaultsMergeKeyboardMouseAndPad)
{
    InputSource* pKeyboard = m_pTranslator->GetKeyboardSource();
    InputSource* pMouse = m_pTranslator->GetMouseSource();
    InputSource* pPad = m_pTranslator->GetPadSource(2);
    QorPtr<InputBinder> pBinder(new InputBinder);
    AssertCatcher reports;
    // No any-input source is passed, so the channel AnyInput stays unbound; the loop at the end
    // relies on that.
    UserMan::SetDefaultBindings(2, nullptr, pBinder.Get());
    EXPECT_EQ(reports.Count(), 0u) << (reports.Count() ? reports.Reports()[0] : "");

    struct Row
    {
        const char* pszCase;
        InputSource* pSource;
        const char* pszAction;
        float fValue;
        const char* pszChannel;
        float fExpected;
    };
    // The rows build on each other, because values set earlier stay set. The left arrow gives -1;
    // with DpadRight also held, -1 + 1 gives 0. Likewise Space alone gives Fire 1, and adding pad
    // A brings it back to 0.
    const Row aRows[] = {
        {"left arrow alone", pKeyboard, "Left", 1.0f, "WalkLeftRight", -1.0f},
        {"left arrow with pad right", pPad, "DpadRight", 1.0f, "WalkLeftRight", 0.0f},
        {"stick down half", pPad, "LeftY", 0.5f, "AimUpDown", -0.5f},
        {"stick down half navigates", nullptr, nullptr, 0.0f, "NavigateDown", 0.5f},
        {"wheel 0.2 is no scroll", pMouse, "MouseWheel", 0.2f, "NavigateScrollUp", 0.0f},
        {"wheel 1.0 scrolls", pMouse, "MouseWheel", 1.0f, "NavigateScrollUp", 1.0f},
        {"wheel zooms", nullptr, nullptr, 0.0f, "CameraMouseZoomIn", 1.0f},
        {"letters ignore case", pKeyboard, "e", 1.0f, "FusePrev", 1.0f},
        {"space and pad A cancel", pKeyboard, "Space", 1.0f, "Fire", 1.0f},
        {"pad A too", pPad, "A", 1.0f, "Fire", 0.0f},
        {"another pad's buttons do nothing", m_pTranslator->GetPadSource(3), "Start", 1.0f, "UserMenu", 0.0f},
        {"pad start", pPad, "Start", 1.0f, "UserMenu", 1.0f},
    };
    for (const Row& row : aRows)
    {
        SCOPED_TRACE(row.pszCase);
        // A row without a source changes nothing and reads another channel fed by the previous
        // row's input.
        if (row.pSource)
            Set(row.pSource, row.pszAction, row.fValue);
        EXPECT_FLOAT_EQ(Channel(*pBinder, row.pszChannel), row.fExpected);
    }
    // The pointer channels read the player's own pointer.
    EXPECT_EQ(Channel(*pBinder, "PointerPosHudX"), 240.0f);
    // The cast relies on this channel being bound to a bare InputMapGet leaf, with no merging node
    // above it.
    auto* pLeaf = static_cast<InputMapGet*>(pBinder->GetMapperByName("PointerPosHudX"));
    ASSERT_NE(pLeaf, nullptr);
    EXPECT_EQ(pLeaf->GetSource(), m_pTranslator->GetPointerSource(2));
    // Every channel the table names is bound; no node serves two channels.
    InputSourceList sources;
    pBinder->CollectSources(sources);
    // The four are the keyboard, the mouse, pad 2 and pointer 2.
    EXPECT_EQ(sources.GetCount(), 4u);
    for (uint32_t c = 0; c < InputSystem::GetChannelCount(); ++c)
    {
        const bool bOwnSource = std::string(InputSystem::GetChannelName(c)) == "AnyInput";
        EXPECT_EQ(pBinder->GetMapper(c) == nullptr, bOwnSource) << InputSystem::GetChannelName(c);
        if (pBinder->GetMapper(c))
        {
            // One reference means one channel owns the tree. This holds only while the binder has
            // not been copied, since a copy shares the trees.
            EXPECT_EQ(pBinder->GetMapper(c)->GetRefCount(), 1u) << InputSystem::GetChannelName(c);
        }
    }
}

TEST_F(UserManTest, RebuildingReplacesEveryEntry)
{
    const InputDevice::ActionDef any = {"AnyInput", 52};
    QorPtr<InputDevice> pAnyDevice(new InputDevice("AnyInput", &any, 1));
    QorPtr<InputSource> pOwn(new InputSource("AnyInput", pAnyDevice.Get()));
    QorPtr<InputBinder> pBinder(new InputBinder);
    UserMan::SetDefaultBindings(0, pOwn.Get(), pBinder.Get());
    // The copy shares the old trees and so keeps them alive. Without it a new node could be given
    // a freed node's address, and the pointer comparison below would wrongly see no change.
    QorPtr<InputBinder> pBefore(new InputBinder(*pBinder));
    UserMan::SetDefaultBindings(0, pOwn.Get(), pBinder.Get());
    uint32_t uReplaced = 0;
    for (uint32_t c = 0; c < InputSystem::GetChannelCount(); ++c)
    {
        // Unlike the previous test, an own source is passed, so AnyInput is bound as well and no
        // channel may be empty.
        ASSERT_NE(pBinder->GetMapper(c), nullptr) << c;
        uReplaced += pBinder->GetMapper(c) != pBefore->GetMapper(c) ? 1 : 0;
    }
    EXPECT_EQ(uReplaced, 82u);
    pOwn->SetValue(0, 1.0f);
    // The rebuilt binder still reads the source that was passed in, not a private copy of its
    // value.
    EXPECT_EQ(Channel(*pBinder, "AnyInput"), 1.0f);
}

// Pad number -1 means no pad and no pointer, so only the keyboard and mouse parts of each binding
// are built.
TEST_F(UserManTest, AGuestGetsKeyboardAndMouseOnly)
{
    QorPtr<InputBinder> pBinder(new InputBinder);
    // Entries left from an earlier player are replaced.
    UserMan::SetDefaultBindings(1, nullptr, pBinder.Get());
    AssertCatcher reports;
    UserMan::SetDefaultBindings(-1, nullptr, pBinder.Get());
    EXPECT_EQ(reports.Count(), 0u);
    InputSourceList sources;
    pBinder->CollectSources(sources);
    ASSERT_EQ(sources.GetCount(), 2u);
    for (uint32_t i = 0; i < sources.GetCount(); ++i)
    {
        const std::string strName(sources.Get(i)->GetName());
        EXPECT_TRUE(strName == "Keyboard" || strName == "Mouse") << strName;
    }
    // Pad-only and pointer-only channels are unbound; merged ones keep
    // their keyboard and mouse leaves.
    EXPECT_EQ(pBinder->GetMapperByName("CameraAxisX"), nullptr);
    // The first call bound these channels for player 1, so finding them empty shows that the
    // second call clears entries it does not refill.
    EXPECT_EQ(pBinder->GetMapperByName("PointerPosGuiX"), nullptr);
    Set(m_pTranslator->GetKeyboardSource(), "Right", 1.0f);
    // Pad 1 was bound by the first call. Its button must no longer count, so only the Right key's
    // 1.0 arrives.
    Set(m_pTranslator->GetPadSource(1), "DpadRight", 1.0f);
    EXPECT_EQ(Channel(*pBinder, "WalkLeftRight"), 1.0f);
    EXPECT_EQ(Channel(*pBinder, "NavigateRight"), 1.0f);
}
