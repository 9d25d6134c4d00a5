// The logical GUI input's links and channels: defining, attaching and
// detaching, the route of an event from the innermost channel outwards, the
// once-per-step poll, user masks and the snapshot of the channels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grubs/Hud/LogicalGuiInput.h"
#include "support/AssertCatcher.h"
#include "xbase/IXStream.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XMemStorage.h"

namespace
{
struct Listener
{
    explicit Listener(const char* pszName, bool bHandlesIt = false, std::vector<std::string>* pLogTo = nullptr)
        : Name(pszName), bHandles(bHandlesIt), pLog(pLogTo)
    {
    }
    std::string Name;
    bool bHandles;
    std::vector<std::string>* pLog;
    std::vector<int32_t> Kinds;
};

bool Callback(void* pUserData, const PropertyInputEvent& rEvent)
{
    Listener* p = static_cast<Listener*>(pUserData);
    p->Kinds.push_back(rEvent.m_nType);
    if (p->pLog)
        p->pLog->push_back(p->Name);
    return p->bHandles;
}

class LogicalGuiInputTest : public ::testing::Test
{
protected:
    void SetUp() override { LogicalGuiInput::Reset(); }
    void TearDown() override { LogicalGuiInput::Reset(); }
    const PropertyInputEvent kPress{kInputEvent_LevelPositive, 3, 1.0f};

    // The links and their state written to a new stream (one reference held
    // for the caller); null when the write fails.
    static XMemoryStream* Written()
    {
        XMemoryStream* pOut = XMemoryStream::CreateInstance();
        pOut->AddRef();
        StreamWriter Writer;
        const bool bWritten = Writer.Attach(false, pOut) == S_OK && LogicalGuiInput::Write(Writer) == S_OK;
        Writer.Close();
        if (bWritten)
            return pOut;
        pOut->Release();
        return nullptr;
    }
};
} // namespace

TEST_F(LogicalGuiInputTest, EventsGoFromTheInnermostChannelOutAndLastAttachedFirst)
{
    std::vector<std::string> Log;
    Listener Payload{"payload", false, &Log}, Gadget{"gadget", false, &Log}, Aim{"aim", false, &Log},
        TurnA{"turnA", false, &Log}, TurnB{"turnB", false, &Log}, Game{"game", false, &Log};
    struct
    {
        const char* pszName;
        uint32_t Channel;
        Listener* p;
    } Links[] = {{"MolePayload", 10, &Payload}, {"BaseGadget", 5, &Gadget}, {"AimAngleHelper", 6, &Aim},
                 {"TurnLogic", 1, &TurnA},       {"BaseGrubPlacerLogic", 1, &TurnB}, {"TurnLogic", 0, &Game}};
    uint32_t Owner = 100;
    for (auto& l : Links)
    {
        ASSERT_TRUE(LogicalGuiInput::DefineLink(l.pszName, ++Owner, &Callback, l.p));
        ASSERT_TRUE(LogicalGuiInput::AttachLink(l.pszName, l.Channel, Owner));
    }
    EXPECT_FALSE(LogicalGuiInput::Dispatch(kPress, 0));
    EXPECT_EQ(Log, (std::vector<std::string>{"payload", "aim", "gadget", "turnB", "turnA", "game"}));

    // The first that handles ends the walk.
    Log.clear();
    Gadget.bHandles = true;
    EXPECT_TRUE(LogicalGuiInput::Dispatch(kPress, 0));
    EXPECT_EQ(Log, (std::vector<std::string>{"payload", "aim", "gadget"}));
}

TEST_F(LogicalGuiInputTest, ThePollReachesEveryChannelButTheCamerasOncePerStep)
{
    Listener Camera{"camera"}, Gadget{"gadget"};
    ASSERT_TRUE(LogicalGuiInput::DefineLink("BadCameraMan", 1, &Callback, &Camera));
    ASSERT_TRUE(LogicalGuiInput::DefineLink("BaseGadget", 2, &Callback, &Gadget));
    LogicalGuiInput::AttachLink("BadCameraMan", 2, 1);
    LogicalGuiInput::AttachLink("BaseGadget", 5, 2);
    LogicalGuiInput::Pump(7);
    LogicalGuiInput::Pump(7);
    LogicalGuiInput::Pump(8);
    EXPECT_EQ(Gadget.Kinds, (std::vector<int32_t>{kInputEvent_StepBegun, kInputEvent_StepBegun}));
    EXPECT_TRUE(Camera.Kinds.empty());
}

