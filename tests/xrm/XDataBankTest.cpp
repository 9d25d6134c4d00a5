// Data banks: sections saved as binary and XML archives and loaded back,
// the ids of the XML form (read back by Python's ElementTree), loads over
// existing values, and the error levels of bad banks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/AssertCatcher.h"
#include "support/MemoryArchive.h"
#include "support/TempDir.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XBinaryObjectIn.h"
#include "xbase/XBinaryObjectOut.h"
#include "xml/XXmlObjectOut.h"
#include "xrm/XDataResourceManager.h"
#include "xrm/XResourceDetails.h"
#include "xs/XS_Exported.h"
#include "xs/XS_Image.h"
#include "DrmTestSupport.h"

namespace
{
// The hook is a plain function without a test object, so its count is a global. Tests set it to 0
// just before the load they measure.
int g_nHookCalls = 0;
HRESULT CountHook(IXDataResourceDescriptor*, void*)
{
    ++g_nHookCalls;
    return S_OK;
}

class DrmBanks : public DrmFixture
{
protected:
    // One value of every type in section 2, one int in section 3.
    void Fill()
    {
        // These fractions are exact in binary floating point, so ExpectFilled can compare with
        // equality even after a trip through text.
        const float aVector[3] = {1.5f, -2, 3};
        const uint8_t aColor[4] = {10, 20, 30, 40};
        // The one value stored with a flag of its own; ExpectFilled checks that 0x100 survives
        // beside the flags of the load.
        ASSERT_EQ(m_pManager->SetData(XString("i.count"), int32_t(-12), 2, 0x100), S_OK);
        ASSERT_EQ(m_pManager->SetData(XString("u.mask"), uint32_t(0xDEADBEEF), 2, 0), S_OK);
        ASSERT_EQ(m_pManager->SetData(XString("f.speed"), 0.25f, 2, 0), S_OK);
        ASSERT_EQ(m_pManager->SetData(XString("v.gravity"), aVector, 2, 0), S_OK);
        ASSERT_EQ(m_pManager->SetData(XString("c.tint"), aColor, 2, 0), S_OK);
        // The ampersand and angle brackets have to be escaped in the XML form and come back
        // unchanged.
        ASSERT_EQ(m_pManager->SetData(XString("s.title"), "Hello & <bye>", 2, 0), S_OK);
        XStringTable* pTable = MakeTable({u"alpha", u"beta"});
        ASSERT_EQ(m_pManager->SetData(XString("t.texts"), pTable, 2, 0), S_OK);
        pTable->Release();
        // No reference is taken on the palette here, so unlike the string table above it is not
        // released after SetData.
        XPalette* pContainer = QorCreateInstance<XPalette>();
        ASSERT_EQ(m_pManager->SetData(XString("k.box"), static_cast<XContainer*>(pContainer), 2, 0), S_OK);
        // Lies outside section 2, so a bank saved from that section must not contain it.
        ASSERT_EQ(m_pManager->SetData(XString("other.section"), int32_t(9), 3, 0), S_OK);
    }

