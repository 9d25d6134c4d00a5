// Object-file loading, with a small reader standing in for the binary object
// reader: it reads "OBJ1", a 32-bit length and that many payload bytes, and
// returns one object holding the payload.
#include "xbase/XBufferedStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/TempDir.h"
#include "xbase/QorPtr.h"
#include "xbase/Rezur.h"
#include "xbase/Win32Storage.h"
#include "xbase/XConfigDb.h"

namespace
{
// The object that TestReader produces. It only carries the payload for comparison; its own
// serialisation methods are stubs, because the reader fills m_Payload directly.
class PayloadObject : public QorObject<IXSerializable, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(PayloadObject)
    QOR_BEGIN_INTERFACE_MAP(PayloadObject)
        QOR_INTERFACE_ENTRY(IXSerializable)
    QOR_END_INTERFACE_MAP()

public:
    QorClass* GetClass() override { return nullptr; }
    HRESULT Write(IXObjectOutputStream*) override { return E_NOTIMPL; }
    HRESULT Read(IXObjectInputStream*) override { return E_NOTIMPL; }
    std::string m_Payload;
};

// Counts calls across loads; SetUp sets it back to 0, so each test starts afresh.
int g_nProgressCalls = 0;
void CountProgress() { ++g_nProgressCalls; }

// Supplies the whole body of an interface method that these tests do not need. Such a call answers
// E_NOTIMPL, so a loader that came to depend on one would get a failure code, not a made-up value.
#define NOT_USED(...) \
    override { return E_NOTIMPL; }

// Stands in for the binary object reader. The loader creates it through the registry, hands it a
// stream and asks for one object; the static members let a test see what happened after the reader
// itself is gone.
class TestReader : public QorObject<IXObjectInputStream, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(TestReader)
    QOR_BEGIN_INTERFACE_MAP(TestReader)
        QOR_INTERFACE_ENTRY(IXObjectInputStream)
    QOR_END_INTERFACE_MAP()

