/*
 * Exercises the registry that gives trackable objects their handles, and the reading and writing
 * of properties by code through those handles. The fixture empties the registry before a test and
 * expects no live object after it, so a test must let go of what it makes, and it may rely on
 * slots being handed out from 0. Handles are compared as packed numbers, with the slot in the low
 * 16 bits and the generation above it. Complaints are read from an AssertCatcher, which has to be
 * cleared between steps if a report is to be pinned on the latest call.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/Trackable.h"
#include "support/AssertCatcher.h"

namespace
{
// A trackable on its own, cheap to make by the thousand.
class PlainTrackable : public Trackable
{
public:
    // The registry tests use these objects only for their handles, so neither body touches the
    // value.
    void Peek(const uint32_t&, TrackableValue&, uint8_t) override {}
    void Poke(const uint32_t&, TrackableValue&, uint8_t) override {}
};

// An entity with a few properties, answering by the framework's rules.
class PoserEntity : public BaseEntity
{
    QOR_DECLARE_CLASS(PoserEntity)
public:
    // Both numbers are exact in binary floating point, so the peek test can compare them with
    // EXPECT_EQ.
    float m_Pos[2] = {1.5f, -2.0f};
    // Bit 7 is set and bit 0 clear, so a poke of the low bit shows both its own change and that
    // bit 7 survives: 0x80 becomes 0x81.
    uint32_t m_uFlags = 0x80;
    uint8_t m_uLastPart = 0;

    void Peek(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart) override
    {
        // Recorded before the early return, so the part is noted even when the peek gives no
        // answer.
        m_uLastPart = uPart;
        // Answers only into an unset value. The peek test reuses one value for several codes,
        // which works only if the value reaches this method unset each time.
        if (rValue.GetType() != TrackableValue::kt_Unset)
            return;
        // A code that matches no branch leaves the value unset, and that is how an unknown code
        // shows to the caller.
        if (uCode == PropertyCode::Pos2)
            rValue.SetVector2(m_Pos[0], m_Pos[1]);
        else if (uCode == PropertyCode::Flag)
            rValue.SetUint32(m_uFlags);
        else if (uCode == PropertyCode::Blin)
            rValue.SetBool((m_uFlags & 1) != 0);
        else if (uCode == PropertyCode::Scen)
            rValue.SetNoComment();
    }
    void Poke(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart) override
    {
        m_uLastPart = uPart;
        // The value is read with the getter of the property's own type, so a value of another kind
        // is reported from inside this call. An unmatched code neither reads nor changes the
        // value.
        if (uCode == PropertyCode::Flag)
            m_uFlags = rValue.GetUint32();
        else if (uCode == PropertyCode::Blin)
            m_uFlags = rValue.GetBool() ? (m_uFlags | 1u) : (m_uFlags & ~1u);
        else if (uCode == PropertyCode::Scen)
            rValue.SetNoComment();
    }
};
QOR_IMPLEMENT_CLASS(PoserEntity, BaseEntity, nullptr, nullptr)

class TrackableTest : public ::testing::Test
{
protected:
    // A fatal failure here makes the test body be skipped, so no test runs on a registry with
    // entries left over.
    void SetUp() override { ASSERT_TRUE(Trackable::ResetRegistry()); }
    // The locals of the test body are already destroyed at this point, so a count above zero means
    // a leaked object or reference.
    void TearDown() override { EXPECT_EQ(Trackable::GetLiveCount(), 0u); }
};

// Packs the two numbers without masking: Handle(1, 1) is 0x00010001. A slot above 0xFFFF would
// spill into the generation bits.
uint32_t Handle(uint32_t uSlot, uint32_t uGeneration)
{
    return uSlot | (uGeneration << 16);
}
} // namespace

TEST_F(TrackableTest, SlotsGoRoundRobinWithGenerationBits)
{
    auto pFirst = std::make_unique<PlainTrackable>();
    auto pSecond = std::make_unique<PlainTrackable>();
    EXPECT_EQ(pFirst->GetHandle().m_uValue, 0u);
    EXPECT_EQ(pSecond->GetHandle().m_uValue, 1u);

    // A freed slot is not taken again at once, not even the slot taken last.
    pSecond.reset();
    auto pThird = std::make_unique<PlainTrackable>();
    EXPECT_EQ(pThird->GetHandle().m_uValue, 2u);

    // Fill up to slot 1999; the next search wraps to slot 0, which is taken,
    // and takes slot 1 with generation 1.
    std::vector<std::unique_ptr<PlainTrackable>> more;
    // The empty test comes first because back() must not be called on an empty vector. With slot 2
    // just taken, the loop makes 1997 objects, for slots 3 to 1999.
    while (more.empty() || more.back()->GetHandle().GetSlot() != kMaxTrackables - 1)
        more.push_back(std::make_unique<PlainTrackable>());
    auto pWrapped = std::make_unique<PlainTrackable>();
    EXPECT_EQ(pWrapped->GetHandle().m_uValue, Handle(1, 1));
    EXPECT_EQ(pWrapped->GetHandle().GetGeneration(), 1u);
    EXPECT_EQ(pWrapped->GetHandle().GetPart(), 0u);
}

TEST_F(TrackableTest, FindAnswersOnlyLiveHandlesOfTheRightGeneration)
{
    AssertCatcher catcher;
    auto pOld = std::make_unique<PlainTrackable>();
    const TrackableHandle oldHandle = pOld->GetHandle();
    EXPECT_EQ(Trackable::Find(oldHandle), pOld.get());
    TrackableHandle withPart = oldHandle;
    withPart.SetPart(7);
    EXPECT_EQ(Trackable::Find(withPart), pOld.get()) << "the part number does not take part";
    pOld.reset();

    // Come round to slot 0 again: it now holds a later object, whose
    // generation differs, so the old handle addresses nothing.
    std::vector<std::unique_ptr<PlainTrackable>> cycle;
    // Counting from 1 makes 1999 objects, one for each slot after 0, so the next object lands on
    // slot 0.
    for (uint32_t i = 1; i < kMaxTrackables; ++i)
        cycle.push_back(std::make_unique<PlainTrackable>());
    // Also leaves slot 5 empty, which the table of cases below relies on.
    cycle.clear();
    auto pNew = std::make_unique<PlainTrackable>();
    // Fatal, because the stale handle proves nothing about generations unless the new object sits
    // in the same slot.
    ASSERT_EQ(pNew->GetHandle().GetSlot(), oldHandle.GetSlot());
    EXPECT_EQ(Trackable::Find(pNew->GetHandle()), pNew.get());
    EXPECT_EQ(Trackable::Find(oldHandle), nullptr);
    // A generation that does not match is an ordinary miss: null, without a report.
    EXPECT_EQ(catcher.Count(), 0u);

    struct Case
    {
        const char* pszWhat;
        uint32_t uHandle;
        const char* pszReport; // null: quietly null
    };
    // Slot 2000 is the first one out of range and 0xFFFF the largest that 16 bits can carry. Slot
    // 5 is in range but empty, so it must trip a different check.
    const Case cases[] = {
        {"the invalid handle", TrackableHandle::kInvalid, nullptr},
        {"a slot past the table", Handle(kMaxTrackables, 0), "uIndex < kMaxTrackables"},
        {"the last slot past the table", Handle(0xFFFF, 3), "uIndex < kMaxTrackables"},
        {"an empty slot", Handle(5, 1), "g_Array[uIndex] != NULL"},
    };
    for (const Case& c : cases)
    {
        catcher.Clear();
        EXPECT_EQ(Trackable::Find(TrackableHandle(c.uHandle)), nullptr) << c.pszWhat;
        if (c.pszReport)
        {
            EXPECT_TRUE(catcher.Saw(c.pszReport)) << c.pszWhat;
        }
        else
            EXPECT_EQ(catcher.Count(), 0u) << c.pszWhat;
    }
}

TEST_F(TrackableTest, GenerationWrapsAfter256Rounds)
{
    auto pHeld = std::make_unique<PlainTrackable>(); // slot 0
    // Each passing object dies at the end of its iteration, and slot 0 stays held, so one round
    // covers 1999 slots. After 256 rounds slot 1 has had generations 0 to 255, and the next object
    // there starts at 0 again.
    for (uint32_t i = 0; i < 256 * (kMaxTrackables - 1); ++i)
        PlainTrackable passing;
    PlainTrackable last;
    EXPECT_EQ(last.GetHandle().GetSlot(), 1u);
    EXPECT_EQ(last.GetHandle().GetGeneration(), 0u);
}

TEST_F(TrackableTest, FullRegistryRefusesAndLeavesEveryLiveEntryAlone)
{
    std::vector<std::unique_ptr<PlainTrackable>> all;
    for (uint32_t i = 0; i < kMaxTrackables; ++i)
        all.push_back(std::make_unique<PlainTrackable>());
    // Created after the table is full, so its count covers the refused object alone.
    AssertCatcher catcher;
    {
        // Construction still succeeds without a slot; the object merely has an invalid handle. The
        // inner braces destroy it while all 2000 others are alive.
        PlainTrackable extra;
        EXPECT_TRUE(catcher.Saw("g_Array[g_Index] == 0"));
        EXPECT_FALSE(extra.GetHandle().IsValid());
        EXPECT_EQ(Trackable::GetLiveCount(), kMaxTrackables);
    }
    // Its destruction cleared no one else's slot.
    EXPECT_EQ(catcher.Count(), 1u);
    for (const auto& p : all)
        EXPECT_EQ(Trackable::Find(p->GetHandle()), p.get());
    // Cleared by hand so that the objects go while the catcher is still in place; at the end of
    // the scope the catcher, declared later, would go first.
    all.clear();
}

TEST_F(TrackableTest, PeekAndPokeByFourCharacterCode)
{
    PoserEntity* pEntity = static_cast<PoserEntity*>(PoserEntity::QorCreate());
    // This is the only reference the test takes, so the single Release further down destroys the
    // entity and makes h stale.
    pEntity->AddRef();
    TrackableHandle h = pEntity->GetHandle();
    AssertCatcher catcher;
    TrackableValue value;

    // A known code.
    EXPECT_TRUE(value.Peek(h, PropertyCode::Pos2));
    float x = 0, y = 0;
    value.GetVector2(x, y);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(y, -2.0f);
    EXPECT_EQ(catcher.Count(), 0u);

    // The part number reaches the entity.
    TrackableHandle part = h;
    part.SetPart(3);
    EXPECT_TRUE(value.Peek(part, PropertyCode::Flag));
    EXPECT_EQ(pEntity->m_uLastPart, 3u);
    EXPECT_EQ(value.GetUint32(), 0x80u);

    struct Case
    {
        const char* pszWhat;
        uint32_t uCode;
        bool bResult;
        TrackableValue::Type eType;
        const char* pszPeekReport;
        const char* pszReadReport; // reading it as a float
    };
    // The result alone does not tell whether a code was known: an unknown code answers true with a
    // report, a declined one answers false without a report.
    const Case cases[] = {
        {"an unknown code", PropertyCode::Heal, true, TrackableValue::kt_Unset,
         "PeekPokePanic: Peek failed (Trackable didn't recognise FourCC)", "PeekPokePanic: Attempting to read unset data."},
        {"no comment", PropertyCode::Scen, false, TrackableValue::kt_NoComment, nullptr,
         "PeekPokePanic: 'No Comment' response has been ignored."},
        {"another kind", PropertyCode::Flag, true, TrackableValue::kt_Uint32, nullptr,
         "PeekPokePanic: Attempting to read incorrectly formatted data."},
    };
    for (const Case& c : cases)
    {
        catcher.Clear();
        EXPECT_EQ(value.Peek(h, c.uCode), c.bResult) << c.pszWhat;
        EXPECT_EQ(value.GetType(), c.eType) << c.pszWhat;
        if (c.pszPeekReport)
        {
            EXPECT_TRUE(catcher.Saw(c.pszPeekReport)) << c.pszWhat;
        }
        else
            EXPECT_EQ(catcher.Count(), 0u) << c.pszWhat;
        // Separates the report of the read from that of the peek.
        catcher.Clear();
        value.GetFloat32();
        EXPECT_TRUE(catcher.Saw(c.pszReadReport)) << c.pszWhat;
    }

    // A poke of one bit keeps the others; a poke of the whole word replaces it.
    catcher.Clear();
    value.SetBool(true);
    EXPECT_TRUE(value.Poke(h, PropertyCode::Blin));
    EXPECT_EQ(pEntity->m_uFlags, 0x81u);
    value.SetUint32(0x10);
    EXPECT_TRUE(value.Poke(h, PropertyCode::Flag));
    EXPECT_EQ(pEntity->m_uFlags, 0x10u);
    EXPECT_EQ(catcher.Count(), 0u);
    // A poke the entity does not take, and one of the wrong kind.
    EXPECT_TRUE(value.Poke(h, PropertyCode::Heal));
    EXPECT_TRUE(catcher.Saw("PeekPokePanic: Poke failed (Trackable didn't recognise FourCC)"));
    catcher.Clear();
    value.SetFloat32(1.0f);
    value.Poke(h, PropertyCode::Flag);
    EXPECT_TRUE(catcher.Saw("PeekPokePanic: Attempting to read incorrectly formatted data."));
    // A declined poke answers false; the next one is not failed by it.
    value.SetInt32(4);
    EXPECT_FALSE(value.Poke(h, PropertyCode::Scen));
    value.SetBool(false);
    EXPECT_TRUE(value.Poke(h, PropertyCode::Blin));

    // Through a handle whose entity has gone: reported, false, nothing read.
    pEntity->Release();
    catcher.Clear();
    // The value held a bool before this call and must come back unset, so old data cannot pass for
    // an answer.
    EXPECT_FALSE(value.Peek(h, PropertyCode::Pos2));
    EXPECT_TRUE(catcher.Saw("PeekPokePanic: Attempting to peek an invalid trackablehandle!"));
    EXPECT_EQ(value.GetType(), TrackableValue::kt_Unset);
    value.SetBool(true);
    EXPECT_FALSE(value.Poke(h, PropertyCode::Blin));
    EXPECT_TRUE(catcher.Saw("PeekPokePanic: Attempting to poke an invalid trackablehandle!"));
    EXPECT_FALSE(value.Poke(TrackableHandle(), PropertyCode::Blin));
}

TEST_F(TrackableTest, EntityDescribesItselfThroughTheStoryHook)
{
    // Static, because the hook is a plain function pointer and its lambda can therefore capture
    // nothing. It outlives the test, hence the clear for repeated runs.
    static std::vector<std::string> s_Words;
    s_Words.clear();
    StoryAppendWordsFunc pfnOld = SetStoryAppendWords([](StoryHelper*, const char* psz) { s_Words.push_back(psz); });
    PoserEntity* pEntity = static_cast<PoserEntity*>(PoserEntity::QorCreate());
    pEntity->AddRef();
    pEntity->DescribeAsSource(nullptr);
    pEntity->DescribeAsTarget(nullptr);
    EXPECT_EQ(s_Words, (std::vector<std::string>{"Collidable", "Collidable"}));
    EXPECT_FALSE(pEntity->ApplyStory(0));
    EXPECT_TRUE(pEntity->GetClass()->IsKindOf(&TaskObject::c_class));
    EXPECT_EQ(pEntity->GetDataSize(), 1u) << "an entity adds no snapshot data";
    pEntity->Release();
    // Puts the earlier hook back, so later tests do not write into s_Words.
    SetStoryAppendWords(pfnOld);
}