TEST_F(LogicalGuiInputTest, DetachCallsOnceWithMinusTwoAndDisabledChannelsOrMaskedUsersSeeNothing)
{
    Listener Gadget{"gadget"};
    ASSERT_TRUE(LogicalGuiInput::DefineLink("BaseGadget", 9, &Callback, &Gadget));
    LogicalGuiInput::AttachLink("BaseGadget", 5, 9);
    EXPECT_TRUE(LogicalGuiInput::IsEnabled(5));
    LogicalGuiInput::SetUserMask(5, 0x02);
    LogicalGuiInput::Dispatch(kPress, 0);
    EXPECT_TRUE(Gadget.Kinds.empty());
    LogicalGuiInput::Dispatch(kPress, 1);
    EXPECT_EQ(Gadget.Kinds.size(), 1u);
    LogicalGuiInput::Disable(5);
    LogicalGuiInput::Dispatch(kPress, 1);
    EXPECT_EQ(Gadget.Kinds.size(), 1u);
    LogicalGuiInput::Enable(5);
    Gadget.Kinds.clear();
    LogicalGuiInput::DetachLink("BaseGadget", 5, 9);
    LogicalGuiInput::DetachLink("BaseGadget", 5, 9);
    EXPECT_EQ(Gadget.Kinds, (std::vector<int32_t>{kInputEvent_Detached}));
    EXPECT_EQ(LogicalGuiInput::GetLinkCount(5), 0u);
}

TEST_F(LogicalGuiInputTest, ProgrammingErrorsAreReportedAndTouchNothing)
{
    AssertCatcher Catcher;
    Listener A{"a"};
    ASSERT_TRUE(LogicalGuiInput::DefineLink("BaseGadget", 1, &Callback, &A));
    EXPECT_FALSE(LogicalGuiInput::DefineLink("BaseGadget", 1, &Callback, &A));
    EXPECT_FALSE(LogicalGuiInput::AttachLink("NotDefined", 5, 1));
    EXPECT_FALSE(LogicalGuiInput::AttachLink("BaseGadget", 11, 1));
    for (uint32_t i = 0; i < 17; ++i)
        LogicalGuiInput::AttachLink("BaseGadget", 4, 1);
    EXPECT_EQ(LogicalGuiInput::GetLinkCount(4), 16u);
    EXPECT_TRUE(Catcher.Saw("g_Links.Search(Key, 0) == Linker::kResult_KeyNotFound"));
    EXPECT_TRUE(Catcher.Saw("Result == Linker::kResult_Success"));
    EXPECT_TRUE(Catcher.Saw("Size < 16"));
}

TEST_F(LogicalGuiInputTest, TheChannelsRoundTripThroughASnapshotAndAnUnknownKeyFailsTheRead)
{
    Listener A{"a"}, B{"b"};
    ASSERT_TRUE(LogicalGuiInput::DefineLink("BaseGadget", 3, &Callback, &A));
    ASSERT_TRUE(LogicalGuiInput::DefineLink("FuseTimeHelper", 0, &Callback, &B));
    LogicalGuiInput::AttachLink("BaseGadget", 5, 3);
    LogicalGuiInput::AttachLink("FuseTimeHelper", 7, 0);
    LogicalGuiInput::Disable(7);

    XMemoryStream* pOut = Written();
    ASSERT_NE(pOut, nullptr);

    auto Read = [&]() {
        StreamReader Reader;
        pOut->Seek(0, 0, nullptr);
        EXPECT_EQ(Reader.Attach(pOut), S_OK);
        const HRESULT hr = LogicalGuiInput::Read(Reader);
        Reader.Close();
        return hr;
    };
    LogicalGuiInput::DetachLink("BaseGadget", 5, 3);
    LogicalGuiInput::Enable(7);
    EXPECT_EQ(Read(), S_OK);
    EXPECT_TRUE(LogicalGuiInput::IsAttached("BaseGadget", 5, 3));
    EXPECT_TRUE(LogicalGuiInput::IsAttached("FuseTimeHelper", 7, 0));
    EXPECT_FALSE(LogicalGuiInput::IsEnabled(7));

    AssertCatcher Catcher;
    LogicalGuiInput::UndefineLink("FuseTimeHelper", 0);
    LogicalGuiInput::DetachLink("FuseTimeHelper", 7, 0);
    LogicalGuiInput::Enable(7);
    EXPECT_EQ(Read(), E_FAIL);
    // Left as it was.
    EXPECT_TRUE(LogicalGuiInput::IsEnabled(7));
    EXPECT_EQ(LogicalGuiInput::GetLinkCount(7), 0u);
    pOut->Release();
}