public:
    // Counts constructions, which shows whether a load got as far as making a reader.
    static int s_nCreated;
    // Describes the stream given to the latest SetStream call, whichever reader received it.
    static bool s_bLastInputWasBuffered;
    TestReader() { ++s_nCreated; }
    ~TestReader() override
    {
        if (m_pStream)
            m_pStream->Release();
    }

    HRESULT SetStream(IXStream* p) override
    {
        // The new stream is referenced before the old one is released, so passing the same stream
        // twice cannot destroy it in between.
        if (p)
            p->AddRef();
        if (m_pStream)
            m_pStream->Release();
        m_pStream = p;
        // The buffered stream answers IXStream only.
        void* pSeq = nullptr;
        // Failure to get IXSequentialStream is what marks the input as buffered. If
        // XBufferedStream ever answered that interface too, this test of its identity would stop
        // working. A successful query hands out a reference, which is given back at once.
        s_bLastInputWasBuffered = XFAILED(p->QueryInterface(IID_IXSequentialStream, &pSeq));
        if (pSeq)
            static_cast<IXUnknown*>(pSeq)->Release();
        return S_OK;
    }
    HRESULT SetProgressCallback(XObjectProgressCallback pfn) override
    {
        m_pfnProgress = pfn;
        return S_OK;
    }
    // Parses tag, length and payload in that order, and stores to the out pointer only when all
    // three are complete. After a failure the caller's pointer is therefore unchanged, and no
    // progress call is made.
    HRESULT ReadObject(IXSerializable** pp, const char*) override
    {
        char magic[4];
        uint32_t n = 0, len = 0;
        m_pStream->Read(magic, 4, &n);
        if (n != 4 || std::memcmp(magic, "OBJ1", 4) != 0)
            return E_FAIL;
        m_pStream->Read(&len, 4, &n);
        // The limit, 1 << 24 = 16777216 bytes, is tested before the string is allocated, so a
        // damaged length cannot ask for gigabytes.
        if (n != 4 || len > (1u << 24))
            return E_FAIL;
        std::string payload(len, '\0');
        m_pStream->Read(payload.data(), len, &n);
        if (n != len)
            return E_FAIL;
        PayloadObject* pObj = new PayloadObject;
        pObj->m_Payload = payload;
        // This reference belongs to the caller, who must release it.
        pObj->AddRef();
        // An object already in the out slot is released, so callers must pass either null or a
        // pointer they own, not an uninitialised one.
        if (*pp)
            (*pp)->Release();
        *pp = pObj;
        // One call per object read, which makes the progress count equal the number of successful
        // loads.
        if (m_pfnProgress)
            m_pfnProgress();
        return S_OK;
    }

    HRESULT BeginAttributes(const char*, uint32_t) NOT_USED()
    HRESULT EndAttributes(const char*) NOT_USED()
    HRESULT ReadInterface(void**, REFGUID, const char*) NOT_USED()
    HRESULT ReadObjectArray(IXSerializable**, uint32_t, const char*) NOT_USED()
    HRESULT AddPostLoadCallback(void*, XPostLoadCallback, int32_t) NOT_USED()
    HRESULT ReadGuid(GUID*, const char*) NOT_USED()
    HRESULT ReadString(XString*, const char*) NOT_USED()
    HRESULT ReadFloat64(double*, const char*) NOT_USED()
    HRESULT ReadFloat32(float*, const char*) NOT_USED()
    HRESULT ReadUint64(uint64_t*, const char*) NOT_USED()
    HRESULT ReadInt64(int64_t*, const char*) NOT_USED()
    HRESULT ReadUint32(uint32_t*, const char*) NOT_USED()
    HRESULT ReadInt32(int32_t*, const char*) NOT_USED()
    HRESULT ReadUint16(uint16_t*, const char*) NOT_USED()
    HRESULT ReadInt16(int16_t*, const char*) NOT_USED()
    HRESULT ReadUint8(uint8_t*, const char*) NOT_USED()
    HRESULT ReadInt8(int8_t*, const char*) NOT_USED()
    HRESULT ReadGuidArray(GUID*, uint32_t, const char*) NOT_USED()
    HRESULT ReadStringArray(XString*, uint32_t, const char*) NOT_USED()
    HRESULT ReadFloat64Array(double*, uint32_t, const char*) NOT_USED()
    HRESULT ReadFloat32Array(float*, uint32_t, const char*) NOT_USED()
    HRESULT ReadUint64Array(uint64_t*, uint32_t, const char*) NOT_USED()
    HRESULT ReadInt64Array(int64_t*, uint32_t, const char*) NOT_USED()
    HRESULT ReadUint32Array(uint32_t*, uint32_t, const char*) NOT_USED()
    HRESULT ReadInt32Array(int32_t*, uint32_t, const char*) NOT_USED()
    HRESULT ReadUint16Array(uint16_t*, uint32_t, const char*) NOT_USED()
    HRESULT ReadInt16Array(int16_t*, uint32_t, const char*) NOT_USED()
    HRESULT ReadUint8Array(uint8_t*, uint32_t, const char*) NOT_USED()
    HRESULT ReadInt8Array(int8_t*, uint32_t, const char*) NOT_USED()
    HRESULT ReadBoolArray(bool*, uint32_t, const char*) NOT_USED()
    HRESULT ReadBool(bool*, const char*) NOT_USED()
    HRESULT ReadEnum(uint32_t*, const char* const*, const char*) NOT_USED()
    HRESULT ReadEnumArray(uint32_t*, uint32_t, const char* const*, const char*) NOT_USED()
    HRESULT ReadBytes(void*, uint32_t, const char*) NOT_USED()
    HRESULT ReadChunk(const void*, uint32_t, const char*) NOT_USED()
    HRESULT ReadArrayCount(uint32_t*, const char*) NOT_USED()
    HRESULT SetInputHook(IXObjectInputHook*) NOT_USED()
    HRESULT SetTypeResolver(IXTypeResolver*) NOT_USED()
    bool IsTextFormat() override { return false; }
    uint8_t GetClassVersion(QorClass*) override { return 0; }

private:
    IXStream* m_pStream = nullptr;
    XObjectProgressCallback m_pfnProgress = nullptr;
};
int TestReader::s_nCreated = 0;
bool TestReader::s_bLastInputWasBuffered = false;
} // namespace

QOR_IMPLEMENT_CLASS(TestReader, TestReader, &CLSID_XBinaryObjectIn, nullptr)

namespace
{
// Builds the image that TestReader expects. The length is copied in the machine's own byte order,
// as the reader takes it back; Archive("x") is 4 + 4 + 1 = 9 bytes.
std::string Archive(const std::string& payload)
{
    uint32_t len = static_cast<uint32_t>(payload.size());
    return "OBJ1" + std::string(reinterpret_cast<const char*>(&len), 4) + payload;
}

// Puts the stand-in reader (in place of any real reader class) and the
// buffered stream into the registry for one test, and restores the registry
// and the configuration table afterwards.
class QorLoadObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Rezur* pRezur = QorGetRezur();
        m_pDisplaced = pRezur->FindClass(&CLSID_XBinaryObjectIn);
        if (m_pDisplaced == &TestReader::c_class)
            m_pDisplaced = nullptr;
        if (m_pDisplaced)
            pRezur->UnregisterClass(m_pDisplaced);
        // Only classes that were absent are registered and remembered, so TearDown removes just
        // what this test added.
        for (QorClass* p : {static_cast<QorClass*>(&TestReader::c_class), static_cast<QorClass*>(&XBufferedStream::c_class)})
            if (!pRezur->FindClass(p->GetClassGuid()))
            {
                pRezur->RegisterClass(p);
                m_Registered.push_back(p);
            }
        TestReader::s_nCreated = 0;
        g_nProgressCalls = 0;
    }
    void TearDown() override
    {
        for (QorClass* p : m_Registered)
            QorGetRezur()->UnregisterClass(p);
        if (m_pDisplaced)
            QorGetRezur()->RegisterClass(m_pDisplaced);
        // Tests install tables with static storage inside their own functions; null goes back to
        // the compiled-in table for later tests.
        XConfigDb::SetTable(nullptr);
        QorResetDefaultStorage();
    }
    // The reader class found under the id before the test, or null if there was none to put back.
    QorClass* m_pDisplaced = nullptr;
    std::vector<QorClass*> m_Registered;
    TempDir m_Dir;
};
} // namespace

