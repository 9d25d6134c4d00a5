// Container classes and field descriptors: flat field lists, lookups,
// copying, setting from floats and text, versioned reading of internal
// flags, and container ids with fixed-id tables.
#include <gtest/gtest.h>

#include <cstring>

#include "support/TestContainers.h"
#include "support/AssertCatcher.h"
#include "support/OwnProcess.h"
#include "xbase/XStringStream.h"
#include "xbase/XTextStream.h"
#include "xctr/XMathFieldDescriptor.h"

namespace
{
// Each test starts with a fresh node whose one reference belongs to the fixture and goes in
// TearDown. m_Registration is a member, so it is built before SetUp makes the node and destroyed
// only after TearDown has released it; making it a local of SetUp would end it too early.
class XContainerTest : public ::testing::Test
{
protected:
    void SetUp() override { m_pNode = NewTestNode(); }
    void TearDown() override { ReleaseGraph(m_pNode); }
    // The cast is unchecked and fits single-value fields only. Array fields such as Weights, Bytes
    // and Tags are cast to XMFDescriptor instead.
    XSFDescriptor* SF(uint32_t nField) { return static_cast<XSFDescriptor*>(m_pNode->Field(nField)); }

    TestClassRegistration m_Registration;
    TestNode* m_pNode = nullptr;
};
} // namespace

TEST_F(XContainerTest, FlatFieldListsPutInheritedFieldsFirst)
{
    TestLeaf* pLeaf = NewTestLeaf();
    const std::vector<XFieldDescriptor*>& fields = pLeaf->GetContainerClass()->GetFieldList();
    ASSERT_EQ(fields.size(), static_cast<size_t>(TestLeaf::kPriority + 1));
    // A field's index must equal its position in the flat list, because the enum constants are
    // used below to subscript that list directly.
    for (uint32_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(fields[i]->GetIndex(), i) << fields[i]->GetName();
    EXPECT_STREQ(fields[0]->GetName(), "Name");
    EXPECT_STREQ(fields[TestLeaf::kWeight]->GetName(), "Weight");
    EXPECT_EQ(pLeaf->GetContainerClass()->GetFieldCount(), 3u); // own fields only

    XContainerClass* pLeafClass = &TestLeaf::c_class;
    EXPECT_EQ(XContainerClass::FindFieldByName(pLeafClass, "Weight"), fields[TestLeaf::kWeight]);
    EXPECT_EQ(XContainerClass::FindFieldByName(pLeafClass, "Tags"), fields[TestNode::kTags]);
    EXPECT_EQ(XContainerClass::FindFieldByName(pLeafClass, "tags"), nullptr); // case counts
    EXPECT_EQ(XContainerClass::FindDeclaringClass(pLeafClass, TestLeaf::kOther), pLeafClass);
    EXPECT_EQ(XContainerClass::FindDeclaringClass(pLeafClass, TestNode::kName), &TestNode::c_class);
    // Index 200 lies past the end of the list; the lookup answers null instead of failing.
    EXPECT_EQ(XContainerClass::FindDeclaringClass(pLeafClass, 200), nullptr);

    // The read steps: the stored order (the leaf's own fields, then the
    // node's), transient Cache left out, each with its declaring class and
    // the schema versions its record gives.
    const std::vector<XContainerClass::ReadStep>& steps = pLeafClass->GetReadSteps();
    // Only Cache is missing, so obsolete OldField keeps its step: older archives still hold its
    // bytes, and a reader that did not consume them would take the following fields from the wrong
    // place.
    ASSERT_EQ(steps.size(), fields.size() - 1);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(steps[i].pFD, fields[TestLeaf::kWeight + i]);
        EXPECT_EQ(steps[i].pVersionClass, pLeafClass);
    }
    for (uint32_t i = 3; i < steps.size(); ++i)
    {
        EXPECT_EQ(steps[i].pVersionClass, &TestNode::c_class) << steps[i].pFD->GetName();
        EXPECT_NE(steps[i].pFD, fields[TestNode::kCache]);
    }
    // The two orders differ: Name is at position 0 of the flat list but comes fourth in the read
    // steps, after the leaf's three own fields. A step's position therefore cannot serve as a
    // field index.
    EXPECT_EQ(steps[3].pFD, fields[TestNode::kName]);
    EXPECT_EQ(fields[TestNode::kNewField]->GetSchemaFromVersion(), 3);
    // -1 means that the field's record sets no such version; NewField begins at version 3 and has
    // no end.
    EXPECT_EQ(fields[TestNode::kNewField]->GetObsoleteFromVersion(), -1);
    EXPECT_EQ(fields[TestNode::kOldField]->GetObsoleteFromVersion(), 2);
    EXPECT_EQ(fields[TestNode::kName]->GetSchemaFromVersion(), -1);
    pLeaf->Release();
}