    // What Fill put in, read through a manager loaded into uSection.
    void ExpectFilled(uint32_t uSection, uint32_t uFormat)
    {
        int32_t n = 0;
        uint32_t u = 0, uType = 0;
        float f = 0, a[3] = {};
        uint8_t c[4] = {};
        const char* psz = nullptr;
        EXPECT_EQ(m_pManager->GetData(XString("i.count"), n), S_OK);
        EXPECT_EQ(n, -12);
        EXPECT_EQ(m_pManager->GetData(XString("u.mask"), u), S_OK);
        EXPECT_EQ(u, 0xDEADBEEFu);
        EXPECT_EQ(m_pManager->GetData(XString("f.speed"), f), S_OK);
        EXPECT_EQ(f, 0.25f);
        EXPECT_EQ(m_pManager->GetData(XString("v.gravity"), a), S_OK);
        EXPECT_EQ(a[0], 1.5f);
        EXPECT_EQ(a[1], -2.0f);
        EXPECT_EQ(m_pManager->GetData(XString("c.tint"), c), S_OK);
        EXPECT_EQ(c[3], 40);
        EXPECT_EQ(m_pManager->GetData(XString("s.title"), &psz), S_OK);
        EXPECT_STREQ(psz, "Hello & <bye>");
        // String tables come back as containers holding an equal table.
        EXPECT_EQ(m_pManager->GetDataType(XString("t.texts"), &uType), S_OK);
        EXPECT_EQ(uType, uint32_t(kDRT_Container));
        XContainer* pValue = nullptr;
        ASSERT_EQ(m_pManager->GetData(XString("t.texts"), &pValue), S_OK);
        XStringTable* pExpected = MakeTable({u"alpha", u"beta"});
        EXPECT_TRUE(pValue && pValue->FieldsEqual(pExpected));
        pExpected->Release();
        ASSERT_EQ(m_pManager->GetData(XString("k.box"), &pValue), S_OK);
        EXPECT_TRUE(QorIsKindOf<XPalette>(pValue));
        // The value from section 3 was not saved, so asking for its type fails.
        EXPECT_EQ(m_pManager->GetDataType(XString("other.section"), &uType), E_FAIL);
        IXDataResourceDescriptor* pResource = nullptr;
        ASSERT_EQ(m_pManager->GetResource(XString("i.count"), &pResource), S_OK);
        // The section is the one named in the load, not the one the bank was saved from.
        EXPECT_EQ(pResource->GetSection(), uSection);
        // The load's own flags (less the update bit) join the stored ones.
        EXPECT_EQ(pResource->GetFlags(), 0x100u | uFormat);
        pResource->Release();
    }

    // Saves one section in binary form into memory. A section without values still gives the bytes
    // of an empty bank.
    std::vector<uint8_t> SaveToBytes(uint32_t uSection)
    {
        XMemoryStream* pStream = XMemoryStream::CreateInstance();
        pStream->AddRef();
        IXObjectOutputStream* pWriter = static_cast<IXObjectOutputStream*>(XBinaryObjectOut::QorCreate());
        pWriter->AddRef();
        pWriter->SetStream(pStream);
        EXPECT_EQ(m_pManager->SaveBank(pWriter, uSection), S_OK);
        pWriter->Release();
        XStreamStats stats = {};
        pStream->Stat(&stats);
        XStreamBuffer buffer = {};
        pStream->GetBuffer(&buffer);
        // The buffer belongs to the stream, so its bytes are copied out before the stream is
        // released; their number comes from Stat.
        std::vector<uint8_t> bytes(static_cast<uint8_t*>(buffer.pBuffer),
                                   static_cast<uint8_t*>(buffer.pBuffer) + stats.nSize);
        pStream->Release();
        return bytes;
    }

