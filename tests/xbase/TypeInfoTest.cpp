/*
 * Checks type descriptions by wrapping constant records in a small TypeInfo subclass and asking
 * the base class about them. The records and attribute tables are the expected data: names, sizes,
 * kinds and versions come back from them unchanged. Constructing a description takes the next
 * number from a counter shared by the process, so the id test depends on construction order and
 * restores the counter afterwards. Calls that the base class does not support are checked by their
 * return values and by the reports an AssertCatcher collects.
 */
#include "xbase/TypeInfo.h"

#include <gtest/gtest.h>

#include "support/AssertCatcher.h"

namespace
{
// A minimal description over a given record.
class XTestTypeInfo : public XBase::TypeInfo
{
public:
    // Keeps the pointer without copying the record, so the record must outlive the object; the
    // ones used here are constants of this namespace.
    explicit XTestTypeInfo(const TypeRecord* pRecord) : m_pRecord(pRecord) {}
    QorClass* GetClass() override { return nullptr; }
    const TypeRecord* GetRecord() override { return m_pRecord; }

private:
    const TypeRecord* m_pRecord;
};

const TypeRecord c_Int32Record = {
    "Int32", XBase::MakeDescriptor(XBase::kKindPrimitive, XBase::kTypeInt32), 4, nullptr, nullptr, 4, 0, nullptr,
    nullptr};
const TypeRecord c_VectorRecord = {
    "Vector3f", XBase::MakeDescriptor(XBase::kKindValueType, XBase::kTypeValueType), 12, nullptr, nullptr, 0x304, 0,
    nullptr, nullptr};

// The value comes first and the name second, and a pair of nulls ends the list.
const TypeAttributeParam c_SchemaParams[] = {{"2", "FromVersion"}, {nullptr, nullptr}};
// The first entry has no name, so a search by name has to get past a null before it reaches
// "Until".
const TypeAttributeParam c_OtherParams[] = {{"x", nullptr}, {"1", "Until"}, {nullptr, nullptr}};
// "Bare" has no parameter list at all. The closing null entry is not counted, which makes the
// attribute count 3.
const TypeAttribute c_Attributes[] = {
    {"Schema", c_SchemaParams}, {"Obsolete", c_OtherParams}, {"Bare", nullptr}, {nullptr, nullptr}};
const TypeRecord c_ClassRecord = {"XThing", 0, 40, nullptr, nullptr, 0, 3, c_Attributes, nullptr};
} // namespace

TEST(TypeInfoTest, IdsAreUniqueAndNeverZero)
{
    XTestTypeInfo a(&c_Int32Record);
    XTestTypeInfo b(&c_Int32Record);
    EXPECT_NE(a.GetTypeId(), 0);
    // Holds only while no other description is constructed between a and b.
    EXPECT_EQ(b.GetTypeId(), a.GetTypeId() + 1);

    const uint16_t uSaved = XBase::TypeInfo::PeekLastTypeId();
    // The next id is one more than 0xFFFF, which wraps to 0 in 16 bits and triggers the report.
    XBase::TypeInfo::SetLastTypeIdForTest(0xFFFF);
    {
        AssertCatcher catcher;
        XTestTypeInfo wrapped(&c_Int32Record);
        EXPECT_TRUE(catcher.Saw("l_uNextId != 0"));
        EXPECT_EQ(wrapped.GetTypeId(), 0);
    }
    XBase::TypeInfo::SetLastTypeIdForTest(uSaved);
}

TEST(TypeInfoTest, RecordKinds)
{
    XTestTypeInfo prim(&c_Int32Record), value(&c_VectorRecord), cls(&c_ClassRecord);
    struct Case
    {
        XTestTypeInfo* p;
        bool bPrimitive, bValue;
        uint16_t uCode;
    };
    const Case aCases[] = {{&prim, true, false, XBase::kTypeInt32},
                           {&value, false, true, XBase::kTypeValueType},
                           {&cls, false, false, 0}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.p->GetName());
        EXPECT_EQ(c.p->IsPrimitive(), c.bPrimitive);
        EXPECT_EQ(c.p->IsValueType(), c.bValue);
        EXPECT_EQ(c.p->GetTypeCode(), c.uCode);
    }
    EXPECT_EQ(prim.GetSize(), 4);
    EXPECT_EQ(prim.GetTypeProperty(), 4);
    EXPECT_EQ(cls.GetVersion(), 3);
    EXPECT_EQ(prim.GetClass(), nullptr);
}

TEST(TypeInfoTest, AttributesAndFromVersion)
{
    XTestTypeInfo cls(&c_ClassRecord), prim(&c_Int32Record);
    EXPECT_EQ(cls.GetAttributeCount(), 3u);
    EXPECT_EQ(prim.GetAttributeCount(), 0u);
    EXPECT_EQ(prim.FindAttribute("Schema"), nullptr);
    EXPECT_EQ(cls.FindAttribute("schema"), nullptr); // exact case

    const TypeAttributeParam* pFrom = XBase::FindFromVersion(cls.FindAttribute("Schema"));
    ASSERT_NE(pFrom, nullptr);
    EXPECT_STREQ(pFrom->pszValue, "2");
    EXPECT_EQ(XBase::FindFromVersion(cls.FindAttribute("Obsolete")), nullptr);
    EXPECT_EQ(XBase::FindFromVersion(cls.FindAttribute("Bare")), nullptr);
    // A null attribute is accepted, so the result of FindAttribute can be passed on without a
    // check.
    EXPECT_EQ(XBase::FindFromVersion(nullptr), nullptr);
}

TEST(TypeInfoTest, DescriptionsAreStaticAndDefaultsAreReported)
{
    XTestTypeInfo prim(&c_Int32Record);
    // Both calls return 1 because these objects are not counted; this one lives on the stack.
    EXPECT_EQ(prim.AddRef(), 1u);
    EXPECT_EQ(prim.Release(), 1u);
    void* pOut = nullptr;
    EXPECT_EQ(prim.QueryInterface(IID_IXUnknown, &pOut), E_NOTIMPL);
    EXPECT_EQ(pOut, nullptr);

    // Created after QueryInterface, so the final count of 6 covers one report from each of the six
    // calls below.
    AssertCatcher catcher;
    // Starts at 9 so that the zero written by GetFields is visible.
    uint32_t n = 9;
    EXPECT_EQ(prim.GetFields(&n), nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(prim.GetFieldCount(), 0u);
    EXPECT_EQ(prim.WriteValues(nullptr, nullptr, "x", 1, nullptr), E_NOTIMPL);
    EXPECT_EQ(prim.ReadValues(nullptr, nullptr, "x", 1, nullptr), E_NOTIMPL);
    EXPECT_EQ(prim.Format(nullptr, nullptr, 0, nullptr), E_NOTIMPL);
    EXPECT_EQ(prim.Parse(nullptr, "1", nullptr), E_NOTIMPL);
    EXPECT_EQ(catcher.Count(), 6u);
}