TEST_F(XContainerTest, SetFromFloatsConvertsByKind)
{
    // The rules differ by kind. Enabled is true from 0.5 upwards, Flags rounds (254.6 gives 255),
    // while Mode, Big and NewField drop the fraction, towards zero for negatives: -1.7 gives -1,
    // where rounding would give -2.
    const struct
    {
        uint32_t nField;
        float f;
        uint64_t uExpected; // the member's bytes, widened
    } cases[] = {
        {TestNode::kEnabled, 0.49f, 0}, {TestNode::kEnabled, 0.5f, 1}, {TestNode::kMode, 2.9f, 2},
        {TestNode::kFlags, 254.6f, 255}, {TestNode::kBig, -1.7f, static_cast<uint64_t>(-1)},
        {TestNode::kNewField, -1.7f, static_cast<uint32_t>(-1)},
    };
    for (const auto& c : cases)
    {
        float f = c.f;
        SF(c.nField)->SetFromFloats(m_pNode, 1, &f);
        // Zeroed first because the copy fills only as many bytes as the type has. That is why
        // NewField's -1 is expected as 0xFFFFFFFF with the upper half clear, while the 64-bit Big
        // fills all eight bytes.
        uint64_t u = 0;
        std::memcpy(&u, SF(c.nField)->GetAddress(m_pNode), SF(c.nField)->GetType()->GetSize());
        EXPECT_EQ(u, c.uExpected) << SF(c.nField)->GetName() << " " << c.f;
    }
    // Rounding then the low bits: 255.5 is 256, which is 0 in 8 bits.
    TestNode::c_class.GetFieldList(); // (class initialised above)
    // Working on a copy of the record lets pfnSet be cleared without taking the setter away from
    // the class's own Flags field, which other tests depend on.
    XFieldRecord byteRecord = *SF(TestNode::kFlags)->GetRecord();
    byteRecord.pfnSet = nullptr;
    XSFUint8Descriptor byteField(&byteRecord);
    for (const auto& [f, uExpected] : {std::pair<float, uint8_t>{254.6f, 255}, {255.5f, 0}})
    {
        float value = f;
        byteField.SetFromFloats(m_pNode, 1, &value);
        EXPECT_EQ(*static_cast<uint8_t*>(byteField.GetAddress(m_pNode)), uExpected) << f;
    }
    AssertCatcher catcher;
    float f = 3.0f;
    // Mask 2 selects a second component, which a scalar does not have. The assertion reports it,
    // but the value is stored all the same.
    SF(TestNode::kNewField)->SetFromFloats(m_pNode, 2, &f);
    EXPECT_TRUE(catcher.Saw("nMask == 1"));
    EXPECT_EQ(m_pNode->m_nNewField, 3); // still set
}