    TempDir m_Dir;
};

TEST_F(DrmBanks, SectionsRoundTripThroughBinaryAndXmlFiles)
{
    const struct
    {
        const char* pszFile;
        uint32_t uFormat;
    } aFormats[] = {{"bank.bin", kDrmBinaryBank}, {"bank.xml", kDrmXmlBank}};
    for (const auto& format : aFormats)
    {
        SCOPED_TRACE(format.pszFile);
        Fill();
        const std::string path = m_Dir.File(format.pszFile);
        ASSERT_EQ(m_pManager->SaveBankFile(path.c_str(), 2, format.uFormat), S_OK);
        // A fresh manager makes sure that ExpectFilled sees what the bank brought and not what
        // Fill left behind.
        Remake("6050", "128");
        // Loaded into another section than the one saved.
        ASSERT_EQ(m_pManager->LoadBankFile(path.c_str(), 7, format.uFormat | kDrmUpdateExisting), S_OK);
        EXPECT_EQ(m_pManager->GetErrorLevel(), 0) << m_pManager->GetErrorLog();
        ExpectFilled(7, format.uFormat);
        // Fill enters nine values; the one in section 3 stays out of the bank, which leaves eight.
        EXPECT_EQ(m_pManager->GetUsedCount(), 8u);
        // Empties the manager again, so the next format starts its Fill without old values.
        Remake("6050", "128");
    }
}

TEST_F(DrmBanks, XmlBankIdsAreTheValueNamesAsElementTreeReadsThem)
{
    Fill();
    const std::string path = m_Dir.File("bank.xml");
    ASSERT_EQ(m_pManager->SaveBankFile(path.c_str(), 2, kDrmXmlBank), S_OK);
    // For each element that has both an id and a Name child, the script prints the tag, the id,
    // the name and whether the two are equal. An independent parser thus confirms both that the
    // file is well formed and that the ids are right.
    const std::string script = m_Dir.Write("read.py", R"(import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
for e in root.iter():
    n = e.find('Name')
    if n is not None and e.get('id') is not None:
        print(e.tag, e.get('id'), n.text or '', e.get('id') == (n.text or ''))
)");
    FILE* pPipe = popen(("python3 " + script + " " + path).c_str(), "r");
    ASSERT_NE(pPipe, nullptr);
    std::string out;
    char buffer[256];
    // fread returns 0 once the script has closed its end of the pipe, which ends the loop.
    while (size_t n = fread(buffer, 1, sizeof(buffer), pPipe))
        out.append(buffer, n);
    // pclose waits for the script and gives its exit status. A file ElementTree cannot parse ends
    // the script with an error and fails here.
    ASSERT_EQ(pclose(pPipe), 0) << out;
    // Sorted by name within each array; every details id is its name.
    for (const char* pszLine :
         {"XIntResourceDetails i.count i.count True", "XUintResourceDetails u.mask u.mask True",
          "XStringResourceDetails s.title s.title True", "XFloatResourceDetails f.speed f.speed True",
          "XVectorResourceDetails v.gravity v.gravity True", "XContainerResourceDetails k.box k.box True",
          "XContainerResourceDetails t.texts t.texts True", "XColorResourceDetails c.tint c.tint True"})
        EXPECT_NE(out.find(pszLine), std::string::npos) << pszLine << "\n" << out;
    // The script prints "False" for an id that differs from its name, so this one search covers
    // the elements the list above does not mention.
    EXPECT_EQ(out.find("False"), std::string::npos) << out;
    // The container values are named after their details.
    const std::string text = m_Dir.Read("bank.xml");
    // This container has no name of its own, so its id is the name of its details with a number
    // added.
    EXPECT_NE(text.find("id='k.box-0'"), std::string::npos);
    EXPECT_NE(text.find("<XDataBank id='id-0'>"), std::string::npos);
}

TEST_F(DrmBanks, LoadingAgainUpdatesOnlyWhatChangedAndRefusesWithoutTheUpdateFlag)
{
    Fill();
    const std::vector<uint8_t> bytes = SaveToBytes(2);
    // Into a fresh manager first: its string tables are then containers.
    Remake("6050", "128");
    ASSERT_EQ(m_pManager->LoadBankFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), 2, kDrmUpdateExisting),
              S_OK);
    // The format bits are 0 because this bank came from memory, so i.count is left with just its
    // own 0x100.
    ExpectFilled(2, 0);
    std::vector<UpdateHookInfo*> hooks;
    for (const char* pszName : {"i.count", "u.mask", "f.speed", "v.gravity", "c.tint", "s.title", "t.texts", "k.box"})
    {
        // The slot is pushed first so that AddUpdateHook can write the handle straight into it.
        // Its address is good for this call alone, since the next push_back may move the vector.
        hooks.push_back(nullptr);
        ASSERT_EQ(m_pManager->AddUpdateHook(XString(pszName), &CountHook, nullptr, &hooks.back()), S_OK);
    }
    XContainer *pBefore = nullptr, *pBoxBefore = nullptr;
    ASSERT_EQ(m_pManager->GetData(XString("t.texts"), &pBefore), S_OK);
    // The load below replaces this container, so pBoxBefore is afterwards just compared as an
    // address and not read through.
    ASSERT_EQ(m_pManager->GetData(XString("k.box"), &pBoxBefore), S_OK);
    // Reset after the hooks are in place, so the count covers the second load alone.
    g_nHookCalls = 0;
    ASSERT_EQ(m_pManager->LoadBankFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), 2, kDrmUpdateExisting),
              S_OK);
    // Equal plain values stay; the string table is copied into the stored
    // container and calls its hook; a container is replaced by the bank's
    // object without hooks.
    EXPECT_EQ(g_nHookCalls, 1);
    XContainer* pAfter = nullptr;
    ASSERT_EQ(m_pManager->GetData(XString("t.texts"), &pAfter), S_OK);
    EXPECT_EQ(pAfter, pBefore);
    ASSERT_EQ(m_pManager->GetData(XString("k.box"), &pAfter), S_OK);
    EXPECT_NE(pAfter, pBoxBefore);
    EXPECT_TRUE(QorIsKindOf<XPalette>(pAfter));
    {
        AssertCatcher asserts;
        g_nHookCalls = 0;
        // Without the update flag all eight names are already taken. The load as a whole still
        // succeeds, the stored values stay, and the six that are not containers (int, uint, float,
        // vector, colour, string) report once each, which gives the 6 below.
        EXPECT_EQ(m_pManager->LoadBankFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), 2, 0), S_OK);
        EXPECT_EQ(asserts.Count(), 6u); // the containers refuse without a report
        EXPECT_EQ(g_nHookCalls, 0);
    }
    for (UpdateHookInfo* pHook : hooks)
        pHook->Release();
    // LoadBank from a caller's stream uses section 0 and keeps sections.
    IXObjectInputStream* pReader = static_cast<IXObjectInputStream*>(XBinaryObjectIn::QorCreate());
    pReader->AddRef();
    XMemoryStream* pStream = XMemoryStream::CreateFromData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    pStream->AddRef();
    pReader->SetStream(pStream);
    // Removing one value gives LoadBank something new to enter. f.speed then lands in section 0,
    // while i.count, still present, stays in section 2.
    ASSERT_EQ(m_pManager->RemoveData(XString("f.speed")), S_OK);
    EXPECT_EQ(m_pManager->LoadBank(pReader), S_OK);
    IXDataResourceDescriptor* pResource = nullptr;
    ASSERT_EQ(m_pManager->GetResource(XString("f.speed"), &pResource), S_OK);
    EXPECT_EQ(pResource->GetSection(), 0u);
    ASSERT_EQ(m_pManager->GetResource(XString("i.count"), &pResource), S_OK);
    EXPECT_EQ(pResource->GetSection(), 2u);
    pResource->Release();
    pStream->Release();
    pReader->Release();
}