// Owner ids start again once nothing refers to one: the last link gone
// (its entries go with it). While a link is defined, attached or not, they
// go on counting, so no live id is handed out twice; forgetting a link
// never defined changes nothing.
TEST_F(LogicalGuiInputTest, OwnerIdsStartAgainOnlyWhenNoLinkOrEntryIsLeft)
{
    Listener A{"a"}, B{"b"};
    const uint32_t IdA = LogicalGuiInput::NewOwnerId();
    const uint32_t IdB = LogicalGuiInput::NewOwnerId();
    EXPECT_EQ(IdA, 1u);
    EXPECT_EQ(IdB, 2u);
    ASSERT_TRUE(LogicalGuiInput::DefineLink("TargetHelper", IdA, &Callback, &A));
    ASSERT_TRUE(LogicalGuiInput::DefineLink("BaseGadget", IdB, &Callback, &B));
    ASSERT_TRUE(LogicalGuiInput::AttachLink("BaseGadget", 5, IdB));

    // An attached link still defined.
    LogicalGuiInput::UndefineLink("TargetHelper", IdA);
    EXPECT_EQ(LogicalGuiInput::NewOwnerId(), 3u);
    // A detached link still defined.
    LogicalGuiInput::DetachLink("BaseGadget", 5, IdB);
    EXPECT_EQ(LogicalGuiInput::NewOwnerId(), 4u);
    // Attached again and forgotten: nothing is left, and the next round's
    // first owner gets the first round's id.
    ASSERT_TRUE(LogicalGuiInput::AttachLink("BaseGadget", 5, IdB));
    LogicalGuiInput::UndefineLink("BaseGadget", IdB);
    EXPECT_EQ(LogicalGuiInput::GetLinkCount(5), 0u);
    EXPECT_EQ(LogicalGuiInput::NewOwnerId(), 1u);
    // Forgetting a link never defined changes nothing: id 1 is still held.
    LogicalGuiInput::UndefineLink("BaseGadget", 77);
    EXPECT_EQ(LogicalGuiInput::NewOwnerId(), 2u);
}

// Forgetting a link takes its entries off every channel, each with its
// detach event, and leaves the other links' entries in their order: no
// channel keeps a callback whose owner is gone, and a snapshot written
// afterwards names only defined links, so it reads back.
TEST_F(LogicalGuiInputTest, UndefiningALinkDetachesItFromEveryChannel)
{
    std::vector<std::string> Log;
    Listener Gone{"gone", false, &Log}, Stays{"stays", false, &Log};
    ASSERT_TRUE(LogicalGuiInput::DefineLink("TargetHelper", 1, &Callback, &Gone));
    ASSERT_TRUE(LogicalGuiInput::DefineLink("BaseGadget", 2, &Callback, &Stays));
    ASSERT_TRUE(LogicalGuiInput::AttachLink("TargetHelper", 8, 1));
    ASSERT_TRUE(LogicalGuiInput::AttachLink("BaseGadget", 5, 2));
    ASSERT_TRUE(LogicalGuiInput::AttachLink("TargetHelper", 5, 1));
    ASSERT_TRUE(LogicalGuiInput::AttachLink("BaseGadget", 5, 2));

    LogicalGuiInput::UndefineLink("TargetHelper", 1);
    EXPECT_EQ(Gone.Kinds, (std::vector<int32_t>{kInputEvent_Detached, kInputEvent_Detached}));
    EXPECT_TRUE(Stays.Kinds.empty());
    EXPECT_EQ(LogicalGuiInput::GetLinkCount(8), 0u);
    EXPECT_EQ(LogicalGuiInput::GetLinkCount(5), 2u);
    EXPECT_FALSE(LogicalGuiInput::IsAttached("TargetHelper", 5, 1));

    Log.clear();
    LogicalGuiInput::Dispatch(kPress, LogicalGuiInput::kNoUser);
    EXPECT_EQ(Log, (std::vector<std::string>{"stays", "stays"}));

    XMemoryStream* pOut = Written();
    ASSERT_NE(pOut, nullptr);
    StreamReader Reader;
    pOut->Seek(0, 0, nullptr);
    ASSERT_EQ(Reader.Attach(pOut), S_OK);
    EXPECT_EQ(LogicalGuiInput::Read(Reader), S_OK);
    Reader.Close();
    EXPECT_EQ(LogicalGuiInput::GetLinkCount(5), 2u);
    pOut->Release();
}