TEST_F(XContainerTest, MathFieldsSetComponentsByMask)
{
    m_pNode->m_vPosition = {1, 2, 3};
    float v[3] = {9, 5, 9};
    // Mask 0x2 is bit 1, so only y is taken from the array. The 9s around it are never stored;
    // they are there to show that they get overwritten with the node's x and z.
    SF(TestNode::kPosition)->SetFromFloats(m_pNode, 0x2, v);
    EXPECT_EQ(m_pNode->m_vPosition.x, 1.0f);
    EXPECT_EQ(m_pNode->m_vPosition.y, 5.0f);
    EXPECT_EQ(m_pNode->m_vPosition.z, 3.0f);
    EXPECT_EQ(v[0], 1.0f); // the caller's array takes the kept components
    EXPECT_EQ(v[2], 3.0f);

    float c[4] = {0.5f, 1.9f, 200.7f, 255.0f};
    // Colour bytes drop the fraction, unlike Flags: 1.9 becomes 1 and 200.7 becomes 200.
    SF(TestNode::kColour)->SetFromFloats(m_pNode, 0xF, c);
    EXPECT_EQ(m_pNode->m_Colour.r, 0);
    EXPECT_EQ(m_pNode->m_Colour.g, 1);
    EXPECT_EQ(m_pNode->m_Colour.b, 200);
    EXPECT_EQ(m_pNode->m_Colour.a, 255);

    float m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i * 2);
    SF(TestNode::kTransform)->SetFromFloats(m_pNode, 0xFFFF, m);
    EXPECT_EQ(m_pNode->m_Transform.m44, 30.0f);

    AssertCatcher catcher;
    SF(TestNode::kPosition)->SetFromFloats(m_pNode, 0x8, v); // beyond three components
    EXPECT_TRUE(catcher.Saw("nMask & kMaxMask"));

    // Text is not a way to set math values.
    EXPECT_EQ(SF(TestNode::kPosition)->SetFromText("7", m_pNode), S_OK);
    EXPECT_EQ(m_pNode->m_vPosition.y, 5.0f);
}

TEST_F(XContainerTest, SetFromTextParsesThroughTheFieldType)
{
    // The rows share one node and their order matters: a refused text must leave the member alone,
    // so its expected value is the one set by the row before. "5" leaves Mode at the 1 from "1",
    // and "yes" leaves Enabled at the 1 from "TRUE". Enum names work with or without the kMode
    // prefix, and numbers allow leading blanks and trailing text.
    const struct
    {
        uint32_t nField;
        const char* pszText;
        HRESULT hr;
        uint32_t uExpected;
    } cases[] = {
        {TestNode::kMode, "Dynamic", S_OK, 1},     {TestNode::kMode, "kModeIgnore", S_OK, 2},
        {TestNode::kMode, "1", S_OK, 1},           {TestNode::kMode, "5", E_FAIL, 1},
        {TestNode::kEnabled, "TRUE", S_OK, 1},     {TestNode::kEnabled, "yes", E_FAIL, 1},
        {TestNode::kFlags, " 42abc", S_OK, 42},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(SF(c.nField)->SetFromText(c.pszText, m_pNode), c.hr) << c.pszText;
        uint32_t u = 0;
        std::memcpy(&u, SF(c.nField)->GetAddress(m_pNode), SF(c.nField)->GetType()->GetSize());
        EXPECT_EQ(u, c.uExpected) << c.pszText;
    }
    EXPECT_EQ(SF(TestNode::kName)->SetFromText("named", m_pNode), S_OK);
    EXPECT_STREQ(m_pNode->m_strName, "named");
    // Flags went through its setter, which marks the node.
    EXPECT_EQ(m_pNode->GetInternalFlags() & 0x01, 0x01);
}