TEST_F(DrmBanks, AnEmptySectionSavesAnEmptyBank)
{
    Fill();
    // Nothing was put into section 9.
    const std::vector<uint8_t> bytes = SaveToBytes(9);
    IXSerializable* pRoot = nullptr;
    // Loaded as a plain object without the manager, so the bank's arrays can be looked at
    // directly.
    ASSERT_EQ(QorLoadObjectMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), &pRoot), S_OK);
    // pBank is another view of the object pRoot refers to, so releasing pRoot at the end is
    // enough.
    auto* pBank = QorDynamicCast<XDataBank>(pRoot);
    ASSERT_NE(pBank, nullptr);
    for (const QorMFMember* pArray : {&pBank->m_IntResources, &pBank->m_UintResources, &pBank->m_StringResources,
                                      &pBank->m_FloatResources, &pBank->m_VectorResources,
                                      &pBank->m_ContainerResources, &pBank->m_StringTableResources,
                                      &pBank->m_ColorResources})
        EXPECT_EQ(pArray->GetCount(), 0u);
    pRoot->Release();
}

TEST_F(DrmBanks, BadBanksRaiseTheirErrorLevels)
{
    Fill();
    const std::string good = m_Dir.File("good.xml");
    ASSERT_EQ(m_pManager->SaveBankFile(good.c_str(), 2, kDrmXmlBank), S_OK);
    const std::string text = m_Dir.Read("good.xml");
    // Changes the first match in a copy of the good bank. A missing match is a test failure,
    // because the case would otherwise run on an unchanged bank.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = text;
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            s.replace(at, from.size(), to);
        return s;
    };
    // Changes every match. A class name stands in both the opening and the closing tag, so
    // changing one alone would break the XML instead of naming an unknown class. The search
    // resumes behind the inserted text, so a replacement that contained the search text would not
    // loop forever.
    auto replacedAll = [&](const std::string& from, const std::string& to) {
        std::string s = text;
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
            s.replace(at, from.size(), to);
        return s;
    };
    // A root that is some other container.
    XStringTable* pTable = MakeTable({u"x"});
    // A readable binary archive whose root is a string table, so the case fails on the type of the
    // root and not on the format. The temporary QorPtr holds the writer until the end of the
    // statement, that is, through the whole save.
    std::vector<uint8_t> other = SaveToMemory<std::vector<uint8_t>>(
        QorPtr<IXObjectOutputStream>(static_cast<IXObjectOutputStream*>(XBinaryObjectOut::QorCreate())).Get(), pTable,
        nullptr);
    pTable->Release();
    const struct
    {
        const char* pszWhat;
        std::string path;
        uint32_t uFlags;
        // The level is separate from the result: a missing field and an unread item leave the load
        // successful and still raise 4 and 5.
        int32_t nLevel;
        int nFails; // 1 fails, 0 succeeds, -1 either (the reader's own choice)
    } aCases[] = {
        {"missing file", m_Dir.File("absent.xml"), kDrmXmlBank, 2, 1},
        {"no format", good, 0, 1, 1},
        {"not a bank", m_Dir.Write("other.bin", std::string(other.begin(), other.end())), kDrmBinaryBank, 1, 1},
        {"not an archive", m_Dir.Write("junk.xml", "<qorArchive><qorObjects>"), kDrmXmlBank, 1, 1},
        {"unknown class", m_Dir.Write("class.xml", replacedAll("XFloatResourceDetails", "XNoSuchDetails")), kDrmXmlBank,
         3, -1},
        {"missing field",
         m_Dir.Write("field.xml", replaced("<Value>-12</Value>", "")), kDrmXmlBank, 4, 0},
        {"unread item", m_Dir.Write("item.xml", replaced("<Value>-12</Value>", "<Value>-12</Value><Extra>1</Extra>")),
         kDrmXmlBank, 5, 0},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszWhat);
        // A fresh manager for each case, so neither an earlier error level nor an earlier value
        // can decide the outcome.
        Remake("6050", "128");
        AssertCatcher asserts;
        const HRESULT hr = m_pManager->LoadBankFile(c.path.c_str(), 0, c.uFlags | kDrmUpdateExisting);
        // A negative nFails leaves the result open and checks the level alone.
        if (c.nFails >= 0)
        {
            EXPECT_EQ(XFAILED(hr), c.nFails == 1) << std::hex << hr;
        }
        EXPECT_EQ(m_pManager->GetErrorLevel(), c.nLevel) << m_pManager->GetErrorLog();
    }
}

