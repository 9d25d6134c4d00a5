// The data resource manager and its typed values: set, get, hooks, the
// unchanged answer, removal with tombstones, renaming, sections, the table
// limits and the error log.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/AssertCatcher.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XConfigDb.h"
#include "xctr/XMFImpl.h"
#include "xrm/XDataResourceManager.h"
#include "xs/XS_Exported.h"
#include "DrmTestSupport.h"

namespace
{
// Every hook call: the value's name and the hook's user data.
std::vector<std::pair<std::string, intptr_t>> g_HookCalls;

// The user data serves twice: it tells one hook from another in the record, and its sign picks the
// result. User data 1 answers S_OK and -1 answers E_FAIL, and the call is recorded first, so a
// failing hook still shows up.
HRESULT RecordHook(IXDataResourceDescriptor* pResource, void* pUserData)
{
    g_HookCalls.push_back({pResource->GetName(), reinterpret_cast<intptr_t>(pUserData)});
    return reinterpret_cast<intptr_t>(pUserData) < 0 ? E_FAIL : S_OK;
}

// One value type through the manager: two different values, how to set
// them, and how to check what GetData gives back.
struct TypedCase
{
    // Used three ways by the first test: as the trace label, as the name the value is stored
    // under, and as the text expected from GetResourceTypeName.
    const char* pszType;
    uint32_t uType;
    // The last argument is the SetData flags; the lambdas fix the section at 0. The static type of
    // what they pass picks the SetData overload, and with it the stored type.
    std::function<HRESULT(XDataResourceManager*, const XString&, int, uint32_t)> set; // value 0 or 1
    // False covers both a failed GetData and a wrong value, so a read that fails cannot pass for a
    // match with the zeroed local.
    std::function<bool(XDataResourceManager*, const XString&, int)> holds;
};

// The case table below is built once, before any test has made these objects. Its lambdas capture
// nothing and read the arrays when called, so they see the objects SetUp made for the running
// test.
XStringTable* g_apTables[2] = {};
XContainer* g_apContainers[2] = {};

// The index v is added to the value or picks one of two, so 0 and 1 differ for every type: Int32
// gives -5 and -4, Float32 0.5 and 1.5, and Vector and Color change only their last component,
// which a comparison must therefore reach.
const TypedCase c_aTypedCases[] = {
    {"Int32", kDRT_Int32, [](auto* m, auto& n, int v, uint32_t f) { return m->SetData(n, int32_t(-5 + v), 0, f); },
     [](auto* m, auto& n, int v) { int32_t x = 0; return m->GetData(n, x) == S_OK && x == -5 + v; }},
    {"Uint32", kDRT_Uint32, [](auto* m, auto& n, int v, uint32_t f) { return m->SetData(n, uint32_t(7 + v), 0, f); },
     [](auto* m, auto& n, int v) { uint32_t x = 0; return m->GetData(n, x) == S_OK && x == 7u + v; }},
    {"Float32", kDRT_Float32, [](auto* m, auto& n, int v, uint32_t f) { return m->SetData(n, 0.5f + v, 0, f); },
     [](auto* m, auto& n, int v) { float x = 0; return m->GetData(n, x) == S_OK && x == 0.5f + v; }},
    {"Vector", kDRT_Vector,
     [](auto* m, auto& n, int v, uint32_t f) { const float a[3] = {1, 2, 3.0f + v}; return m->SetData(n, a, 0, f); },
     [](auto* m, auto& n, int v) { float a[3] = {}; return m->GetData(n, a) == S_OK && a[0] == 1 && a[2] == 3.0f + v; }},
    {"String", kDRT_String,
     [](auto* m, auto& n, int v, uint32_t f) { return m->SetData(n, v ? "beta" : "alpha", 0, f); },
     [](auto* m, auto& n, int v) { const char* p = nullptr; return m->GetData(n, &p) == S_OK && std::string(p) == (v ? "beta" : "alpha"); }},
    {"Container", kDRT_Container,
     [](auto* m, auto& n, int v, uint32_t f) { return m->SetData(n, g_apContainers[v], 0, f); },
     [](auto* m, auto& n, int v) {
         XContainer* p = nullptr;
         // The stored container must be another object with equal fields: the manager keeps a
         // copy, so a caller changing its own container later does not change the stored value.
         // The null test has to come before FieldsEqual.
         return m->GetData(n, &p) == S_OK && p && p != g_apContainers[v] && p->FieldsEqual(g_apContainers[v]);
     }},
    {"StringTable", kDRT_StringTable,
     [](auto* m, auto& n, int v, uint32_t f) { return m->SetData(n, g_apTables[v], 0, f); },
     [](auto* m, auto& n, int v) {
         XStringTable* p = nullptr;
         return m->GetData(n, &p) == S_OK && p && p != g_apTables[v] && p->FieldsEqual(g_apTables[v]);
     }},
    {"Color", kDRT_Color,
     [](auto* m, auto& n, int v, uint32_t f) { const uint8_t c[4] = {1, 2, 3, uint8_t(4 + v)}; return m->SetData(n, c, 0, f); },
     [](auto* m, auto& n, int v) { uint8_t c[4] = {}; return m->GetData(n, c) == S_OK && c[0] == 1 && c[3] == 4 + v; }},
};

class DrmValues : public DrmFixture
{
protected:
    // The call record is a global that outlives each test, so it is cleared here; otherwise counts
    // from one test would leak into the next.
    void SetUp() override
    {
        DrmFixture::SetUp();
        g_HookCalls.clear();
        for (int i = 0; i < 2; ++i)
        {
            // The two tables differ only in the case of their second string, "two" against "TWO".
            // A comparison that ignored case would answer S_FALSE where the first test expects a
            // change.
            g_apTables[i] = MakeTable({u"one", i ? u"TWO" : u"two"});
            // These are string tables too, but held as XContainer pointers, so they go through the
            // plain container overload and are stored as kDRT_Container.
            g_apContainers[i] = MakeTable({i ? u"x" : u"y"});
        }
    }
    // The test's own references go before the base fixture is taken down, the reverse of the order
    // in SetUp.
    void TearDown() override
    {
        for (int i = 0; i < 2; ++i)
        {
            g_apTables[i]->Release();
            g_apContainers[i]->Release();
        }
        DrmFixture::TearDown();
    }
};

// Each type runs through one full life under its own name: a new value, an equal one, a different
// one, a refused one and removal. The steps depend on each other, since each expects the value the
// one before left behind.
TEST_F(DrmValues, EveryTypeSetsGetsAndCallsItsHooksOnlyOnAChange)
{
    for (const TypedCase& c : c_aTypedCases)
    {
        SCOPED_TRACE(c.pszType);
        const XString name(c.pszType);
        g_HookCalls.clear();
        ASSERT_EQ(c.set(m_pManager, name, 0, 0), S_OK);
        EXPECT_TRUE(c.holds(m_pManager, name, 0));
        // The starting value 99 is no expected type, so a match proves that GetDataType wrote its
        // answer.
        uint32_t uType = 99;
        EXPECT_EQ(m_pManager->GetDataType(name, &uType), S_OK);
        EXPECT_EQ(uType, c.uType);
        IXDataResourceDescriptor* pResource = nullptr;
        ASSERT_EQ(m_pManager->GetResource(name, &pResource), S_OK);
        EXPECT_STREQ(pResource->GetResourceTypeName(), c.pszType);
        // This reference must go before the end of the loop: a value somebody still holds cannot
        // be removed, and RemoveData below would fail.
        pResource->Release();

        UpdateHookInfo* apHooks[2] = {};
        ASSERT_EQ(m_pManager->AddUpdateHook(name, &RecordHook, reinterpret_cast<void*>(1), &apHooks[0]), S_OK);
        ASSERT_EQ(m_pManager->AddUpdateHook(name, &RecordHook, reinterpret_cast<void*>(2), &apHooks[1]), S_OK);
        // The same value again: nothing changes and no hook runs. Plain
        // containers are always copied into the stored one.
        const HRESULT hrSame = c.set(m_pManager, name, 0, kDrmUpdateExisting);
        // A plain container set to an equal value still answers S_OK, so nothing is claimed about
        // its hooks here.
        if (c.uType == kDRT_Container)
        {
            EXPECT_EQ(hrSame, S_OK);
        }
        else
        {
            EXPECT_EQ(hrSame, S_FALSE);
            EXPECT_TRUE(g_HookCalls.empty());
        }
        // Drops whatever the container case recorded above, so that the comparison below sees only
        // the calls from the real change.
        g_HookCalls.clear();
        EXPECT_EQ(c.set(m_pManager, name, 1, kDrmUpdateExisting), S_OK);
        EXPECT_TRUE(c.holds(m_pManager, name, 1));
        // Comparing whole vectors checks the order as well: hooks run in the order they were
        // added, each once.
        const std::vector<std::pair<std::string, intptr_t>> expected = {{c.pszType, 1}, {c.pszType, 2}};
        EXPECT_EQ(g_HookCalls, expected);
        // Without the update flag an existing name is refused.
        {
            AssertCatcher asserts;
            EXPECT_EQ(c.set(m_pManager, name, 0, 0), E_FAIL);
            // A refused set must leave the old value, here number 1, untouched.
            EXPECT_TRUE(c.holds(m_pManager, name, 1));
        }
        for (UpdateHookInfo* pHook : apHooks)
            pHook->Release();
        EXPECT_EQ(m_pManager->RemoveData(name), S_OK);
        // For a removed name the call fails and also overwrites the output with kDRT_Undefined, so
        // a caller that ignores the result does not go on with the old type.
        EXPECT_EQ(m_pManager->GetDataType(name, &uType), E_FAIL);
        EXPECT_EQ(uType, uint32_t(kDRT_Undefined));
    }
    // Every value has been removed by now, yet the eight types still count eight: a removed
    // value's slot goes on being counted.
    EXPECT_EQ(m_pManager->GetUsedCount(), 8u);
}

// NaN compares unequal to itself, so the test for an unchanged value cannot succeed and S_FALSE is
// not given even for the very same bits.
TEST_F(DrmValues, NaNIsAlwaysAChange)
{
    const XString name("nan");
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    ASSERT_EQ(m_pManager->SetData(name, fNaN, 0, 0), S_OK);
    UpdateHookInfo* pHook = nullptr;
    ASSERT_EQ(m_pManager->AddUpdateHook(name, &RecordHook, nullptr, &pHook), S_OK);
    EXPECT_EQ(m_pManager->SetData(name, fNaN, 0, kDrmUpdateExisting), S_OK);
    // One NaN component is enough to make the whole vector count as changed.
    const float aVector[3] = {0, fNaN, 0};
    ASSERT_EQ(m_pManager->SetData(XString("nanv"), aVector, 0, 0), S_OK);
    EXPECT_EQ(m_pManager->SetData(XString("nanv"), aVector, 0, kDrmUpdateExisting), S_OK);
    // The one call comes from the second set of "nan". The first set came before the hook was
    // added, and "nanv" has no hook.
    EXPECT_EQ(g_HookCalls.size(), 1u);
    pHook->Release();
}

TEST_F(DrmValues, WrongTypesAndAbsentNamesAreRefused)
{
    const XString name("int");
    ASSERT_EQ(m_pManager->SetData(name, int32_t(3), 0, 0), S_OK);
    float f = 0;
    EXPECT_EQ(m_pManager->GetData(name, f), E_FAIL);
    int32_t n = 0;
    EXPECT_EQ(m_pManager->GetData(XString("nothing"), n), E_FAIL);
    // Created after the two failed reads, so the count of 2 below stands for the two refused sets
    // alone: a float and a container over an Int32.
    AssertCatcher asserts;
    EXPECT_EQ(m_pManager->SetData(name, 1.0f, 0, kDrmUpdateExisting), E_FAIL);
    EXPECT_EQ(m_pManager->SetData(name, static_cast<XContainer*>(nullptr), 0, kDrmUpdateExisting), E_FAIL);
    EXPECT_EQ(asserts.Count(), 2u);
    // The cast picks the string overload. A null string is a bad argument, answered by
    // E_INVALIDARG and not by the E_FAIL of a type mismatch.
    EXPECT_EQ(m_pManager->SetData(XString("null"), static_cast<const char*>(nullptr), 0, 0), E_INVALIDARG);
    EXPECT_TRUE(asserts.Saw("m_pszData && s"));
}

TEST_F(DrmValues, SectionsMoveOrStayOnlyWhenTheFlagsSaySo)
{
    const XString name("level");
    ASSERT_EQ(m_pManager->SetData(name, int32_t(1), 3, 0), S_OK);
    IXDataResourceDescriptor* pResource = nullptr;
    ASSERT_EQ(m_pManager->GetResource(name, &pResource), S_OK);
    {
        AssertCatcher asserts;
        // Naming another section for an existing value is an error unless a flag says what to do
        // with it; the value itself stays in section 3.
        EXPECT_EQ(m_pManager->SetData(name, int32_t(2), 4, kDrmUpdateExisting), E_FAIL);
        EXPECT_EQ(asserts.Count(), 1u);
    }
    // The new value is taken while the section argument 4 is ignored. With kDrmMoveSection below,
    // both are taken.
    EXPECT_EQ(m_pManager->SetData(name, int32_t(2), 4, kDrmUpdateExisting | kDrmKeepSection), S_OK);
    EXPECT_EQ(pResource->GetSection(), 3u);
    EXPECT_EQ(m_pManager->SetData(name, int32_t(3), 4, kDrmUpdateExisting | kDrmMoveSection), S_OK);
    EXPECT_EQ(pResource->GetSection(), 4u);
    EXPECT_EQ(DrmResourceCast<XIntResource>(pResource)->GetValue(), 3);
    // Stored flags lose the update bit; strings also the section bits.
    EXPECT_EQ(m_pManager->SetData(XString("s"), "t", 0, 0x10D), S_OK);
    EXPECT_EQ(m_pManager->SetData(XString("u"), 1u, 0, 0x10D), S_OK);
    IXDataResourceDescriptor* pOther = nullptr;
    m_pManager->GetResource(XString("s"), &pOther);
    // The string keeps 0x10D without 0x1, 0x4 and 0x8, which is 0x100. The Uint32 below loses only
    // 0x1 and keeps 0x10C.
    EXPECT_EQ(pOther->GetFlags(), 0x100u);
    m_pManager->GetResource(XString("u"), &pOther);
    EXPECT_EQ(pOther->GetFlags(), 0x10Cu);
    pOther->Release();
    {
        AssertCatcher asserts;
        // The cast checks the type: a wrong one gives null and one report, not a pointer of the
        // wrong class.
        EXPECT_EQ(DrmResourceCast<XFloatResource>(pResource), nullptr);
        EXPECT_EQ(asserts.Count(), 1u);
    }
    pResource->Release();
}

TEST_F(DrmValues, RemovedSlotsStayTombstonesAndCollidingNamesStayReachable)
{
    // Seven slots and 128 hook records. The small table makes names collide soon and can be filled
    // by hand.
    Remake("7", "128");
    // Two names with the same start slot.
    std::vector<std::string> same;
    const uint16_t uWanted = m_pManager->HashName("a0");
    // The search starts at "a0" itself, which matches its own hash, so same[0] is "a0" and same[1]
    // is the next name that starts at the same slot.
    for (int i = 0; same.size() < 2; ++i)
        if (std::string s = "a" + std::to_string(i); m_pManager->HashName(s.c_str()) == uWanted)
            same.push_back(s);
    const XString first(same[0].c_str()), second(same[1].c_str());
    ASSERT_EQ(m_pManager->SetData(first, int32_t(1), 0, 0), S_OK);
    ASSERT_EQ(m_pManager->SetData(second, int32_t(2), 0, 0), S_OK);
    uint16_t uFirst = 0, uAgain = 0;
    ASSERT_EQ(m_pManager->FindIndex(first, &uFirst), S_OK);
    // The second name lies behind the first on the same probe path. If removal made the slot look
    // empty, the search for the second would stop there and miss it.
    EXPECT_EQ(m_pManager->RemoveData(first), S_OK);
    int32_t n = 0;
    EXPECT_EQ(m_pManager->GetData(XString(same[1].c_str()), n), S_OK);
    EXPECT_EQ(n, 2);
    // Set again: a new slot, and the used count never shrinks.
    ASSERT_EQ(m_pManager->SetData(first, int32_t(3), 0, 0), S_OK);
    ASSERT_EQ(m_pManager->FindIndex(first, &uAgain), S_OK);
    // The slot of the removed value is not taken again even by the same name. The count of 3 is
    // made up of the tombstone, the second name and the new slot of the first.
    EXPECT_NE(uAgain, uFirst);
    EXPECT_EQ(m_pManager->GetUsedCount(), 3u);
    // A value held elsewhere cannot be removed or renamed.
    IXDataResourceDescriptor* pHeld = nullptr;
    ASSERT_EQ(m_pManager->GetResource(second, &pHeld), S_OK);
    // The manager must be the only holder for a value to be removed or renamed. Once pHeld is
    // released, the same name can be removed further down.
    EXPECT_EQ(m_pManager->RemoveData(second), E_FAIL);
    EXPECT_EQ(m_pManager->RenameData(second, XString("b")), E_FAIL);
    pHeld->Release();
    // Fill the table, empty it: every slot is used or a tombstone, so no
    // name fits any more.
    for (int i = 0; m_pManager->GetUsedCount() < 7; ++i)
        ASSERT_EQ(m_pManager->SetData(XString(("f" + std::to_string(i)).c_str()), int32_t(i), 0, 0), S_OK);
    // The names are copied first and removed after the walk, so the table does not change under
    // the cursor. Six values are live here: first, second and f0 to f3.
    uint32_t uCursor = 0;
    std::vector<XString> names;
    IXDataResourceDescriptor* pWalk = nullptr;
    while (m_pManager->NextResource(&uCursor, &pWalk))
        names.push_back(pWalk->GetName());
    // One release after the loop is enough, though the walk passed six values. If it still held
    // the earlier ones, the removals below would be refused.
    pWalk->Release();
    for (const XString& name : names)
        ASSERT_EQ(m_pManager->RemoveData(name), S_OK);
    AssertCatcher asserts;
    EXPECT_EQ(m_pManager->SetData(XString("late"), int32_t(1), 0, 0), E_FAIL);
    // Index 0xffff stands for "no slot found", so this report shows that the search for a slot
    // gave up, and not that a later step failed.
    EXPECT_TRUE(asserts.Saw("resIndex != 0xffff"));
}

TEST_F(DrmValues, RenamedValuesKeepTheirHooksAndRemovedOnesLetThemGo)
{
    const XString name("speed"), renamed("pace");
    ASSERT_EQ(m_pManager->SetData(name, 1.0f, 0, 0), S_OK);
    // This second value has two uses: as a name that is already taken for the refused rename, and
    // as the owner of the hook added at the end.
    ASSERT_EQ(m_pManager->SetData(XString("other"), 1.0f, 0, 0), S_OK);
    UpdateHookInfo* pHook = nullptr;
    ASSERT_EQ(m_pManager->AddUpdateHook(name, &RecordHook, reinterpret_cast<void*>(5), &pHook), S_OK);
    // The first record handed out is the last of the array.
    EXPECT_EQ(pHook, m_pManager->GetHookRecord(m_pManager->GetMaxHooks() - 1));
    EXPECT_EQ(m_pManager->RenameData(name, XString("other")), E_FAIL);
    ASSERT_EQ(m_pManager->RenameData(name, renamed), S_OK);
    float f = 0;
    EXPECT_EQ(m_pManager->GetData(name, f), E_FAIL);
    EXPECT_EQ(m_pManager->SetData(renamed, 2.0f, 0, kDrmUpdateExisting), S_OK);
    ASSERT_EQ(g_HookCalls.size(), 1u);
    // RecordHook asks the resource for its name when it is called, so "pace" shows that the hook
    // stayed with the value and that the value knows its new name.
    EXPECT_EQ(g_HookCalls[0].first, "pace");
    // Removed while the hook is still held: its release touches no slot and
    // the record is the next one handed out.
    AssertCatcher asserts;
    EXPECT_EQ(m_pManager->RemoveData(renamed), S_OK);
    pHook->Release();
    EXPECT_EQ(asserts.Count(), 0u);
    UpdateHookInfo* pNext = nullptr;
    ASSERT_EQ(m_pManager->AddUpdateHook(XString("other"), &RecordHook, nullptr, &pNext), S_OK);
    // Only the addresses are compared. Equality means that the freed record went back to the front
    // of the free ones.
    EXPECT_EQ(pNext, pHook);
    pNext->Release();
}

TEST_F(DrmValues, AFailingHookDoesNotStopTheOthersAndRunningOutOfRecordsFails)
{
    // Only two hook records exist, so the third AddUpdateHook below has none left to take.
    Remake("64", "2");
    const XString name("n");
    ASSERT_EQ(m_pManager->SetData(name, int32_t(0), 0, 0), S_OK);
    IXDataResourceDescriptor* pResource = nullptr;
    ASSERT_EQ(m_pManager->GetResource(name, &pResource), S_OK);
    UpdateHookInfo *pA = nullptr, *pB = nullptr, *pC = nullptr;
    ASSERT_EQ(m_pManager->AddUpdateHook(name, &RecordHook, reinterpret_cast<void*>(-1), &pA), S_OK);
    ASSERT_EQ(m_pManager->AddUpdateHook(name, &RecordHook, reinterpret_cast<void*>(3), &pB), S_OK);
    EXPECT_EQ(m_pManager->AddUpdateHook(name, &RecordHook, nullptr, &pC), E_FAIL);
    // The first hook answers E_FAIL through its user data -1 and the second S_OK. The failure must
    // survive the later success, and both hooks must have run.
    EXPECT_EQ(pResource->FireHooks(), E_FAIL);
    EXPECT_EQ(g_HookCalls.size(), 2u);
    pA->Release();
    pB->Release();
    pResource->Release();
}

TEST_F(DrmValues, ShutdownEmptiesTheTableAndTheCursorStopsAtTheEnd)
{
    const XString name("kept");
    ASSERT_EQ(m_pManager->SetData(name, int32_t(1), 0, 0), S_OK);
    IXDataResourceDescriptor* pOut = nullptr;
    // A cursor equal to the table size lies one past the last slot, so the walk ends at once and
    // leaves the null output as it was.
    uint32_t uCursor = m_pManager->GetMaxInstances();
    EXPECT_FALSE(m_pManager->NextResource(&uCursor, &pOut));
    EXPECT_EQ(pOut, nullptr);
    EXPECT_EQ(m_pManager->Shutdown(), S_OK);
    // Shutdown resets the count to 0, unlike RemoveData, which leaves it as it was.
    EXPECT_EQ(m_pManager->GetUsedCount(), 0u);
    int32_t n = 0;
    EXPECT_EQ(m_pManager->GetData(name, n), E_FAIL);
    uCursor = 0;
    EXPECT_FALSE(m_pManager->NextResource(&uCursor, &pOut));
    // After Shutdown the manager can be initialised again, but a second Initialise without a
    // Shutdown between is refused.
    EXPECT_EQ(m_pManager->Initialise(), S_OK);
    EXPECT_EQ(m_pManager->Initialise(), E_FAIL);
    EXPECT_EQ(m_pManager->Reinitialise(), E_NOTIMPL);
}

TEST_F(DrmValues, TableSizesAreClampedToWhatSlotIndicesCanName)
{
    // Slot indices have 16 bits and 0xffff means none, which leaves 0 to 65534, or 65535 slots.
    // Sizes below 1 are raised to 1. "-4" has to be read as a signed number: read as unsigned it
    // would be huge and give 65535.
    const struct
    {
        const char* pszMax;
        uint32_t uExpected;
    } aCases[] = {{"100000", 65535}, {"65535", 65535}, {"0", 1}, {"-4", 1}, {"6050", 6050}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszMax);
        Remake(c.pszMax, "4");
        EXPECT_EQ(m_pManager->GetMaxInstances(), c.uExpected);
        // A value is set and read at each size, so even a table of one slot must be able to store
        // a name and find it again.
        ASSERT_EQ(m_pManager->SetData(XString("x"), int32_t(1), 0, 0), S_OK);
        int32_t n = 0;
        EXPECT_EQ(m_pManager->GetData(XString("x"), n), S_OK);
    }
}