TEST_F(XContainerTest, CopyFromCopiesTransientFieldsButNotObsoleteOnes)
{
    TestNode* pSource = NewTestNode();
    pSource->m_strName = "source";
    pSource->m_uCache = 5;
    pSource->m_nOldField = 9;
    pSource->m_nNewField = 4;
    pSource->SetArray<float>(TestNode::kWeights, {1, 2});
    // Bit 0 is left clear on purpose, so that the final value shows the order of the copy: if the
    // internal flags were copied before the fields, the Flags setter would mark bit 0 afterwards
    // and leave 0x05.
    pSource->SetInternalFlags(0x04);
    ASSERT_EQ(m_pNode->CopyFrom(pSource), S_OK);
    EXPECT_STREQ(m_pNode->m_strName, "source");
    EXPECT_EQ(m_pNode->m_uCache, 5u);
    EXPECT_EQ(m_pNode->m_nOldField, 0);
    EXPECT_EQ(m_pNode->m_nNewField, 4);
    EXPECT_EQ(*static_cast<XMFDescriptor*>(m_pNode->Field(TestNode::kWeights))->GetMember(m_pNode),
              *static_cast<XMFDescriptor*>(m_pNode->Field(TestNode::kWeights))->GetMember(pSource));
    // The flags setter ran during the copy and marked bit 0; the copy of the
    // internal flags then replaces them.
    EXPECT_EQ(m_pNode->GetInternalFlags(), 0x04);
    // FieldsEqual compares obsolete fields although CopyFrom skips them, so a copy can differ from
    // its source: here 0 against 9.
    EXPECT_FALSE(m_pNode->FieldsEqual(pSource)); // the obsolete field differs
    pSource->m_nOldField = 0;
    EXPECT_TRUE(m_pNode->FieldsEqual(pSource));
    ReleaseGraph(pSource);
}

TEST_F(XContainerTest, ReadInternalFlagsKeepOnlyTheSavedBits)
{
    std::vector<uint8_t> bytes = SaveGraph(m_pNode);
    // One node: the flags byte follows "CTNR" at the start of the object data.
    size_t nAt = bytes.size();
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], "CTNR", 4) == 0)
            nAt = i + 4;
    ASSERT_LT(nAt, bytes.size());
    bytes[nAt] = 0xFF;
    IXSerializable* pLoaded = nullptr;
    ASSERT_EQ(LoadGraph(bytes, &pLoaded), S_OK);
    XContainer* pCtr = static_cast<XContainer*>(pLoaded);
    // Of 0xFF only bits 0, 2 and 3 survive the load, which makes 0x0D. The raw member keeps its
    // flags in the top byte and shows bit 1 as well, hence 0x0F there.
    EXPECT_EQ(pCtr->GetInternalFlags(), 0x0D);
    EXPECT_EQ(pCtr->m_uFlags >> 24, 0x0Fu); // the policy tag (bit 1) kept
    ReleaseGraph(pLoaded);
}

TEST_F(XContainerTest, FixedIdTablesMoveClassesAndTheirLiveInstances)
{
    // A fixed-id table is never withdrawn from a process, so it is registered
    // in a process of its own.
    ExpectInOwnProcess([] {
        // The lambda captures nothing, so it makes its own leaf and cannot use m_pNode.
        TestLeaf* pLeaf = NewTestLeaf();
        uint32_t nLeafId = TestLeaf::c_class.GetContainerId();
        XContainerClass* pAtZero = XContainerClass::FromId(0);
        // Id 0 must belong to another class at first; otherwise the table would have nothing to
        // move and the checks below would prove nothing.
        ASSERT_NE(pAtZero, &TestLeaf::c_class);
        EXPECT_EQ(pLeaf->m_uClassId, nLeafId);
        uint32_t nFound = 99;
        EXPECT_EQ(XContainerClass::FindContainerId(&CLSID_TestLeaf, &nFound), S_OK);
        EXPECT_EQ(nFound, nLeafId);
        const GUID unknown = {1, 2, 3, {4}};
        EXPECT_EQ(XContainerClass::FindContainerId(&unknown, &nFound), E_FAIL);

        int nChanges = 0;
        struct Observer : sigslot::has_slots<>
        {
            int* pCount;
            void OnIdsChanged() { ++*pCount; }
        } observer;
        // The counter is declared before the observer and so outlives it. Connecting only now
        // leaves out id changes from earlier registrations.
        observer.pCount = &nChanges;
        XContainerClass::IdsChanged().Connect(&observer, &Observer::OnIdsChanged);

        // The table ends at the entry with a null GUID. It is static so that it stays valid after
        // the lambda returns, since a registered table is never withdrawn.
        static const XContainerIdBinding s_Bindings[] = {{&CLSID_TestLeaf, 0}, {nullptr, 0}};
        ASSERT_EQ(XContainerClass::RegisterIdTable(s_Bindings), S_OK);
        EXPECT_EQ(TestLeaf::c_class.GetContainerId(), 0u);
        EXPECT_EQ(XContainerClass::FromId(0), &TestLeaf::c_class);
        EXPECT_EQ(pLeaf->m_uClassId, 0u); // live instances follow
        // The class that held id 0 is given another one and must be found under it. At least two
        // classes change ids, yet the signal fires once for the whole table.
        EXPECT_NE(pAtZero->GetContainerId(), 0u);
        EXPECT_EQ(XContainerClass::FromId(pAtZero->GetContainerId()), pAtZero);
        EXPECT_EQ(nChanges, 1);
        pLeaf->Release();
    });
}