TEST_F(DrmBanks, ASaveThatFailsReportsItAndLeavesTheOldFileWhole)
{
    Fill();
    const std::string path = m_Dir.File("bank.xml");
    ASSERT_EQ(m_pManager->SaveBankFile(path.c_str(), 2, kDrmXmlBank), S_OK);
    // The file's text before the failing save, for comparison afterwards.
    const std::string before = m_Dir.Read("bank.xml");
    // XML cannot carry a control character: the writer refuses.
    ASSERT_EQ(m_pManager->SetData(XString("s.bad"), "bell\x07", 2, 0), S_OK);
    EXPECT_TRUE(XFAILED(m_pManager->SaveBankFile(path.c_str(), 2, kDrmXmlBank)));
    // A failed save must not touch the file already at that path, neither emptying it nor leaving
    // half a bank in it.
    EXPECT_EQ(m_Dir.Read("bank.xml"), before);
    AssertCatcher asserts;
    // Flags of 0 name neither form, so the save is refused with a report. The catcher starts after
    // the XML failure, so the count of 1 belongs to this call.
    EXPECT_EQ(m_pManager->SaveBankFile(path.c_str(), 2, 0), E_FAIL);
    EXPECT_EQ(asserts.Count(), 1u);
    // The folders in this path do not exist, so the file cannot be created.
    EXPECT_TRUE(XFAILED(m_pManager->SaveBankFile(m_Dir.File("no/such/folder/bank.bin").c_str(), 2, kDrmBinaryBank)));
    // The binary form carries any bytes.
    EXPECT_EQ(m_pManager->SaveBankFile(m_Dir.File("bank.bin").c_str(), 2, kDrmBinaryBank), S_OK);
}

