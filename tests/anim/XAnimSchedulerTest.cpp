// The scheduler's timelines: plays, queues, stops and cross-fades over one
// instance bound to a small graph, with the weights checked at every step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AnimTestSupport.h"
#include "anim/XAnimScheduler.h"
#include "support/AssertCatcher.h"
#include "xs/XS_Core.h"
#include "xs/XS_Main.h"

namespace
{
// The enumerators serve as clip indices, so their order must match the order of the Add calls in
// SetUp. A clip inserted in one place but not in the other would make the tests play the wrong
// curves.
enum Clip : uint32_t
{
    kA,     // attribute 0, length 2
    kB,     // attribute 0, length 1
    kC,     // attribute 1, length 1
    kD,     // attributes 0 and 1, length 1
    kEmpty, // attribute 1, length 0
};

// A group whose transform's x and y the clips drive.
class SchedulerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Counted before the first object is made, so TearDown can compare against a state without
        // any of the fixture's objects.
        m_nLive = AnimLiveObjects();
        m_pGroup = AnimNew<XGroup>();
        m_pGroup->m_strName = "g";
        m_pCore = AnimNew<XTransform>();
        m_pGroup->SetCore(m_pCore);
        // The field index is looked up by name, so the attributes below do not depend on where
        // Translate stands in the transform's list.
        uint8_t uTranslate = 0;
        const std::vector<XFieldDescriptor*>& list = m_pCore->GetContainerClass()->GetFieldList();
        while (std::strcmp(list[uTranslate]->GetName(), "Translate") != 0)
            ++uTranslate;
        m_pLibrary = new XAnimClipLibrary;
        // The library comes from plain new, so its reference is taken by hand to match the Release
        // in TearDown. Objects from AnimNew are released there without such a step.
        m_pLibrary->AddRef();
        m_pLibrary->SetAttributeCount(2);
        *m_pLibrary->GetAttribute(0) = {"g", uTranslate, 0, 1};
        *m_pLibrary->GetAttribute(1) = {"g", uTranslate, 1, 1};
        // Both keys carry the same tangents, which cancel at the middle of the segment. Clip time
        // 1 therefore gives exactly the mean of 0 and 20, the 10 that later tests expect.
        Add("A", 2.0f, {Curve(0, {Key(0, 0, 1, 1), Key(2, 20, 1, 1)})});
        Add("B", 1.0f, {Curve(0, {Key(0, 5), Key(1, 6)})});
        Add("C", 1.0f, {Curve(1, {Key(0, 1), Key(1, 1)})});
        Add("D", 1.0f, {Curve(0, {Key(0, 1)}), Curve(1, {Key(0, 1)})});
        Add("Empty", 0.0f, {Curve(1, {Key(0, 1)})});
        m_pInstance = AnimNew<XAnimInstance>();
        // The library has to be set before Bind, which fails without one.
        m_pInstance->SetClipLibrary(m_pLibrary);
        ASSERT_EQ(m_pInstance->Bind(m_pGroup), S_OK);
        m_pScheduler = AnimNew<XAnimScheduler>();
        ASSERT_EQ(m_pScheduler->SetInstance(m_pInstance), S_OK);
    }
    void TearDown() override
    {
        m_pScheduler->Release();
        m_pInstance->Release();
        m_pLibrary->Release();
        m_pCore->Release();
        m_pGroup->Release();
        // Checked after the last Release, so a reference kept by the scheduler or the instance
        // fails whichever test caused it.
        EXPECT_EQ(AnimLiveObjects(), m_nLive);
    }
    void Add(const char* pszName, float fLength, std::initializer_list<XAnimCurve> curves)
    {
        // The library hands back its own curve vector for the new clip, and the curves are filled
        // in through that pointer.
        std::vector<XAnimCurve>* pCurves = nullptr;
        m_pLibrary->AddClipCurves({pszName, fLength}, &pCurves, 0);
        *pCurves = curves;
    }
    // Reads the weight from the instance, where the scheduler's result arrives, and not from the
    // scheduler's own records.
    float Weight(uint32_t uClip) { return m_pInstance->GetClipState(uClip)->fWeight; }
    // Shortens the full call by fixing two of its switches to false. A delay of -1 queues the clip
    // behind those already scheduled, and a negative blend asks the scheduler to work out the fade
    // length.
    int32_t Play(uint32_t uClip, bool bLoop, float fDelay, float fSpeed, float fBlend)
    {
        return m_pScheduler->Play(uClip, bLoop, false, fDelay, fSpeed, fBlend, false);
    }
    // Moves the clock and then updates, in that order, so weights and transform read afterwards
    // belong to time t.
    HRESULT At(float t)
    {
        m_pScheduler->SetTime(t);
        return m_pScheduler->Update();
    }

    uint32_t m_nLive = 0;
    XGroup* m_pGroup = nullptr;
    XTransform* m_pCore = nullptr;
    XAnimClipLibrary* m_pLibrary = nullptr;
    XAnimInstance* m_pInstance = nullptr;
    XAnimScheduler* m_pScheduler = nullptr;
};