namespace
{
// Prints a field of pCtr (or with no container) into a string.
std::string PrintField(XFieldDescriptor* pFD, XContainer* pCtr)
{
    XString strText;
    XStringStream* pTarget = new XStringStream(&strText);
    pTarget->AddRef();
    {
        // The inner scope destroys the text stream before its target is released and before the
        // string is read. strText is declared first because the target writes into it.
        XTextStream text(pTarget);
        pFD->Print(&text, pCtr);
    }
    pTarget->Release();
    return std::string(strText);
}
} // namespace

TEST_F(XContainerTest, FieldsPrintAsText)
{
    const struct
    {
        // Mode 3 has no name. Assigning the member directly gets it past the parser, which refuses
        // unknown numbers, so the printer's fallback can be seen.
        uint32_t nMode;
        const char* pszText;
    } modes[] = {{1, "Dynamic"}, {2, "Ignore"}, {3, "Invalid (3)"}};
    for (const auto& m : modes)
    {
        m_pNode->m_eMode = m.nMode;
        EXPECT_EQ(PrintField(m_pNode->Field(TestNode::kMode), m_pNode), m.pszText);
    }
    EXPECT_EQ(PrintField(m_pNode->Field(TestNode::kFlags), nullptr), "N/A (temporarily disabled)");
    // The value does not fit in 32 bits, so printing through a narrower type would show.
    m_pNode->m_nBig = -5000000000LL;
    EXPECT_EQ(PrintField(m_pNode->Field(TestNode::kBig), m_pNode), "-5000000000");
    m_pNode->m_vPosition = {1, 2, 3};
    EXPECT_EQ(PrintField(m_pNode->Field(TestNode::kPosition), m_pNode), "(x = 1.000000, y = 2.000000, z = 3.000000)");

    m_pNode->SetArray<uint8_t>(TestNode::kBytes, {1, 2, 3});
    EXPECT_EQ(PrintField(m_pNode->Field(TestNode::kBytes), m_pNode), "Uint8[3] { 1, 2, 3 }");
    // Without a container an array prints as empty, with a count of 0.
    EXPECT_EQ(PrintField(m_pNode->Field(TestNode::kBytes), nullptr), "Uint8[0] { }");
    m_pNode->SetArray<XString>(TestNode::kTags, {XString("a"), XString("b"), XString("c")});
    XString strText;
    XStringStream* pTarget = new XStringStream(&strText);
    pTarget->AddRef();
    {
        XTextStream text(pTarget);
        // The limit of 2 cuts the three tags after "b" and the dots mark the rest. The line break
        // and the prefix come before the second element, not before the first.
        static_cast<XMFDescriptor*>(m_pNode->Field(TestNode::kTags))->PrintLimited(m_pNode, &text, 2, "> ");
    }
    pTarget->Release();
    EXPECT_STREQ(strText, "a, \r\n> b ... ");
}