TEST_F(DrmValues, StringTableStringsAreBoundsCheckedWithoutWrapping)
{
    const XString name("texts");
    ASSERT_EQ(m_pManager->SetData(name, g_apTables[0], 0, 0), S_OK);
    IXDataResourceDescriptor* pResource = nullptr;
    ASSERT_EQ(m_pManager->GetResource(name, &pResource), S_OK);
    auto* pTables = DrmResourceCast<XStringTableResource>(pResource);
    const char16_t* pUnits = nullptr;
    uint32_t uLength = 0;
    ASSERT_EQ(pTables->GetString(1, &pUnits, &uLength), S_OK);
    EXPECT_EQ(std::u16string(pUnits, uLength), u"two");
    EXPECT_EQ(pTables->GetString(2, &pUnits, &uLength), E_FAIL);
    // An offset near 2^32 must not wrap round into the data.
    XStringTable* pBad = MakeTable({u"ab"});
    // The first string's offset is overwritten in place. With a length of 2, a 32-bit sum would be
    // 0xFFFFFFFF + 2 = 1, which looks like a position inside the data.
    QorMFGetWritableData<uint32_t>(pBad, &XStringTable::m_StringOffset, nullptr, 1)[0] = 0xFFFFFFFFu;
    // SetValue accepts the table as it is; the offset is checked only when GetString reads a
    // string.
    EXPECT_EQ(pTables->SetValue(pBad), S_OK);
    {
        AssertCatcher asserts;
        EXPECT_EQ(pTables->GetString(0, &pUnits, &uLength), E_FAIL);
        EXPECT_EQ(asserts.Count(), 1u);
    }
    // Equal content is no change; null clears.
    EXPECT_EQ(pTables->SetValue(pBad), S_FALSE);
    EXPECT_EQ(pTables->SetValue(nullptr), S_OK);
    EXPECT_EQ(pTables->GetValue(), nullptr);
    pBad->Release();
    pResource->Release();
}