TEST_F(SchedulerTest, AClipOnAnIdleSchedulerStartsAtFullWeight)
{
    // Starts at -1, so the 0 expected next must have been written by the call.
    float t = -1.0f;
    EXPECT_TRUE(m_pScheduler->GetTimeToEnd(&t));
    EXPECT_EQ(t, 0.0f);
    At(3.0f);
    // Asks for a blend of 0.3, but nothing is playing to fade from. The transition is expected to
    // collapse to the single time 3 and the clip to be full at once.
    const int32_t h = Play(kA, false, 0.0f, 1.0f, 0.3f);
    const XScheduledAnim* p = m_pScheduler->GetAnim(h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->uFlags, XScheduledAnim::kFull);
    EXPECT_EQ(p->fStartTransitionTime, 3.0f);
    EXPECT_EQ(p->fEndTransitionTime, 3.0f);
    EXPECT_TRUE(m_pScheduler->IsPlaying(h));
    ASSERT_EQ(At(4.0f), S_OK);
    EXPECT_EQ(Weight(kA), 1.0f);
    EXPECT_FLOAT_EQ(m_pCore->m_Translate.x, 10.0f); // half way through A
}

TEST_F(SchedulerTest, APassEndsAfterLengthOverSpeedAndPosesTheEnd)
{
    At(1.0f);
    const int32_t h = Play(kA, false, 0.0f, 2.0f, 0.0f);
    // Length 2 at speed 2 lasts 1 second, so a start at 1 ends at 2. At time 1.5 the clip time is
    // (1.5 - 1) * 2 = 1.
    EXPECT_EQ(m_pScheduler->GetAnim(h)->fEndTime, 2.0f);
    ASSERT_EQ(At(1.5f), S_OK);
    EXPECT_FLOAT_EQ(m_pCore->m_Translate.x, 10.0f); // clip time 1 of 2
    float t = 0.0f;
    EXPECT_TRUE(m_pScheduler->GetAnimTimeToEnd(h, &t));
    EXPECT_FLOAT_EQ(t, 0.5f);
    // The end time itself already counts as finished. The weight is 0 by then, yet x must be 20:
    // without posing the end it would keep the 10 written by the update at 1.5.
    ASSERT_EQ(At(2.0f), S_OK);
    EXPECT_FALSE(m_pScheduler->IsActive(h));
    EXPECT_EQ(Weight(kA), 0.0f);
    EXPECT_EQ(m_pCore->m_Translate.x, 20.0f); // the last key
}