// A bank read from a file may make a value refer back to itself, directly
// or through others; such a value can never be freed, so the reader
// refuses it with a report, enters the others, and leaves no object of the
// bank alive once the manager shuts down.
TEST_F(DrmBanks, AValueThatRefersBackToItselfIsRefusedAndNothingOutlivesTheShutdown)
{
    // Container details make the cycles: each holds one counted reference.
    auto Details = [](const char* pszName, XContainer* pValue) {
        // Returns details with one reference owned by the caller; m_pValue holds a further one on
        // the value. The test collects the results in "made" and releases them from there.
        auto* p = QorCreateInstance<XContainerResourceDetails>();
        p->AddRef();
        p->m_strName = pszName;
        p->m_pValue.Set(pValue);
        return p;
    };
    struct Case
    {
        const char* pszWhat;
        // The name that must be missing after the load and must appear in the error log.
        const char* pszRefused; // the entry whose value reaches a cycle
    } cases[] = {
        {"its own value", "k.self"}, {"each the other's value", "k.pair"},     {"the bank as a value", "k.bank"},
        {"a child refers to its parent", "k.parent"}, {"a value that reaches a cycle", "k.reaches"},
    };
    for (const Case& c : cases)
    {
        for (uint32_t uFormat : {kDrmBinaryBank, kDrmXmlBank})
        {
            SCOPED_TRACE(std::string(c.pszWhat) + (uFormat == kDrmBinaryBank ? ", binary" : ", XML"));
            Remake("6050", "128");
            XDataBank* pBank = QorCreateInstance<XDataBank>();
            pBank->AddRef();
            // Beside the refused value: a plain one, and one whose container
            // holds another, both entered.
            XPalette* pPalette = QorCreateInstance<XPalette>();
            // The order in "made" matters, because entries are later picked by index: 0 is k.box,
            // 1 the unnamed details holding a palette, 2 is k.nested with entry 1 as its value.
            std::vector<XContainerResourceDetails*> made = {Details("k.box", pPalette)};
            made.push_back(Details("", QorCreateInstance<XPalette>()));
            made.push_back(Details("k.nested", made.back()));
            // Starts without a value, because a cycle can be closed only once its objects exist.
            XContainerResourceDetails* pRefused = Details(c.pszRefused, nullptr);
            made.push_back(pRefused);
            const std::string what = c.pszWhat;
            if (what == "its own value")
                pRefused->m_pValue.Set(pRefused);
            else if (what == "each the other's value")
            {
                // k.other is not added to the bank itself; the reader meets it just through the
                // value of k.pair.
                made.push_back(Details("k.other", pRefused));
                pRefused->m_pValue.Set(made.back());
            }
            else if (what == "the bank as a value")
                pRefused->m_pValue.Set(pBank);
            else if (what == "a child refers to its parent")
            {
                // Parent and child refer to each other, and k.parent points at the parent from
                // outside. The refused entry is thus not a member of the loop.
                made.push_back(Details("", nullptr));
                XContainerResourceDetails* pParent = made.back();
                made.push_back(Details("", pParent));
                pParent->m_pValue.Set(made.back());
                pRefused->m_pValue.Set(pParent);
            }
            else
            {
                // The loop is one details object holding itself, with another in front of it.
                // k.reaches gets there in two steps, so checking an entry's direct value alone
                // would miss it.
                made.push_back(Details("", nullptr));
                made.back()->m_pValue.Set(made.back());
                made.push_back(Details("", made.back()));
                pRefused->m_pValue.Set(made.back());
            }
            for (XContainerResourceDetails* p : {made[0], made[2], pRefused})
                ASSERT_EQ(XDataBank::AddDetails(pBank, p), S_OK);
            IXObjectOutputStream* pWriter =
                uFormat == kDrmBinaryBank ? static_cast<IXObjectOutputStream*>(XBinaryObjectOut::QorCreate())
                                          : static_cast<IXObjectOutputStream*>(XXmlObjectOut::QorCreate());
            // Starts as a failure, so the assertion below passes only if the save itself reports
            // success. Writing a cyclic graph has to work; refusing it is the reader's part.
            HRESULT hr = E_FAIL;
            const std::vector<uint8_t> bytes =
                SaveToMemory<std::vector<uint8_t>>(QorPtr<IXObjectOutputStream>(pWriter).Get(), pBank, &hr);
            ASSERT_EQ(hr, S_OK);
            // The graph made here goes as well.
            pBank->ClearReferences();
            // The references in a cycle are counted, so Release alone would leave those objects
            // holding each other. All links are cut first, while "made" still keeps every object
            // alive, and the releases follow in a second loop.
            for (XContainerResourceDetails* p : made)
                p->ClearReferences();
            for (XContainerResourceDetails* p : made)
                p->Release();
            pBank->Release();

            XMemoryStream* pStream =
                XMemoryStream::CreateFromData(bytes.data(), static_cast<uint32_t>(bytes.size()));
            pStream->AddRef();
            // Clears earlier errors, so the level and log checked below come from this load.
            m_pManager->ClearErrors();
            // The load succeeds even though one entry is refused; that shows in the error level
            // and the log.
            EXPECT_EQ(m_pManager->LoadBankStream(pStream, 1, uFormat | kDrmUpdateExisting), S_OK);
            pStream->Release();
            XContainer* pValue = nullptr;
            ASSERT_EQ(m_pManager->GetData(XString("k.box"), &pValue), S_OK);
            EXPECT_TRUE(QorIsKindOf<XPalette>(pValue));
            ASSERT_EQ(m_pManager->GetData(XString("k.nested"), &pValue), S_OK);
            // Here the value is itself a details object. Nesting is accepted as long as it does
            // not lead back to itself.
            auto* pNested = QorDynamicCast<XContainerResourceDetails>(pValue);
            ASSERT_NE(pNested, nullptr);
            EXPECT_TRUE(QorIsKindOf<XPalette>(pNested->m_pValue.Get()));
            uint32_t uType = 0;
            // The refused name must be absent altogether, not present with an empty value.
            EXPECT_EQ(m_pManager->GetDataType(XString(c.pszRefused), &uType), E_FAIL);
            EXPECT_EQ(m_pManager->GetErrorLevel(), 4);
            const std::string log = m_pManager->GetErrorLog();
            EXPECT_NE(log.find(std::string("the value of \"") + c.pszRefused + "\" refers back to itself"),
                      std::string::npos)
                << log;
            // The manager holds the entered values, so objects can be counted against the earlier
            // number only after it shuts down. An object of the refused cycle left alive would
            // make the count too high.
            m_pManager->Shutdown();
            EXPECT_EQ(LiveDrmObjects(), m_uLiveBefore);
            // Brings the manager up again for the Remake of the next round and for the fixture's
            // own clean-up.
            m_pManager->Initialise();
        }
    }
}
} // namespace
