#include "xcrypt/XCryptSymKeyFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TempDir.h"
#include "xbase/QorClassManager.h"
#include "xbase/QorPtr.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMemStorage.h"
#include "xcrypt/CryptTestUtil.h"
#include "xcrypt/XAes256.h"

namespace
{
const uint8_t kKey[32] = {'p', 'a', 's', 's', 'p', 'h', 'r', 'a', 's', 'e'}; // passphrase, NUL, zeros

class SymKeyFile : public CryptClassesTest
{
protected:
    void SetUp() override
    {
        CryptClassesTest::SetUp();
        m_Aes.SetKey(kKey);
        for (int i = 0; i < 100; ++i)
            m_Plain.push_back(static_cast<char>('A' + i % 26));
    }

    // The bytes the engine's counter mode makes of the text with counter n.
    std::string Encipher(const std::string& text, uint32_t counter) const
    {
        std::string out(text.size(), '\0');
        m_Aes.Crypt(counter, 0, text.data(), out.data(), text.size());
        return out;
    }

    XAes256 m_Aes;
    std::string m_Plain;
    TempDir m_Dir;
};
} // namespace

TEST_F(SymKeyFile, WholeFileReadsBackOnlyWithTheSameCalls)
{
    // Enciphered as one write of 100 bytes: counter 100.
    std::string path = m_Dir.Write("archive.bin", Encipher(m_Plain, 100));
    QorPtr<XCryptSymKeyFile> f(new XCryptSymKeyFile);
    ASSERT_EQ(f->Open(path.c_str(), kKey), S_OK);
    XStreamStats st{};
    ASSERT_EQ(f->Stat(&st), S_OK);
    EXPECT_EQ(st.nSize, 100u);

    std::string got(100, '\0');
    uint32_t nRead = 0;
    ASSERT_EQ(f->Read(got.data(), 100, &nRead), S_OK);
    EXPECT_EQ(nRead, 100u);
    EXPECT_EQ(got, m_Plain);

    // Two reads of 50 use counter 50 twice: other bytes.
    ASSERT_EQ(f->Seek(0, kSeekSet, nullptr), S_OK);
    std::string half(100, '\0');
    ASSERT_EQ(f->Read(half.data(), 50, nullptr), S_OK);
    ASSERT_EQ(f->Read(half.data() + 50, 50, nullptr), S_OK);
    EXPECT_NE(half, m_Plain);
    EXPECT_EQ(f->Close(), S_OK);
    EXPECT_EQ(f->Close(), E_FAIL);
}

TEST_F(SymKeyFile, CounterIsTheCallsByteCount)
{
    // 16 bytes: counter block 16, keystream from its byte 0; 20 bytes:
    // counter block 20, keystream from its byte 4.
    for (uint32_t n : {16u, 20u})
    {
        QorPtr<XMemoryStream> mem(XMemoryStream::CreateInstance());
        QorPtr<XCryptSymKeyFile> f(new XCryptSymKeyFile);
        f->AttachStream(mem.Get(), kKey);
        std::vector<uint8_t> zeros(n, 0);
        ASSERT_EQ(f->Write(zeros.data(), n, nullptr), S_OK);

        uint8_t block[16], ks[16];
        XAes256::MakeCounterBlock(n, block);
        m_Aes.EncryptBlock(block, ks);
        XStreamBuffer b{};
        mem->GetBuffer(&b);
        const uint8_t* written = static_cast<const uint8_t*>(b.pBuffer);
        const uint32_t k = n % 16;
        EXPECT_EQ(0, std::memcmp(written, ks + k, 16 - k)) << n;

        // And it reads back with the same call.
        mem->Seek(0, kSeekSet, nullptr);
        std::vector<uint8_t> back(n, 0xFF);
        ASSERT_EQ(f->Read(back.data(), n, nullptr), S_OK);
        EXPECT_EQ(back, zeros);
    }
}

TEST_F(SymKeyFile, InterfacesAndCallsWithoutAFile)
{
    QorPtr<XCryptSymKeyFile> f(new XCryptSymKeyFile);
    EXPECT_EQ(f->Flush(), E_NOTIMPL);
    uint8_t buf[4];
    EXPECT_EQ(f->Read(buf, 4, nullptr), E_FAIL);
    EXPECT_EQ(f->Write(buf, 4, nullptr), E_FAIL);
    EXPECT_EQ(f->Seek(0, kSeekSet, nullptr), E_FAIL);
    XStreamStats st{};
    EXPECT_EQ(f->Stat(&st), E_FAIL);

    void* p = nullptr;
    EXPECT_EQ(f->QueryInterface(IID_IXExtendedStream, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    ASSERT_EQ(f->QueryInterface(IID_IXStream, &p), S_OK);
    static_cast<IXStream*>(p)->Release();
    ASSERT_EQ(f->QueryInterface(IID_IXSequentialStream, &p), S_OK);
    static_cast<IXSequentialStream*>(p)->Release();

    // A missing file gives the storage's code and leaves no stream behind.
    HRESULT hr = f->Open(m_Dir.File("missing.bin").c_str(), kKey);
    EXPECT_TRUE(XFAILED(hr));
    EXPECT_EQ(f->Close(), E_FAIL);

    // An opened file stream can flush.
    std::string path = m_Dir.Write("x.bin", "abcd");
    ASSERT_EQ(f->Open(path.c_str(), kKey), S_OK);
    EXPECT_EQ(f->Flush(), S_OK);
}

// The file is deciphered in the caller's buffer: a read past the end gives
// the bytes there are, and the rest of the buffer is the deciphered zeros
// whatever it held before.
TEST_F(SymKeyFile, ShortReadLeavesDecipheredZerosPastTheEnd)
{
    std::string path = m_Dir.Write("short.bin", Encipher(m_Plain.substr(0, 40), 64));
    QorPtr<XCryptSymKeyFile> f(new XCryptSymKeyFile);
    ASSERT_EQ(f->Open(path.c_str(), kKey), S_OK);
    std::string got(64, '\xEE');
    uint32_t nRead = 0;
    ASSERT_EQ(f->Read(got.data(), 64, &nRead), S_OK);
    EXPECT_EQ(nRead, 40u);
    EXPECT_EQ(got.substr(0, 40), m_Plain.substr(0, 40));
    EXPECT_EQ(got.substr(40), Encipher(std::string(64, '\0'), 64).substr(40));
}