TEST_F(SchedulerTest, CrossFadeWeightsSumToOneAtEveryStep)
{
    At(0.0f);
    // Both clips loop, so neither can run out during the fade and disturb the weights.
    const int32_t hA = Play(kA, true, 0.0f, 1.0f, 0.0f);
    At(1.0f);
    const int32_t hB = Play(kB, true, 0.0f, 1.0f, 0.3f);
    EXPECT_EQ(m_pScheduler->GetAnim(hA)->uFlags, XScheduledAnim::kFadingOut);
    EXPECT_EQ(m_pScheduler->GetAnim(hB)->uFlags, XScheduledAnim::kFadingIn);
    float fPrevious = 0.0f;
    // The fade runs from 1.0 to 1.3 and the steps cover it with both ends. At i = 3 the time is
    // 1.15, so B has 0.15 / 0.3 = 0.5 and A the other half.
    for (int i = 0; i <= 6; ++i)
    {
        const float t = 1.0f + 0.05f * static_cast<float>(i);
        ASSERT_EQ(At(t), S_OK);
        SCOPED_TRACE(t);
        EXPECT_NEAR(Weight(kA) + Weight(kB), 1.0f, 1e-6f);
        EXPECT_NEAR(Weight(kB), (t - 1.0f) / 0.3f, 1e-5f);
        EXPECT_GE(Weight(kB), fPrevious);
        fPrevious = Weight(kB);
    }
    // Past the end of the fade the outgoing clip is removed, even though it was set to loop.
    ASSERT_EQ(At(1.35f), S_OK);
    EXPECT_FALSE(m_pScheduler->IsActive(hA));
    EXPECT_EQ(Weight(kA), 0.0f);
    EXPECT_EQ(Weight(kB), 1.0f);
    EXPECT_EQ(m_pScheduler->GetAnim(hB)->uFlags, XScheduledAnim::kFull);
}

TEST_F(SchedulerTest, QueueingBehindLoopsAndOnceClips)
{
    At(0.0f);
    const int32_t hLoop = Play(kA, true, 0.0f, 1.0f, 0.0f);
    // A loop has no end to queue behind, so the play is refused and leaves nothing in the queue.
    // For the same reason GetTimeToEnd returns false below.
    EXPECT_EQ(Play(kB, false, -1.0f, 1.0f, 0.0f), -1);
    EXPECT_EQ(m_pScheduler->GetQueuedCount(), 0u);
    float t = 0.0f;
    EXPECT_FALSE(m_pScheduler->GetTimeToEnd(&t));
    EXPECT_TRUE(m_pScheduler->Stop(hLoop));
    // The handle is dead after the first stop, so the second finds nothing.
    EXPECT_FALSE(m_pScheduler->Stop(hLoop));

    // Behind a once-clip that ends in 0.5.
    At(10.0f);
    Play(kB, false, 0.0f, 2.0f, 0.0f);
    const int32_t hNext = Play(kC, false, -1.0f, 1.0f, 0.0f);
    ASSERT_NE(hNext, -1);
    // B has length 1 at speed 2 and ends at 10.5, where C starts. C then runs 1 second to 11.5,
    // which makes the time to end 1.5 as seen from 10.
    EXPECT_EQ(m_pScheduler->GetAnim(hNext)->fStartTime, 10.5f);
    // A queued clip is active but not playing; it counts as playing once its start time has been
    // reached.
    EXPECT_TRUE(m_pScheduler->IsActive(hNext));
    EXPECT_FALSE(m_pScheduler->IsPlaying(hNext));
    EXPECT_TRUE(m_pScheduler->GetTimeToEnd(&t));
    EXPECT_FLOAT_EQ(t, 1.5f);
    // A negative blend fades over what remains of the scheduled clips (1.5
    // less the delay of 0.25), cut at the end of D's own pass of 1.
    const int32_t hBlend = Play(kD, false, 0.25f, 1.0f, -1.0f);
    EXPECT_FLOAT_EQ(m_pScheduler->GetAnim(hBlend)->fEndTransitionTime - m_pScheduler->GetAnim(hBlend)->fStartTime,
                    1.0f);
    const int32_t hShort = Play(kA, false, 1.0f, 1.0f, -1.0f);
    // The clips scheduled so far still end 1.5 from now, and the delay of 1 leaves 0.5 to fade
    // over. A's own pass lasts 2, so this time nothing is cut.
    EXPECT_FLOAT_EQ(m_pScheduler->GetAnim(hShort)->fEndTransitionTime - m_pScheduler->GetAnim(hShort)->fStartTime,
                    0.5f);
    ASSERT_EQ(At(10.5f), S_OK);
    EXPECT_TRUE(m_pScheduler->IsPlaying(hNext));
    // Stop(-2) empties the queue only.
    EXPECT_FALSE(m_pScheduler->Stop(-2));
    EXPECT_EQ(m_pScheduler->GetQueuedCount(), 0u);
    EXPECT_TRUE(m_pScheduler->IsPlaying(hNext));
    // Stop(-1) clears the playing clips too and takes their weight away. Like Stop(-2) it returns
    // false although it acts, so the result does not tell whether anything was removed.
    EXPECT_FALSE(m_pScheduler->Stop(-1));
    EXPECT_EQ(m_pScheduler->GetPlayingCount(), 0u);
    EXPECT_EQ(Weight(kC), 0.0f);
}