TEST_F(QorLoadObjectTest, FileThroughBufferOrDirectAsConfigured)
{
    std::string payload(150000, 'p'); // more than two buffer windows
    // One odd byte far from the start breaks the uniform fill, so a buffer window that is repeated
    // or misplaced changes the comparison.
    payload[100000] = 'Q';
    std::string path = m_Dir.Write("scene.xob", Archive(payload));
    static const XConfigEntry kOff[] = {{"QOR.FileBuffering", "0"}, {nullptr, nullptr}};
    // A table without the buffering entry: the default must be buffered, just as with the
    // compiled-in table.
    static const XConfigEntry kAbsent[] = {{"Core.Other", "5"}, {nullptr, nullptr}};
    struct Case
    {
        const XConfigEntry* pTable; // null: the compiled-in table
        bool bBuffered;
    } cases[] = {{nullptr, true}, {kAbsent, true}, {kOff, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bBuffered);
        XConfigDb::SetTable(c.pTable);
        IXSerializable* pRoot = nullptr;
        ASSERT_EQ(QorLoadObjectFile(path.c_str(), &pRoot, &CountProgress), S_OK);
        ASSERT_NE(pRoot, nullptr);
        EXPECT_EQ(static_cast<PayloadObject*>(pRoot)->m_Payload, payload);
        EXPECT_EQ(TestReader::s_bLastInputWasBuffered, c.bBuffered);
        EXPECT_EQ(pRoot->Release(), 0u); // the caller holds the only reference
    }
    // Three cases, one successful load each, so one progress call each.
    EXPECT_EQ(g_nProgressCalls, 3);
}

TEST_F(QorLoadObjectTest, MissingFileAndBadData)
{
    IXSerializable* pRoot = nullptr;
    EXPECT_EQ(QorLoadObjectFile(m_Dir.File("absent.xob").c_str(), &pRoot, nullptr), XE_STREAM_OPEN_FAILED);
    EXPECT_EQ(pRoot, nullptr);
    EXPECT_EQ(TestReader::s_nCreated, 0); // no reader for a file that is not there

    // Eight bytes, enough for tag and length, so the load fails on the wrong tag and not for lack
    // of data.
    std::string bad = m_Dir.Write("bad.xob", "OBJ2....");
    EXPECT_EQ(QorLoadObjectFile(bad.c_str(), &pRoot, nullptr), E_FAIL);
    EXPECT_EQ(pRoot, nullptr);
    // Unlike the absent file, this one opens, so a reader is made before the bad tag is noticed.
    EXPECT_EQ(TestReader::s_nCreated, 1);
}

TEST_F(QorLoadObjectTest, MemoryImageAlwaysThroughTheBuffer)
{
    // Buffering is switched off here to show that the setting, which governs files, has no effect
    // on memory images.
    static const XConfigEntry kOff[] = {{"QOR.FileBuffering", "0"}, {nullptr, nullptr}};
    XConfigDb::SetTable(kOff);
    std::string image = Archive("in memory");
    IXSerializable* pRoot = nullptr;
    ASSERT_EQ(QorLoadObjectMemory(image.data(), static_cast<uint32_t>(image.size()), &pRoot), S_OK);
    ASSERT_NE(pRoot, nullptr);
    EXPECT_TRUE(TestReader::s_bLastInputWasBuffered);
    EXPECT_EQ(static_cast<PayloadObject*>(pRoot)->m_Payload, "in memory");
    pRoot->Release();

    // Cleared because the object was just released, and so that the null check below proves the
    // failed load stored nothing.
    pRoot = nullptr;
    // Six bytes hold the tag and only two of the four length bytes, so the reader stops at n = 2.
    EXPECT_EQ(QorLoadObjectMemory(image.data(), 6, &pRoot), E_FAIL); // cut short
    EXPECT_EQ(pRoot, nullptr);
}

TEST_F(QorLoadObjectTest, NoReaderClassIsAFailure)
{
    QorGetRezur()->UnregisterClass(&TestReader::c_class);
    std::string path = m_Dir.Write("scene.xob", Archive("x"));
    IXSerializable* pRoot = nullptr;
    EXPECT_TRUE(XFAILED(QorLoadObjectFile(path.c_str(), &pRoot, nullptr)));
    EXPECT_EQ(pRoot, nullptr);
    // Puts the class back because TearDown will unregister it. The checks above are EXPECTs, which
    // carry on after a failure; an ASSERT could return before this line.
    QorGetRezur()->RegisterClass(&TestReader::c_class);
}