TEST_F(DrmValues, TheErrorLogStopsAtItsLimitWithOneMarker)
{
    // ReportError answers the highest level so far, not the one passed in. An empty text raises
    // the level to 3 without adding to the log, and "first" at level 1 still answers 3.
    EXPECT_EQ(m_pManager->ReportError(3, ""), 3);
    EXPECT_STREQ(m_pManager->GetErrorLog(), "");
    EXPECT_EQ(m_pManager->ReportError(1, "first"), 3);
    m_pManager->ReportError(2, "second");
    EXPECT_EQ(std::string(m_pManager->GetErrorLog()), "first\n------------------------------------\nsecond");
    const std::string big(20000, 'x');
    // The long text is written whole although it takes the log over its limit. The limit bites on
    // the next report, which becomes the marker, and the one after that adds nothing.
    m_pManager->ReportError(5, big.c_str());
    m_pManager->ReportError(1, "dropped");
    m_pManager->ReportError(1, "dropped too");
    const std::string log = m_pManager->GetErrorLog();
    EXPECT_EQ(m_pManager->GetErrorLevel(), 5);
    // 38 is the length of the separator line with its two line breaks, put before the long text.
    // The marker is counted once although two reports were dropped.
    EXPECT_EQ(log.size(), std::string("first\n------------------------------------\nsecond").size() + 38 + big.size() +
                              std::string("\n\nTRUNCATED...\n").size());
    EXPECT_EQ(log.find("dropped"), std::string::npos);
    m_pManager->ClearErrors();
    EXPECT_EQ(m_pManager->GetErrorLevel(), 0);
    EXPECT_STREQ(m_pManager->GetErrorLog(), "");
}