TEST_F(SchedulerTest, PlaysThatCannotRunAreRefused)
{
    // Each row would give a pass that never ends or has no valid length. NAN needs its own row
    // because every ordered comparison with it is false, so a check such as speed <= 0 would let
    // it through.
    struct Case
    {
        uint32_t uClip;
        bool bLoop;
        float fSpeed;
    } cases[] = {
        {kEmpty, true, 1.0f}, // a loop of no length never ends a pass
        {kA, true, 0.0f},
        {kA, false, -1.0f},
        {kA, false, NAN},
        {99, false, 1.0f}, // no such clip
    };
    for (const Case& c : cases)
        EXPECT_EQ(Play(c.uClip, c.bLoop, 0.0f, c.fSpeed, 0.0f), -1) << c.uClip << " " << c.fSpeed;
    EXPECT_EQ(m_pScheduler->GetPlayingCount(), 0u);
    // A loop set on a clip of no length afterwards is removed, not spun.
    const int32_t h = Play(kEmpty, false, 0.0f, 1.0f, 0.0f);
    ASSERT_NE(h, -1);
    // SetLoop comes after the checks made by Play, so Update has to cope with a looping pass of
    // zero length by itself.
    m_pScheduler->SetLoop(h, true);
    ASSERT_EQ(At(0.5f), S_OK);
    EXPECT_FALSE(m_pScheduler->IsActive(h));
}

TEST_F(SchedulerTest, HandlesPastSixteenBitsStillStop)
{
    int32_t h = -1;
    // The delay of 5 keeps each clip waiting until it is stopped, so nothing piles up and only the
    // handle numbers grow.
    for (int i = 0; i < 70000; ++i)
        h = Play(kB, false, 5.0f, 1.0f, 0.0f), m_pScheduler->Stop(h);
    // Makes sure the loop really got past 16 bits. Cut to 16 bits, a handle of 70000 would read as
    // 4464 and Stop would miss its clip.
    ASSERT_GT(h, 65536);
    h = Play(kB, true, 0.0f, 1.0f, 0.0f);
    EXPECT_TRUE(m_pScheduler->IsPlaying(h));
    EXPECT_TRUE(m_pScheduler->Stop(h));
    EXPECT_FALSE(m_pScheduler->IsActive(h));
    // To Stop, -1 means everything, but as a handle it names no clip.
    EXPECT_FALSE(m_pScheduler->IsActive(-1));
}

TEST_F(SchedulerTest, ClipsCutByConflictLoseTheirWeight)
{
    At(0.0f);
    Play(kA, true, 0.0f, 1.0f, 0.0f);
    Play(kC, true, 0.0f, 1.0f, 0.0f);
    ASSERT_EQ(At(0.1f), S_OK);
    // A and C drive different attributes, so the second play does not fade the first and both stay
    // at full weight.
    EXPECT_EQ(Weight(kA), 1.0f);
    EXPECT_EQ(Weight(kC), 1.0f);
    // D takes both; A and C share nothing, so both are cut at once.
    const int32_t hD = Play(kD, true, 0.0f, 1.0f, 0.5f);
    ASSERT_EQ(At(0.2f), S_OK);
    // Time 0.2 lies well inside the blend of 0.5 that began at 0.1. A cross-fade would still show
    // some weight on A and C, so the zeros prove the cut.
    EXPECT_EQ(m_pScheduler->GetPlayingCount(), 1u);
    EXPECT_EQ(Weight(kA), 0.0f);
    EXPECT_EQ(Weight(kC), 0.0f);
    EXPECT_TRUE(m_pScheduler->IsPlaying(hD));
}

