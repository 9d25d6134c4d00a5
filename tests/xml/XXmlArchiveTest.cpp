/*
 * Tests the XML archive from its base64 blobs up to whole object graphs. Most tests let a probe or
 * a container write itself through SaveXml, or feed text to LoadXml, and compare values,
 * references and result codes. Probes run lambdas as their Write and Read, so a test can script
 * single field calls. The fixture registers the test classes and checks after each test that no
 * instance is left, which makes correct reference counting part of what is tested. Other tests
 * cover malformed documents, streams that fail or misreport their size, object ids from tags, and
 * class registration.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "support/AssertCatcher.h"
#include "support/LogCapture.h"
#include "support/OwnProcess.h"
#include "support/TempDir.h"
#include "xbase/QorClassManager.h"
#include "xbase/Rezur.h"
#include "xbase/Win32Storage.h"
#include "xbase/XBufferedStream.h"
#include "xbase/XMemStorage.h"
#include "xbase/XStringStream.h"
#include "support/TestContainers.h"
#include "xml/XXml.h"
#include "xml/XXmlBase64.h"
#include "xml/XXmlInstanceTag.h"
#include "support/XmlTestSupport.h"

namespace
{
// The length comes from size(), so zero bytes inside the input are encoded like others.
std::string Encode(const std::string& bytes)
{
    std::vector<uint8_t> text;
    QorXmlBase64Encode(text, static_cast<uint32_t>(bytes.size()), reinterpret_cast<const uint8_t*>(bytes.data()));
    return std::string(text.begin(), text.end());
}

TEST(XmlBase64, EncodesCountThenBytes)
{
    // The byte count is encoded on its own, with its own padding, and takes eight characters. The
    // data starts a fresh base64 run after it, so "a" needs 8 + 4 = 12 characters.
    EXPECT_EQ(Encode(""), "AAAAAA==");
    EXPECT_EQ(Encode("abc"), "AwAAAA==YWJj");
    std::string one = Encode("a");
    EXPECT_EQ(one.size(), 12u);
    EXPECT_EQ(one.substr(10), "==");
    // Lengths 0 to 69 meet every remainder modulo 3, and so every padding. The byte pattern passes
    // 127, which would expose sign extension of char.
    for (uint32_t n = 0; n < 70; ++n)
    {
        std::string bytes;
        for (uint32_t i = 0; i < n; ++i)
            bytes += static_cast<char>(i * 37 + 11);
        std::string text = Encode(bytes);
        std::vector<uint8_t> back;
        ASSERT_EQ(QorXmlBase64Decode(back, text.data(), static_cast<uint32_t>(text.size())), S_OK);
        EXPECT_EQ(std::string(back.begin(), back.end()), bytes) << n;
    }
}

TEST(XmlBase64, DecodesWithinTheTextAndTheCount)
{
    // The count decides the length of the result, not the data: a count of 3 over one byte gives
    // that byte and two zeros, and a count of 1 over three bytes keeps the first.
    struct Case
    {
        const char* pszText;
        HRESULT hr;
        std::string bytes;
    } cases[] = {
        {"AAAAAA==", S_OK, ""},
        {"AwAAAA==YQ==", S_OK, std::string("a\0\0", 3)}, // count above the data: zeros
        {"AQAAAA==YWJj", S_OK, "a"},                     // count below the data: cut
        {"AwAAAA==YWJj=AAA", S_OK, "abc"},               // padding ends the run
        {"AwAAAA", E_FAIL, ""},                          // shorter than the count
        {"", E_FAIL, ""},
        {"/////w==YWJj", E_FAIL, ""}, // a count the text cannot carry
    };
    for (const Case& c : cases)
    {
        std::string text = c.pszText;
        // Decode from a copy with no terminator, so a read past the length
        // would be seen by the sanitizer.
        std::vector<char> exact(text.begin(), text.end());
        // Starts with old content, so that the failing cases show the output being emptied.
        std::vector<uint8_t> out = {9, 9};
        EXPECT_EQ(QorXmlBase64Decode(out, exact.data(), static_cast<uint32_t>(exact.size())), c.hr) << c.pszText;
        EXPECT_EQ(std::string(out.begin(), out.end()), c.bytes) << c.pszText;
    }
}

class XmlArchive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The casts give the braced list a single element type, which the range-for needs to
        // deduce it.
        for (QorClass* p : {static_cast<QorClass*>(&XContainer::c_class), static_cast<QorClass*>(&TestNode::c_class),
                            static_cast<QorClass*>(&TestLeaf::c_class), &XmlProbe::c_class})
            QorClass::Initialise(p);
        // These are globals, so a test must not see what the one before it left there.
        g_ProbeRead = nullptr;
        g_PostLoadOrder.clear();
        g_PostLoadReadResults.clear();
    }
    void TearDown() override
    {
        // The callback captures locals of the test body by reference, and those are gone by now.
        g_ProbeRead = nullptr;
        // A missing Release in a test, or an object leaked by a load that failed, shows up here.
        EXPECT_EQ(LiveTestObjects(), 0u);
        EXPECT_EQ(XmlProbe::c_class.GetInstanceCount(), 0u);
    }
    // As a member it is built before SetUp runs and destroyed after TearDown, so the classes stay
    // registered during both.
    TestClassRegistration m_Registration;
};

TEST_F(XmlArchive, NullRootWritesAnEmptyArchive)
{
    // Starts as a failure, so S_OK can only have come from the save.
    HRESULT hr = E_FAIL;
    std::string text = SaveXml(nullptr, &hr);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(text, "<?xml version='1.0' ?>\n<qorArchive>\n  <qorObjects>\n  </qorObjects>\n</qorArchive>\n");
    // A marker that is never dereferenced. An archive without objects loads with success and
    // leaves the caller's pointer as it was, so callers cannot take S_OK to mean that they hold an
    // object.
    IXSerializable* pRoot = reinterpret_cast<IXSerializable*>(0x10);
    EXPECT_EQ(LoadXml(text, &pRoot), S_OK);
    EXPECT_EQ(pRoot, reinterpret_cast<IXSerializable*>(0x10));
}

TEST_F(XmlArchive, WritesTheValueLinesOfTheFormat)
{
    // An enum value is written as its name without the prefix shared by the whole list. Here that
    // is "kExportAttribu", because the last name is spelled differently, so value 4 becomes
    // "reBool". Correcting the spelling would change the expected text. The null entry ends the
    // list.
    static const char* const s_Types[] = {"kExportAttributeNone", "kExportAttributeString", "kExportAttributeInt",
                                         "kExportAttributeFloat", "kExportAttribureBool", nullptr};
    // With a single name there is nothing to share a prefix with, and it is written whole.
    static const char* const s_One[] = {"kOnly", nullptr};
    XmlProbe* pRoot = XmlProbe::New();
    XmlProbe* pOther = XmlProbe::New();
    // 61 bytes make 84 base64 characters, plus 8 for the count: 92, enough to need a second line
    // after the first 80.
    uint8_t aBlock[61];
    for (uint8_t i = 0; i < 61; ++i)
        aBlock[i] = i;
    // Runs inside SaveXml below and captures by reference, so the strings, the block and pOther
    // have to live until then.
    pRoot->m_Write = [&](IXObjectOutputStream* s) {
        XString a("a<b&c"), b("a\"b'c");
        s->WriteString(&a, "S", false);
        s->WriteString(&b, "S", false);
        // Values written between the two calls become attributes of one G element. The same
        // strings appear in both forms because quotes are escaped in attributes but stay as they
        // are in element text.
        s->BeginAttributes("G", 0);
        s->WriteString(&a, "x", false);
        s->WriteString(&b, "y", false);
        s->EndAttributes("G");
        s->WriteInt8(-5, "I8", false);
        s->WriteUint32(4000000000u, "U32", false);
        // The smallest value has no positive counterpart, so a writer that negates before printing
        // would overflow.
        s->WriteInt64(std::numeric_limits<int64_t>::min(), "I64", false);
        s->WriteFloat32(0.1f, "F", false);
        s->WriteBool(true, "B", false);
        // With true as its last argument the call returns S_FALSE and leaves no line in the text.
        EXPECT_EQ(s->WriteInt32(7, "Skipped", true), S_FALSE);
        GUID g = {0x01234567, 0x89AB, 0xCDEF, {1, 2, 3, 4, 5, 6, 7, 8}};
        s->WriteGuid(&g, "Id", false);
        s->WriteEnum(4, s_Types, "E", false);
        s->WriteEnum(0, s_One, "E1", false);
        s->WriteBytes(aBlock, 61, "Blob");
        // Both references carry the same id and the object itself is written once, after the root.
        // Ids follow the order in which objects are met: the root is id-0 and pOther id-1. A null
        // pointer still gets a line, with href 'Null'.
        s->SaveObject(pOther, "Ref");
        s->SaveObject(pOther, "Ref");
        s->SaveObject(nullptr, "Ref");
        return S_OK;
    };
    HRESULT hr = E_FAIL;
    std::string text = SaveXml(pRoot, &hr);
    EXPECT_EQ(hr, S_OK);
    std::string block = Encode(std::string(reinterpret_cast<char*>(aBlock), 61));
    ASSERT_EQ(block.size(), 92u);
    // Objects stand side by side under qorObjects and refer to one another by id; none is nested
    // in another. pOther was given no Write callback, so its element is empty.
    std::string expected = "<?xml version='1.0' ?>\n<qorArchive>\n  <qorObjects>\n"
                           "    <XmlProbe id='id-0'>\n"
                           "      <S>a&lt;b&amp;c</S>\n"
                           "      <S>a\"b'c</S>\n"
                           "      <G x='a&lt;b&amp;c' y='a&quot;b&apos;c' />\n"
                           "      <I8>-5</I8>\n"
                           "      <U32>4000000000</U32>\n"
                           "      <I64>-9223372036854775808</I64>\n"
                           "      <F>0.1</F>\n"
                           "      <B>true</B>\n"
                           "      <Id>{01234567-89AB-CDEF-0102-030405060708}</Id>\n"
                           "      <E>reBool</E>\n"
                           "      <E1>kOnly</E1>\n"
                           "      <Blob><![CDATA[\n" + block.substr(0, 80) + "\n" + block.substr(80) + "]]>\n"
                           "      </Blob>\n"
                           "      <Ref href='id-1'/>\n"
                           "      <Ref href='id-1'/>\n"
                           "      <Ref href='Null'/>\n"
                           "    </XmlProbe>\n"
                           "    <XmlProbe id='id-1'>\n"
                           "    </XmlProbe>\n"
                           "  </qorObjects>\n</qorArchive>\n";
    EXPECT_EQ(text, expected);
    pRoot->Release();
    pOther->Release();
}

// What the reader gives back for hand-written field lines.
TEST_F(XmlArchive, ReadsValuesByName)
{
    static const char* const s_Types[] = {"kExportAttributeNone", "kExportAttributeString", "kExportAttributeInt",
                                         "kExportAttributeFloat", "kExportAttribureBool", nullptr};
    // Size is an attribute of the object's own element, yet it is read by name like a field. The
    // text of S is unescaped twice: the parser turns &amp;amp; into &amp;, and the string read
    // turns that into &.
    std::string text = "<?xml version='1.0' ?>\n<qorArchive><qorObjects>\n"
                       "<XmlProbe id='a' Size='3'>\n"
                       "<S>a&amp;amp;b</S><S2>x &amp; y</S2><Empty></Empty>\n"
                       "<U32>4294967295</U32><U64>18446744073709551615</U64><I16>-2</I16><Junk>abc</Junk>\n"
                       "<E>reBool</E><E2>kExportAttributeInt</E2><E3>nothing</E3>\n"
                       "<B>true</B><B2>True</B2>\n"
                       "<G1>{0a0b0c0d-0e0f-1011-1213-141516171819}</G1><G2>0a0b0c0d-0e0f-1011-1213-141516171819</G2>\n"
                       "<V>1</V><V>2</V><V>3</V>\n"
                       "<F>1234.5678</F><D>-1e-300</D>\n"
                       "<Vec x='1' y='2'/>\n"
                       "</XmlProbe></qorObjects></qorArchive>\n";
    // The checks sit inside the callback, so a load that never called it would pass without this
    // flag.
    bool bRan = false;
    g_ProbeRead = [&](XmlProbe*, IXObjectInputStream* s) {
        bRan = true;
        uint32_t n = 0;
        s->ReadUint32(&n, "Size");
        EXPECT_EQ(n, 3u);
        XString str("keep");
        s->ReadString(&str, "S");
        EXPECT_STREQ(str, "a&b");
        s->ReadString(&str, "S2");
        EXPECT_STREQ(str, "x & y");
        // Reset to a known text, to tell an empty element, which must overwrite it, from a field
        // that was not read.
        str = "keep";
        s->ReadString(&str, "Empty");
        EXPECT_STREQ(str, "");
        uint32_t u32 = 0;
        uint64_t u64 = 0;
        int16_t i16 = 0;
        // Text that is no number reads as 0 and replaces the 9, unlike an unknown enum name, which
        // leaves the variable alone.
        int32_t junk = 9;
        s->ReadUint32(&u32, "U32");
        s->ReadUint64(&u64, "U64");
        s->ReadInt16(&i16, "I16");
        s->ReadInt32(&junk, "Junk");
        EXPECT_EQ(u32, 4294967295u);
        EXPECT_EQ(u64, std::numeric_limits<uint64_t>::max());
        EXPECT_EQ(i16, -2);
        EXPECT_EQ(junk, 0);
        // Both the shortened and the full name are accepted. e3 keeps its 9 because "nothing"
        // matches no name.
        uint32_t e = 9, e2 = 9, e3 = 9;
        s->ReadEnum(&e, s_Types, "E");
        s->ReadEnum(&e2, s_Types, "E2");
        s->ReadEnum(&e3, s_Types, "E3");
        EXPECT_EQ(e, 4u);
        EXPECT_EQ(e2, 2u);
        EXPECT_EQ(e3, 9u);
        bool b = false, b2 = false;
        s->ReadBool(&b, "B");
        // The comparison is case-sensitive: "True" does not read as true.
        s->ReadBool(&b2, "B2");
        EXPECT_TRUE(b);
        EXPECT_FALSE(b2);
        GUID g1 = {}, g2 = {};
        EXPECT_EQ(s->ReadGuid(&g1, "G1"), S_OK);
        // The braces are required; the same digits without them fail.
        EXPECT_EQ(s->ReadGuid(&g2, "G2"), E_FAIL);
        EXPECT_EQ(g1.Data1, 0x0a0b0c0du);
        EXPECT_EQ(g1.Data4[7], 0x19);
        uint32_t nCount = 0;
        // Counts the elements named V without using them up, since the array read that follows
        // still gets all three.
        s->ReadArrayCount(&nCount, "V");
        EXPECT_EQ(nCount, 3u);
        int32_t v[3] = {};
        s->ReadInt32Array(v, 3, "V");
        // Packs the three values into one number, so a wrong order fails as well as a wrong value.
        EXPECT_EQ(v[0] * 100 + v[1] * 10 + v[2], 123);
        float f = 0;
        double d = 0;
        s->ReadFloat32(&f, "F");
        s->ReadFloat64(&d, "D");
        EXPECT_EQ(f, 1234.5678f);
        EXPECT_EQ(d, -1e-300);
        // Vec has no z, so the read must leave the 5 in place.
        float x = 0, y = 0, z = 5;
        s->BeginAttributes("Vec", 0);
        s->ReadFloat32(&x, "x");
        s->ReadFloat32(&y, "y");
        s->ReadFloat32(&z, "z");
        s->EndAttributes("Vec");
        EXPECT_EQ(x + y, 3.0f);
        EXPECT_EQ(z, 5.0f);
        return S_OK;
    };
    IXSerializable* pRoot = nullptr;
    EXPECT_EQ(LoadXml(text, &pRoot), S_OK);
    EXPECT_TRUE(bRan);
    ASSERT_NE(pRoot, nullptr);
    pRoot->Release();
}

TEST_F(XmlArchive, ReferencesResolveForwardsAndUnknownOnesReadAsNull)
{
    // The second object comes after the reference to it, so the reader has to resolve Fwd before
    // it has read that element's fields.
    std::string text = "<qorArchive><qorObjects>"
                       "<XmlProbe id='first'><Fwd href='later'/><N1 href='Null'/><N2 href='obj-0'/>"
                       "<Bad href='nowhere'/><NoHref/></XmlProbe>"
                       "<XmlProbe id='later'/>"
                       "</qorObjects></qorArchive>";
    int nRead = 0;
    IXSerializable* pFwd = nullptr;
    g_ProbeRead = [&](XmlProbe* pThis, IXObjectInputStream* s) {
        // The callback runs for both probes, but the fields belong to the first. The later call
        // just counts.
        if (nRead++ != 0)
            return S_OK;
        s->ReadObject(&pFwd, "Fwd");
        // Five ways to get null: the two null spellings, an id that no object has, an element
        // without href, and a field that is not there.
        for (const char* psz : {"N1", "N2", "Bad", "NoHref", "Missing"})
        {
            IXSerializable* p = pThis; // the held pointer is released
            // Pays for the reference that ReadObject drops when it replaces p. Without it the
            // object being read would lose one of its own.
            pThis->AddRef();
            s->ReadObject(&p, psz);
            EXPECT_EQ(p, nullptr) << psz;
        }
        return S_OK;
    };
    IXSerializable* pRoot = nullptr;
    EXPECT_EQ(LoadXml(text, &pRoot), S_OK);
    ASSERT_NE(pRoot, nullptr);
    ASSERT_NE(pFwd, nullptr);
    EXPECT_NE(pFwd, pRoot);
    EXPECT_EQ(nRead, 2);
    // ReadObject handed out a reference of its own for pFwd, separate from the root's.
    pFwd->Release();
    pRoot->Release();
}

// Keeps the reports in the order they arrive, so the test can check their sequence as well as
// their content.
struct RecordingHook : IXObjectInputHook
{
    void OnObjectRead(uint32_t, IXSerializable*) override {}
    void OnUnreadValue(IXSerializable*, const char* pszName, const char* pszValue) override
    {
        unread.push_back(std::string(pszName) + "=" + pszValue);
    }
    void OnMissingValue(IXSerializable*, const char* pszName) override { missing.push_back(pszName); }
    std::vector<std::string> unread, missing;
};

// The header is kept, the hook hears what Read left and what it missed, and
// of two objects with one id the later takes every reference and both sets
// of fields.
TEST_F(XmlArchive, HeaderHookAndDuplicateIds)
{
    std::string text = "<qorArchive><qorArchiveHeader><unit name='XS'><class name='XNode' instancecount='3' "
                       "baseid='7'/></unit></qorArchiveHeader><qorObjects>"
                       "<XmlProbe id='root'><Ref href='dup'/><Extra>5</Extra></XmlProbe>"
                       "<XmlProbe id='dup'><V>1</V></XmlProbe>"
                       "<XmlProbe id='dup'><V>2</V></XmlProbe>"
                       "</qorObjects></qorArchive>";
    std::vector<std::pair<XmlProbe*, int32_t>> reads;
    IXSerializable* pRef = nullptr;
    g_ProbeRead = [&](XmlProbe* pThis, IXObjectInputStream* s) {
        // True in the first call alone, which is the root's; the duplicates have no Ref.
        if (reads.empty())
            s->ReadObject(&pRef, "Ref");
        // Stays 0 for the root, which has no V.
        int32_t v = 0;
        s->ReadInt32(&v, "V");
        s->ReadInt32(&v, "Absent");
        reads.push_back({pThis, v});
        return S_OK;
    };
    RecordingHook hook;
    XMemoryStream* pStream = XMemoryStream::CreateFromData(text.data(), static_cast<uint32_t>(text.size()));
    pStream->AddRef();
    auto* pReader = static_cast<XXmlObjectIn*>(static_cast<IXObjectInputStream*>(XXmlObjectIn::QorCreate()));
    pReader->AddRef();
    pReader->SetStream(pStream);
    pReader->SetInputHook(&hook);
    IXSerializable* pRoot = nullptr;
    ASSERT_EQ(pReader->ReadObject(&pRoot, nullptr), S_OK);
    ASSERT_EQ(pReader->GetHeaderUnits().size(), 1u);
    EXPECT_STREQ(pReader->GetHeaderUnits()[0].strName, "XS");
    ASSERT_EQ(pReader->GetHeaderUnits()[0].classes.size(), 1u);
    EXPECT_EQ(pReader->GetHeaderUnits()[0].classes[0].uInstanceCount, 3u);
    EXPECT_EQ(pReader->GetHeaderUnits()[0].classes[0].uBaseId, 7u);
    // The later "dup" is read twice (both elements), the earlier never.
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(reads[1].first, reads[2].first);
    EXPECT_EQ(static_cast<IXSerializable*>(reads[1].first), pRef);
    // The two elements hold 1 and 2. The sum shows that each was read once, without fixing which
    // came first.
    EXPECT_EQ(reads[1].second + reads[2].second, 3);
    // The id attributes appear because Read never asks for them, so they count as left over like
    // Extra.
    EXPECT_EQ(hook.unread, (std::vector<std::string>{"Extra=5", "id=root", "id=dup", "id=dup"}));
    // The root lacks V and Absent. The duplicate object finds a V in each of its two elements and
    // misses Absent both times.
    EXPECT_EQ(hook.missing, (std::vector<std::string>{"V", "Absent", "Absent", "Absent"}));
    // One reader reads one archive.
    IXSerializable* pAgain = nullptr;
    // The second call still returns S_OK; it is the null object and the error state that tell it
    // apart from a real load.
    EXPECT_EQ(pReader->ReadObject(&pAgain, nullptr), S_OK);
    EXPECT_EQ(pAgain, nullptr);
    EXPECT_EQ(pReader->GetState(), XXml::kStateError);
    pReader->Release();
    pStream->Release();
    pRef->Release();
    pRoot->Release();
}

// Graphs of containers with a field of every kind come back equal, and
// unsigned, 64-bit and float values keep every bit.
TEST_F(XmlArchive, ContainerGraphsRoundTrip)
{
    TestNode* pRoot = NewTestNode();
    TestLeaf* pLeaf = NewTestLeaf();
    TestNode* pChild = NewTestNode();
    pRoot->m_strName = "root <&> \"'";
    pRoot->m_uFlags = 0xFFFFFFF0u;
    pRoot->m_bEnabled = true;
    pRoot->m_eMode = 2;
    pRoot->m_fScale = 0.1f;
    pRoot->m_nBig = std::numeric_limits<int64_t>::min() + 1;
    pRoot->m_vPosition = {1.0f / 3.0f, -2.5e-7f, 3e30f};
    pRoot->m_Colour = {1, 2, 3, 255};
    // Sevenths have no short decimal form, so most elements get rounded on the way through the
    // text.
    for (int i = 0; i < 16; ++i)
        reinterpret_cast<float*>(&pRoot->m_Transform)[i] = static_cast<float>(i) / 7.0f;
    // The leaf is added twice, before and after the child, to check that a shared object comes
    // back as one object in both places.
    pRoot->AddChild(pLeaf);
    pRoot->AddChild(pChild);
    pRoot->AddChild(pLeaf);
    // The node holds its own references to its children, so the test gives up the ones it got from
    // creating them.
    pLeaf->Release();
    pChild->Release();
    pRoot->SetArray<float>(TestNode::kWeights, {1.5f, 1234.5678f, -0.0f});
    // An XML parser turns a literal carriage return and line feed into a single line feed, so the
    // last tag survives only if the writer escapes the carriage return.
    pRoot->SetArray<XString>(TestNode::kTags, {XString("a"), XString("é\tb"), XString("c\r\nd")});
    pRoot->SetArray<uint8_t>(TestNode::kBytes, {0, 255, 7, 8, 9});
    pLeaf->m_pParent = pRoot; // a cycle
    // Setting m_pParent takes no reference, so the one the leaf now holds is added by hand.
    pRoot->AddRef();
    pLeaf->m_dWeight = 0.1;
    pLeaf->m_nPriority = 4;
    pChild->m_strName = "child";

    HRESULT hr = E_FAIL;
    std::string text = SaveXml(pRoot, &hr);
    ASSERT_EQ(hr, S_OK) << text;
    IXSerializable* pBack = nullptr;
    ASSERT_EQ(LoadXml(text, &pBack), S_OK) << text;
    ASSERT_NE(pBack, nullptr);
    TestNode* pRoot2 = static_cast<TestNode*>(static_cast<XContainer*>(pBack));
    std::vector<IXSerializable*> kids = pRoot2->GetArray<IXSerializable*>(TestNode::kChildren);
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(kids[0], kids[2]);
    TestLeaf* pLeaf2 = static_cast<TestLeaf*>(static_cast<XContainer*>(kids[0]));
    EXPECT_EQ(pLeaf2->m_pParent, static_cast<XContainer*>(pRoot2));
    EXPECT_EQ(pLeaf2->m_dWeight, 0.1);
    // The list holds the leaf's m_nPriority, once, although the root refers to the leaf twice. The
    // nodes add nothing to it.
    EXPECT_EQ(g_PostLoadOrder, std::vector<int32_t>{4});
    // Compare field by field with references out of the way.
    pRoot->m_strName = pRoot->m_strName; // unchanged
    EXPECT_STREQ(pRoot2->m_strName, pRoot->m_strName);
    EXPECT_EQ(pRoot2->m_uFlags, pRoot->m_uFlags);
    EXPECT_EQ(pRoot2->m_nBig, pRoot->m_nBig);
    EXPECT_EQ(pRoot2->m_fScale, 0.1f);
    EXPECT_EQ(pRoot2->m_eMode, 2u);
    // Reals travel as "%g" text: six significant digits.
    auto SixDigits = [](float v) {
        char a[64];
        std::snprintf(a, sizeof(a), "%g", static_cast<double>(v));
        return std::strtof(a, nullptr);
    };
    const float* pPos = reinterpret_cast<const float*>(&pRoot->m_vPosition);
    const float* pPos2 = reinterpret_cast<const float*>(&pRoot2->m_vPosition);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pPos2[i], SixDigits(pPos[i])) << i;
    const float* pMat = reinterpret_cast<const float*>(&pRoot->m_Transform);
    const float* pMat2 = reinterpret_cast<const float*>(&pRoot2->m_Transform);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(pMat2[i], SixDigits(pMat[i])) << i;
    EXPECT_EQ(pRoot2->GetArray<float>(TestNode::kWeights), (std::vector<float>{1.5f, 1234.57f, -0.0f}));
    // Looks at the text itself, which shows that the digits are dropped on writing and not on
    // reading.
    EXPECT_NE(text.find("1234.57"), std::string::npos);
    EXPECT_EQ(text.find("1234.5678"), std::string::npos);
    // -0.0f equals 0.0f, so the vector comparison above would miss a lost sign.
    EXPECT_TRUE(std::signbit(pRoot2->GetArray<float>(TestNode::kWeights)[2]));
    std::vector<XString> tags = pRoot2->GetArray<XString>(TestNode::kTags);
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_STREQ(tags[1], "é\tb");
    EXPECT_STREQ(tags[2], "c\r\nd");
    EXPECT_EQ(pRoot2->GetArray<uint8_t>(TestNode::kBytes), (std::vector<uint8_t>{0, 255, 7, 8, 9}));
    // Root and leaf hold each other, so a plain Release would never bring their counts to zero.
    ReleaseGraph(pBack);
    ReleaseGraph(pRoot);
}

// An empty text among fields of one name is read in its place, and the
// fields after it keep theirs, in the text archive as in the binary one.
TEST_F(XmlArchive, EmptyTextsInArraysKeepEveryFieldInItsPlace)
{
    // Puts the empty text first, in the middle, last, twice in a row and alone, since a reader
    // that skips empty elements would go wrong differently in each place.
    const std::vector<std::vector<const char*>> cases = {
        {"", "knee", "foot"}, {"hip", "", "knee", "foot"}, {"hip", "knee", ""}, {"", ""}, {"hip", "", "", "foot"}, {""},
    };
    for (const std::vector<const char*>& names : cases)
    {
        std::vector<XString> tags;
        for (const char* psz : names)
            tags.emplace_back(psz);
        // Runs the same graph through both formats, which must agree on the result.
        for (bool bXml : {true, false})
        {
            TestNode* pRoot = NewTestNode();
            pRoot->m_strName = "";
            pRoot->SetArray<XString>(TestNode::kTags, tags);
            // Another array field, so that a reader which lost its place among the tags would show
            // it here too.
            pRoot->SetArray<float>(TestNode::kWeights, {2.5f});
            HRESULT hr = E_FAIL;
            IXSerializable* pBack = nullptr;
            if (bXml)
            {
                std::string text = SaveXml(pRoot, &hr);
                ASSERT_EQ(hr, S_OK);
                ASSERT_EQ(LoadXml(text, &pBack), S_OK) << text;
            }
            else
            {
                std::vector<uint8_t> bytes = SaveGraph(pRoot, &hr);
                ASSERT_EQ(hr, S_OK);
                ASSERT_EQ(LoadGraph(bytes, &pBack), S_OK);
            }
            ASSERT_NE(pBack, nullptr);
            TestNode* pRoot2 = static_cast<TestNode*>(static_cast<XContainer*>(pBack));
            std::vector<XString> back = pRoot2->GetArray<XString>(TestNode::kTags);
            // Stops the test here if an entry is missing, before the loop indexes by the original
            // size.
            ASSERT_EQ(back.size(), names.size()) << (bXml ? "xml" : "binary");
            for (size_t i = 0; i < names.size(); ++i)
                EXPECT_STREQ(back[i], names[i]) << (bXml ? "xml " : "binary ") << i;
            EXPECT_STREQ(pRoot2->m_strName, "");
            EXPECT_EQ(pRoot2->GetArray<float>(TestNode::kWeights), std::vector<float>{2.5f});
            ReleaseGraph(pBack);
            ReleaseGraph(pRoot);
        }
    }
}

TEST_F(XmlArchive, ObjectsTheRootDoesNotReachGoWithTheLoad)
{
    // Besides its root a crafted document holds islands: two objects that
    // hold each other, one that holds itself in its children, a leaf that
    // holds itself through its interface field. The fixture checks that no
    // instance is left once the root goes.
    const std::string text = "<?xml version='1.0' ?><qorArchive><qorObjects>"
                             "<TestNode id='r'><Name>root</Name><Children href='k'/></TestNode>"
                             "<TestNode id='k'><Parent href='r'/></TestNode>"
                             "<TestNode id='a'><Parent href='b'/></TestNode>"
                             "<TestNode id='b'><Parent href='a'/></TestNode>"
                             "<TestNode id='c'><Children href='c'/></TestNode>"
                             "<TestLeaf id='d'><Other href='d'/></TestLeaf>"
                             "</qorObjects></qorArchive>";
    IXSerializable* pRoot = nullptr;
    ASSERT_EQ(LoadXml(text, &pRoot), S_OK);
    // Checked while the root is still held, so the four island objects must have been freed by the
    // load itself and not by the release below.
    EXPECT_EQ(LiveTestObjects(), 2u); // the root and the child it reaches
    TestNode* pNode = static_cast<TestNode*>(static_cast<XContainer*>(pRoot));
    EXPECT_STREQ(pNode->m_strName, "root");
    std::vector<IXSerializable*> kids = pNode->GetArray<IXSerializable*>(TestNode::kChildren);
    ASSERT_EQ(kids.size(), 1u);
    EXPECT_EQ(static_cast<TestNode*>(static_cast<XContainer*>(kids[0]))->m_pParent, static_cast<XContainer*>(pNode));
    // The child's Parent refers back to the root, so this pair is a cycle too.
    ReleaseGraph(pRoot);
}

TEST_F(XmlArchive, WriterFailsInsteadOfWritingWhatCannotBeRead)
{
    // XML 1.0 has no way to hold the byte 0x01, not even as a character reference. \xC3 opens a
    // two-byte UTF-8 sequence that "(" cannot complete, and an element name may not contain a
    // space. The last case checks that an object's own error reaches the caller.
    struct Case
    {
        const char* pszWhat;
        std::function<HRESULT(IXObjectOutputStream*)> write;
    } cases[] = {
        {"control byte", [](IXObjectOutputStream* s) { XString v("a\x01"); return s->WriteString(&v, "S", false); }},
        {"invalid UTF-8", [](IXObjectOutputStream* s) { XString v("\xC3("); return s->WriteString(&v, "S", false); }},
        {"bad name", [](IXObjectOutputStream* s) { return s->WriteInt32(1, "two words", false); }},
        {"failing Write", [](IXObjectOutputStream*) { return E_FAIL; }},
    };
    for (const Case& c : cases)
    {
        XmlProbe* p = XmlProbe::New();
        p->m_Write = c.write;
        // Starts as success, so the failure has to come from the save.
        HRESULT hr = S_OK;
        SaveXml(p, &hr);
        EXPECT_TRUE(XFAILED(hr)) << c.pszWhat;
        p->Release();
    }
}

TEST_F(XmlArchive, AStreamThatRefusesWritesFailsTheSave)
{
    XmlProbe* p = XmlProbe::New();
    IXStream* pStream = new XStringStream(); // no target string: every write fails
    pStream->AddRef();
    auto* pWriter = static_cast<XXmlObjectOut*>(static_cast<IXObjectOutputStream*>(XXmlObjectOut::QorCreate()));
    pWriter->AddRef();
    pWriter->SetStream(pStream);
    {
        AssertCatcher asserts;
        EXPECT_TRUE(XFAILED(pWriter->SaveObject(p, "Root")));
    }
    pWriter->Release();
    pStream->Release();
    p->Release();
}

TEST_F(XmlArchive, DeepGraphsFailAtTheDepthLimit)
{
    std::vector<XmlProbe*> chain;
    // Ten more probes than the limit, so the chain passes it wherever counting starts.
    for (uint32_t i = 0; i < XXmlObjectOut::kMaxDepth + 10; ++i)
        chain.push_back(XmlProbe::New());
    for (size_t i = 0; i + 1 < chain.size(); ++i)
    {
        // Captured by value, because the loop variable is gone when the save calls the lambda. The
        // last probe gets no callback and ends the chain.
        XmlProbe* pNext = chain[i + 1];
        chain[i]->m_Write = [pNext](IXObjectOutputStream* s) { return s->SaveObject(pNext, "Next"); };
    }
    HRESULT hr = S_OK;
    std::string text = SaveXml(chain[0], &hr);
    EXPECT_EQ(hr, E_FAIL);
    // Nothing of the graph comes out, not even the part above the limit.
    EXPECT_TRUE(text.empty());
    for (XmlProbe* p : chain)
        p->Release();
}

TEST_F(XmlArchive, HostileOrBrokenDocumentsFailCleanly)
{
    // Each entity repeats the one before it ten times: a is 10 characters, b 100, and g would
    // expand to ten million from a text of a few hundred bytes.
    std::string laughs = "<?xml version='1.0'?><!DOCTYPE qorArchive [<!ENTITY a 'aaaaaaaaaa'>"
                         "<!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'><!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'>"
                         "<!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'><!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'>"
                         "<!ENTITY f '&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'><!ENTITY g '&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;'>]>"
                         "<qorArchive><qorObjects><XmlProbe id='x'><S>&g;</S></XmlProbe></qorObjects></qorArchive>";
    // Each entry breaks one rule: entity expansion, an external DTD, an undefined entity, two
    // class names that cannot be loaded, an element nested inside a field, a missing qorObjects, a
    // wrong root element, a mismatched end tag and an empty text. The first entry points into
    // laughs, which has to outlive the array.
    const char* const apszBad[] = {
        laughs.c_str(),
        "<!DOCTYPE qorArchive SYSTEM 'file:///etc/passwd'><qorArchive/>",
        "<qorArchive><qorObjects><XmlProbe id='x'><S>&undefined;</S></XmlProbe></qorObjects></qorArchive>",
        "<qorArchive><qorObjects><NoSuchClass id='x'/></qorObjects></qorArchive>",
        "<qorArchive><qorObjects><XXmlObjectOut id='x'/></qorObjects></qorArchive>",
        "<qorArchive><qorObjects><XmlProbe id='x'><A><B/></A></XmlProbe></qorObjects></qorArchive>",
        "<qorArchive><Other/></qorArchive>",
        "<notAnArchive/>",
        "<qorArchive><qorObjects><XmlProbe id='x'></Wrong></qorObjects></qorArchive>",
        "",
    };
    for (const char* psz : apszBad)
    {
        IXSerializable* pRoot = nullptr;
        EXPECT_EQ(LoadXml(psz, &pRoot), E_FAIL) << psz;
        EXPECT_EQ(pRoot, nullptr) << psz;
    }
    // Every truncation of a real archive fails and leaves nothing behind.
    TestNode* pNode = NewTestNode();
    TestLeaf* pLeaf = NewTestLeaf();
    pNode->AddChild(pLeaf);
    pLeaf->Release();
    // Makes a cycle, so that a load which fails halfway has objects holding each other to clean
    // up.
    pLeaf->m_pParent = pNode;
    pNode->AddRef();
    std::string text = SaveXml(pNode);
    ReleaseGraph(pNode);
    // The bound leaves out the cut that would lose just the final newline, since that text is
    // still a complete document. Steps of 7 keep the number of loads down while the cuts still
    // fall in tags, names and values.
    for (size_t n = 0; n + 1 < text.size(); n += 7)
    {
        IXSerializable* pRoot = nullptr;
        EXPECT_TRUE(XFAILED(LoadXml(text.substr(0, n), &pRoot))) << n;
        EXPECT_EQ(pRoot, nullptr);
    }
}

// The first pass stops only at faults inside the document: a document that is
// merely cut short is found out at its end by the second pass, after the
// objects that closed before the cut have read themselves, and the parser's
// fault is reported once.
TEST_F(XmlArchive, ADocumentCutShortFailsAtTheEndOfTheSecondPass)
{
    // One finished object comes before every cut, and it is the one that nReads counts.
    const std::string head = "<qorArchive><qorObjects><XmlProbe id='a'><S>1</S></XmlProbe>";
    struct Case
    {
        std::string tail;
        const char* pszFault;
        int nReads;
    };
    // In the cases with 1, object a reads itself and nothing after the cut does: b, where present,
    // never closes. The last two contain an error that more text could not repair, so the load
    // ends before any object reads.
    const Case aCases[] = {
        {"<XmlProbe id='b'><S>2</S>", "no element found", 1},
        {"<XmlProbe id='b'><S>2", "no element found", 1},
        {"<XmlPro", "unclosed token", 1},
        {"<XmlProbe id='b'><S>\xC3", "partial character", 1},
        {"<XmlProbe id='b'><S><![CDATA[AAAA", "unclosed CDATA section", 1},
        {"</qorObjects></qorArchive", "unclosed token", 1},
        // A fault inside the document ends the first pass: nothing is read.
        {"<XmlProbe id='b'></Wrong>", "mismatched tag", 0},
        {"</qorObjects></qorArchive><x/>", "junk after document element", 0},
    };
    for (const Case& c : aCases)
    {
        int nReads = 0;
        g_ProbeRead = [&](XmlProbe*, IXObjectInputStream*) {
            ++nReads;
            return S_OK;
        };
        // A fresh capture for each case, so the messages searched below belong to this load alone.
        LogCapture log;
        IXSerializable* pRoot = nullptr;
        EXPECT_EQ(LoadXml(head + c.tail, &pRoot), E_FAIL) << c.tail;
        EXPECT_EQ(pRoot, nullptr);
        EXPECT_EQ(nReads, c.nReads) << c.tail;
        const std::string fault = std::string("XML parser error: '") + c.pszFault + "'";
        const size_t nAt = log.Text().find(fault);
        EXPECT_NE(nAt, std::string::npos) << c.tail << "\n" << log.Text();
        // Searches again from just past the first message, to make sure the second pass does not
        // repeat it.
        EXPECT_EQ(log.Text().find("XML parser error", nAt + 1), std::string::npos) << log.Text();
    }
}

// A stream over a text whose size report and reads the test sets: the
// reader must read the same graph whatever size the stream tells, and a
// read that fails on the second pass fails the load.
class ShapedStream : public QorObject<IXStream, QOR::OnStackNoRefCnt>
{
    QOR_DECLARE_OBJECT(ShapedStream)
    QOR_BEGIN_INTERFACE_MAP(ShapedStream)
        QOR_INTERFACE_ENTRY(IXStream)
        QOR_INTERFACE_ENTRY(IXSequentialStream)
    QOR_END_INTERFACE_MAP()

public:
    explicit ShapedStream(std::string text) : m_Text(std::move(text)) {}
    HRESULT Read(void* p, uint32_t n, uint32_t* pnRead) override
    {
        // Set before any return, so a failed read reports zero bytes and not a stale count.
        QorStoreCount(pnRead, 0);
        // The condition looks at where a read starts. One that begins before m_nFailAt succeeds
        // even if it runs past that point.
        if (m_nPasses == 2 && m_nPosition >= m_nFailAt)
            return E_INVALIDARG;
        // Cuts the read to what is left. At the end of the text this gives S_OK with a count of 0,
        // which is how the reader learns that the stream is finished.
        uint32_t nCount = std::min<uint32_t>(n, static_cast<uint32_t>(m_Text.size()) - m_nPosition);
        std::memcpy(p, m_Text.data() + m_nPosition, nCount);
        m_nPosition += nCount;
        QorStoreCount(pnRead, nCount);
        return S_OK;
    }
    HRESULT Write(const void*, uint32_t, uint32_t*) override { return E_NOTIMPL; }
    HRESULT Seek(uint32_t nOffset, uint32_t nOrigin, uint32_t* pnOld) override
    {
        QorStoreCount(pnOld, m_nPosition);
        // Going back to a position starts a new pass, which is how Read knows the second from the
        // first. Seeks of another origin report the position but do not move it.
        if (nOrigin == kSeekSet)
        {
            m_nPosition = nOffset;
            ++m_nPasses;
        }
        return S_OK;
    }
    HRESULT SetSize(uint32_t) override { return E_NOTIMPL; }
    HRESULT Stat(XStreamStats* p) override
    {
        // Stands for a stream that cannot tell its size, which the reader has to cope with.
        if (m_nToldSize < 0)
            return E_NOTIMPL;
        QorFillStreamStats(p, static_cast<uint32_t>(m_nToldSize), nullptr);
        return S_OK;
    }

    std::string m_Text;
    uint32_t m_nPosition = 0;
    int m_nPasses = 1;
    int64_t m_nToldSize = -1;              // below 0: no size
    uint32_t m_nFailAt = UINT32_MAX;       // second-pass reads from here fail
};

TEST_F(XmlArchive, TheToldSizeDoesNotChangeTheGraphAndAFailedReadFailsTheLoad)
{
    TestNode* pRoot = NewTestNode();
    for (int i = 0; i < 60; ++i)
    {
        TestNode* pChild = NewTestNode();
        pChild->m_strName.Format("child-%d", i);
        // Twenty weights per child, to make the text long enough for several reads.
        pChild->SetArray<float>(TestNode::kWeights, std::vector<float>(20, i * 0.5f));
        pRoot->AddChild(pChild);
        pChild->Release();
    }
    const std::string text = SaveXml(pRoot);
    ReleaseGraph(pRoot);
    ASSERT_GT(text.size(), 3u * XXmlObjectIn::kReadSize); // read in several pieces
    const int64_t n = static_cast<int64_t>(text.size());
    // No size at all, the true size, one byte short, half, zero and 100 too many.
    for (int64_t nTold : {int64_t(-1), n, n - 1, n / 2, int64_t(0), n + 100})
    {
        // Lives on the stack and is not reference counted. Declared before the reader, it is
        // destroyed after it, so the reader never holds a dead stream.
        ShapedStream stream(text);
        stream.m_nToldSize = nTold;
        QorPtr<XXmlObjectIn> pReader(static_cast<XXmlObjectIn*>(static_cast<IXObjectInputStream*>(XXmlObjectIn::QorCreate())));
        pReader->SetStream(&stream);
        IXSerializable* pLoaded = nullptr;
        ASSERT_EQ(pReader->ReadObject(&pLoaded, nullptr), S_OK) << nTold;
        // Saving the loaded graph again compares everything at once: names, weights, references
        // and the order that the ids follow.
        EXPECT_EQ(SaveXml(pLoaded), text) << nTold;
        ReleaseGraph(pLoaded);
    }
    for (int64_t nTold : {int64_t(-1), n})
    {
        ShapedStream stream(text);
        stream.m_nToldSize = nTold;
        // Lies well inside the text, as the size check above requires more than three pieces.
        stream.m_nFailAt = XXmlObjectIn::kReadSize * 2;
        QorPtr<XXmlObjectIn> pReader(static_cast<XXmlObjectIn*>(static_cast<IXObjectInputStream*>(XXmlObjectIn::QorCreate())));
        pReader->SetStream(&stream);
        IXSerializable* pLoaded = nullptr;
        // The stream's own error code has to come through, not the general E_FAIL of a malformed
        // document.
        EXPECT_EQ(pReader->ReadObject(&pLoaded, nullptr), E_INVALIDARG) << nTold;
        EXPECT_EQ(pLoaded, nullptr);
    }
}

// An independent parser sees the same objects and references, and xmllint
// accepts the file.
TEST_F(XmlArchive, FilesPassXmllintAndAnIndependentParser)
{
    TempDir dir;
    // The helpers that work on a path need these classes in the registry. The loop at the end
    // takes them out again, so later tests find the registry as it was.
    for (QorClass* p : {&XXmlObjectOut::c_class, &XXmlObjectIn::c_class, &XBufferedStream::c_class})
        QorGetRezur()->RegisterClass(p);
    TestNode* pRoot = NewTestNode();
    TestNode* pA = NewTestNode();
    TestLeaf* pB = NewTestLeaf();
    pRoot->m_strName = "a<b>&\"'";
    pRoot->AddChild(pA);
    pRoot->AddChild(pB);
    pA->Release();
    pB->Release();
    pA->m_pParent = pRoot;
    pRoot->AddRef();
    // A chain of parents, leaf to node to root, to give the outside parser references in both
    // directions.
    pB->m_pParent = pA;
    pA->AddRef();
    // Long enough for the encoded block to run over several lines.
    pB->SetArray<uint8_t>(TestNode::kBytes, std::vector<uint8_t>(200, 0xAB));
    std::string path = dir.File("graph.xml");
    ASSERT_EQ(QorSaveObjectXml(path.c_str(), pRoot), S_OK);
    ReleaseGraph(pRoot);

    // Needs xmllint on the path, as the step below needs python3; without them the test fails.
    EXPECT_EQ(std::system(("xmllint --noout " + path).c_str()), 0);
    // Prints one line per object: tag, id, each child element that has an href, and the Name.
    // Bytes has no href and so does not appear.
    std::string script = dir.Write("refs.py",
                                   "import sys, xml.etree.ElementTree as ET\n"
                                   "objs = ET.parse(sys.argv[1]).getroot().find('qorObjects')\n"
                                   "for o in objs:\n"
                                   "    refs = [e.tag + '>' + e.get('href') for e in o if e.get('href')]\n"
                                   "    print(o.tag, o.get('id'), ' '.join(refs), o.findtext('Name') or '')\n");
    std::string out = dir.File("out.txt");
    ASSERT_EQ(std::system(("python3 " + script + " " + path + " > " + out).c_str()), 0);
    // print puts a space before an empty Name, hence the blank at the end of the last two lines.
    EXPECT_EQ(dir.Read("out.txt"), "TestNode id-0 Parent>Null Children>id-1 Children>id-2 a<b>&\"'\n"
                                   "TestNode id-1 Parent>id-0 \n"
                                   "TestLeaf id-2 Other>Null Parent>id-1 \n");

    IXSerializable* pBack = nullptr;
    ASSERT_EQ(QorLoadObjectXml(path.c_str(), &pBack), S_OK);
    TestNode* pRoot2 = static_cast<TestNode*>(static_cast<XContainer*>(pBack));
    EXPECT_STREQ(pRoot2->m_strName, "a<b>&\"'");
    std::vector<IXSerializable*> kids = pRoot2->GetArray<IXSerializable*>(TestNode::kChildren);
    ASSERT_EQ(kids.size(), 2u);
    TestLeaf* pB2 = static_cast<TestLeaf*>(static_cast<XContainer*>(kids[1]));
    EXPECT_EQ(pB2->m_pParent, static_cast<XContainer*>(kids[0]));
    EXPECT_EQ(pB2->GetArray<uint8_t>(TestNode::kBytes), std::vector<uint8_t>(200, 0xAB));
    ReleaseGraph(pBack);
    EXPECT_TRUE(XFAILED(QorLoadObjectXml(dir.File("missing.xml").c_str(), &pBack)));
    for (QorClass* p : {&XXmlObjectOut::c_class, &XXmlObjectIn::c_class, &XBufferedStream::c_class})
        QorGetRezur()->UnregisterClass(p);
}

TEST_F(XmlArchive, TagsGiveIdsUnlessTakenOrNull)
{
    XmlProbe* pRoot = XmlProbe::New();
    XmlProbe* pA = XmlProbe::New();
    XmlProbe* pB = XmlProbe::New();
    pRoot->m_Write = [&](IXObjectOutputStream* s) {
        s->SaveObject(pA, "A");
        return s->SaveObject(pB, "B");
    };
    XXmlTagMap* pTags = new XXmlTagMap;
    pTags->AddRef();
    // "Null" is the word for a null reference, so it cannot serve as an id and the root gets a
    // numbered one.
    pTags->SetTag(pRoot, "Null");
    pTags->SetTag(pA, "alpha");
    // The same tag as pA. The object met first keeps it and pB falls back to a number.
    pTags->SetTag(pB, "alpha");
    for (bool bTagging : {false, true})
    {
        // The writer gets the tag source in both rounds; this global alone decides whether it is
        // used.
        g_bXXmlTaggingEnabled = bTagging;
        XMemoryStream* pStream = XMemoryStream::CreateInstance();
        pStream->AddRef();
        auto* pWriter = static_cast<XXmlObjectOut*>(static_cast<IXObjectOutputStream*>(XXmlObjectOut::QorCreate()));
        pWriter->AddRef();
        pWriter->SetStream(pStream);
        pWriter->SetTagSource(pTags);
        EXPECT_EQ(pWriter->SaveObject(pRoot, "Root"), S_OK);
        pWriter->Release();
        XStreamBuffer buffer = {};
        XStreamStats stats = {};
        pStream->GetBuffer(&buffer);
        pStream->Stat(&stats);
        // Takes the length from Stat, so it does not depend on the buffer ending in a zero.
        std::string text(static_cast<char*>(buffer.pBuffer), stats.nSize);
        pStream->Release();
        // The number goes up only when it is used: pA takes its tag, so pB becomes id-1 and not
        // id-2.
        const char* pszIds = bTagging ? "id='id-0'|id='alpha'|id='id-1'" : "id='id-0'|id='id-1'|id='id-2'";
        std::string ids;
        // Collects the id attributes in document order. The search for the closing quote starts
        // four characters on, past id=', and the + 1 keeps that quote in the piece.
        for (size_t at = text.find("id='"); at != std::string::npos; at = text.find("id='", at + 1))
            ids += (ids.empty() ? "" : "|") + text.substr(at, text.find('\'', at + 4) - at + 1);
        EXPECT_EQ(ids, pszIds);
    }
    // Restores the global for the tests that follow.
    g_bXXmlTaggingEnabled = false;
    pTags->Release();
    pRoot->Release();
    pA->Release();
    pB->Release();
}

TEST(XmlArchiveRegistry, XmlThenBinaryLoadsInOneProcess)
{
    // A fresh process that never started the engine: nothing but the
    // registry itself holds it. An XML reader's query and release of the
    // type resolver must leave it, and its classes, for the binary load.
    ExpectInOwnProcess([] {
        // The fixture is not used here, so the child process registers and initialises the classes
        // itself.
        TestClassRegistration registration;
        for (QorClass* p : {static_cast<QorClass*>(&XContainer::c_class), static_cast<QorClass*>(&TestNode::c_class),
                            static_cast<QorClass*>(&TestLeaf::c_class)})
            QorClass::Initialise(p);
        TestNode* pRoot = NewTestNode();
        pRoot->m_strName = "binary";
        const std::vector<uint8_t> bytes = SaveGraph(pRoot);
        // A plain Release is enough, as this graph has no cycle.
        pRoot->Release();

        Rezur* pRezur = QorGetRezur();
        IXUnknown* pReader = XXmlObjectIn::QorCreate();
        // Taking and dropping one reference destroys the reader without a load, so creation and
        // release alone are what could disturb the registry.
        pReader->AddRef();
        pReader->Release();
        // The registry must still be the same object, not one built anew without the registered
        // classes.
        EXPECT_EQ(Rezur::c_pRezur, pRezur);

        IXSerializable* pBack = nullptr;
        ASSERT_EQ(LoadGraph(bytes, &pBack), S_OK);
        EXPECT_STREQ(static_cast<TestNode*>(static_cast<XContainer*>(pBack))->m_strName, "binary");
        ReleaseGraph(pBack);
        EXPECT_EQ(LiveTestObjects(), 0u);
    });
}

TEST(XmlUnit, RegistersItsClassesAndModule)
{
    XUnit* pUnit = QorFindUnit("XXml");
    ASSERT_NE(pUnit, nullptr);
    ASSERT_NE(pUnit->m_pModules, nullptr);
    EXPECT_STREQ(pUnit->m_pModules->pszName, "XXml_tagging");
    EXPECT_STREQ(XXmlObjectOut::c_class.GetClassName(), "XXmlObjectOut");
    EXPECT_STREQ(XXmlObjectIn::c_class.GetClassName(), "XXmlObjectIn");
    EXPECT_EQ(*XXmlObjectIn::c_class.GetClassGuid(), CLSID_XXmlObjectIn);
    // The key is absent from the table: tagging stays off.
    g_bXXmlTaggingEnabled = true;
    // The flag was set to true just before, so finding it false afterwards shows that the start
    // function wrote it.
    EXPECT_EQ(pUnit->m_pModules->pfnStart(), 0);
    EXPECT_FALSE(g_bXXmlTaggingEnabled);
}
} // namespace