TEST_F(DrmValues, ArraysSetEveryRecordAndAnswerTheLastFailure)
{
    DrmIntRecord aInts[3];
    aInts[0].strName = "a";
    aInts[0].nValue = 1;
    aInts[1].strName = "a";
    aInts[1].nValue = 2; // exists, no update flag: refused
    aInts[2].strName = "b";
    aInts[2].nValue = 3;
    AssertCatcher asserts;
    // The second record fails because "a" exists by then, but the loop goes on to "b". E_FAIL
    // therefore does not mean that nothing was stored.
    EXPECT_EQ(m_pManager->SetDataArray(aInts, 3), E_FAIL);
    int32_t n = 0;
    EXPECT_EQ(m_pManager->GetData(XString("b"), n), S_OK);
    EXPECT_EQ(n, 3);
    DrmContainerRecord aCtrs[2];
    aCtrs[0].strName = "table";
    // With a class id and no value, the manager makes an instance of that class. The record
    // without one stores null under its name, and reading that succeeds with a null pointer.
    aCtrs[0].pClassId = XStringTable::GetClassId();
    aCtrs[1].strName = "none";
    EXPECT_EQ(m_pManager->SetDataArray(aCtrs, 2), S_OK);
    XContainer* pValue = nullptr;
    EXPECT_EQ(m_pManager->GetData(XString("table"), &pValue), S_OK);
    EXPECT_TRUE(QorIsKindOf<XStringTable>(pValue));
    EXPECT_EQ(m_pManager->GetData(XString("none"), &pValue), S_OK);
    EXPECT_EQ(pValue, nullptr);
    EXPECT_EQ(m_pManager->Verify(), S_OK);
}
} // namespace