// Random timelines of plays, queued plays, restarts and stops: at every
// step each clip's weight lies in [0, 1], and while a clip fades in over
// other clips of its channel, the channel's weights sum to 1.
TEST_F(SchedulerTest, RandomTimelinesKeepWeightsWithinOneAndCrossFadesWhole)
{
    AssertCatcher asserts;
    // A fixed seed, so the run and step named in a failure can be reached again by running the
    // same build.
    uint32_t nState = 12345u;
    auto Next = [&nState](uint32_t n) {
        nState = nState * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so they are shifted out
        // before the remainder is taken. n must not be 0, which is why the stop branch first
        // checks that there are handles.
        return (nState >> 8) % n;
    };
    // D is left out, so A and B are the only pair that competes for an attribute.
    const uint32_t aClips[] = {kA, kB, kC};
    for (int nRun = 0; nRun < 60; ++nRun)
    {
        // Everything is stopped before the clock goes back to 0, so no clip of the previous run
        // sees time move backwards.
        m_pScheduler->Stop(-1);
        std::vector<int32_t> handles;
        float t = 0.0f;
        At(t);
        for (int nStep = 0; nStep < 80; ++nStep)
        {
            // Of ten values, 0 to 3 play a clip, 4 stops one, and the rest only let time pass.
            const uint32_t nOp = Next(10);
            if (nOp < 4)
            {
                const uint32_t uClip = aClips[Next(3)];
                // About one play in three gets a delay, of 0 to 0.45. Blends lie between 0 and
                // 0.55, and speeds between 0.5 and 1.25.
                const float fDelay = Next(3) == 0 ? 0.05f * static_cast<float>(Next(10)) : 0.0f;
                const float fBlend = 0.05f * static_cast<float>(Next(12));
                handles.push_back(Play(uClip, Next(2) == 0, fDelay, 0.5f + 0.25f * static_cast<float>(Next(4)), fBlend));
            }
            else if (nOp == 4 && !handles.empty())
                m_pScheduler->Stop(handles[Next(static_cast<uint32_t>(handles.size()))]);
            // Steps are uneven, 0.01 to 0.08, so updates fall at varying points of passes and
            // fades.
            t += 0.01f * static_cast<float>(1 + Next(8));
            ASSERT_EQ(At(t), S_OK);
            std::string where = "run " + std::to_string(nRun) + " step " + std::to_string(nStep);
            for (uint32_t uClip : aClips)
            {
                EXPECT_GE(Weight(uClip), 0.0f) << where << " clip " << uClip;
                EXPECT_LE(Weight(uClip), 1.0f) << where << " clip " << uClip;
            }
            // A cross-fade between different clips of channel 0 (A and B):
            // one fading in, the other fading out, no other start of either.
            uint32_t nIn = 0, nOut = 0, nA = 0, nB = 0;
            // Handles are never removed from the list, so queued, finished and stopped clips are
            // filtered out here by IsPlaying.
            for (int32_t h : handles)
                if (const XScheduledAnim* p = m_pScheduler->IsPlaying(h) ? m_pScheduler->GetAnim(h) : nullptr)
                {
                    if (p->uClip == kC)
                        continue;
                    (p->uClip == kA ? nA : nB) += 1;
                    nIn += p->uFlags == XScheduledAnim::kFadingIn;
                    nOut += p->uFlags == XScheduledAnim::kFadingOut;
                }
            // Restarts can put one clip on the timeline twice, with both entries sharing a single
            // weight in the instance. Such steps are left out, and only a plain pair has to sum to
            // 1.
            if (nA == 1 && nB == 1 && nIn == 1 && nOut == 1)
            {
                EXPECT_NEAR(Weight(kA) + Weight(kB), 1.0f, 1e-5f) << where;
            }
        }
    }
}

// Uses no fixture, since SetUp would supply an instance. Play must refuse, Update must fail, and
// the Release must work with no instance to let go of.
TEST(AnimScheduler, ReleasedWithoutAnInstance)
{
    XAnimScheduler* pScheduler = AnimNew<XAnimScheduler>();
    EXPECT_EQ(pScheduler->Play(0, false, false, 0, 1, 0, false), -1);
    AssertCatcher catcher;
    EXPECT_EQ(pScheduler->Update(), E_FAIL);
    pScheduler->Release();
}
} // namespace
