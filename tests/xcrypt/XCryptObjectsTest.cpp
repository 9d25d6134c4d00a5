// The cipher toolkit's engine objects: creation by class GUID, their
// interfaces, the stored forms of numbers and keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/AssertCatcher.h"
#include "xbase/QorClassManager.h"
#include "xbase/QorPtr.h"
#include "xbase/Rezur.h"
#include "xbase/XMemStorage.h"
#include "xcrypt/CryptTestUtil.h"
#include "xcrypt/NumberTestUtil.h"
#include "xcrypt/XCryptPriKey.h"
#include "xcrypt/XCryptRandom.h"

namespace
{
// Adds to the registered classes a way to create objects by GUID, and empties the number cache
// after each test so that no freed numbers carry over into the next.
class CryptObjects : public CryptClassesTest
{
protected:
    // The cache is emptied last, so numbers released while the class manager shuts down would be
    // dropped too.
    void TearDown() override
    {
        CryptClassesTest::TearDown();
        XCryptNumber::FreeCache();
    }

    template <class I>
    QorPtr<I> Create(REFGUID rclsid)
    {
        I* p = nullptr;
        EXPECT_EQ(QorGetRezur()->CreateInstance(rclsid, QorIidOf<I>(), reinterpret_cast<void**>(&p)), S_OK);
        QorPtr<I> out;
        out.Attach(p);
        return out;
    }
};

// The text is 38 characters long, which with the terminator takes 39 of the 40 bytes.
std::string GuidText(const GUID& g)
{
    char buf[40];
    std::snprintf(buf, sizeof(buf), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

// Copies the whole content whatever the stream's position is, as the size comes from Stat. It can
// therefore be called straight after a Save, before rewinding.
std::vector<uint8_t> Bytes(XMemoryStream* s)
{
    XStreamStats st{};
    s->Stat(&st);
    XStreamBuffer b{};
    s->GetBuffer(&b);
    const uint8_t* p = static_cast<const uint8_t*>(b.pBuffer);
    return std::vector<uint8_t>(p, p + st.nSize);
}

QorPtr<XMemoryStream> StreamOf(const std::vector<uint8_t>& bytes)
{
    return QorPtr<XMemoryStream>(XMemoryStream::CreateFromData(bytes.data(), static_cast<uint32_t>(bytes.size())));
}

// Reads a little-endian word byte by byte, so the result does not depend on the host's byte order
// or on alignment. The caller makes sure that at + 3 is inside the data.
uint32_t WordAt(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}
} // namespace

TEST_F(CryptObjects, ClassesAreRegisteredUnderTheirGuids)
{
    // The GUID texts are written out a second time here, because objects are found by these
    // values: a changed digit in a definition must fail the test.
    struct Case { const char* name; const GUID* clsid; const GUID* iid; const char* clsidText; const char* iidText; } cases[] = {
        {"XCryptHasher", &CLSID_XCryptHasher, &IID_IXCryptHasher, "{DB3FBC73-068C-4B9D-A9DC-E522A31B626E}", "{8E84EE20-CCB5-4FD7-BC1D-24A55EA78214}"},
        {"XCryptSymKey", &CLSID_XCryptSymKey, &IID_IXCryptSymKey, "{9A2B6498-D611-4AC3-A41D-AC92105A8B47}", "{7D02AEAB-4B38-4BA0-B23E-BE2C88B71B3E}"},
        {"XCryptRandom", &CLSID_XCryptRandom, &IID_IXCryptRandom, "{FB9A303E-BA81-4376-8567-35860400D0AE}", "{8AA1358E-4E94-4F35-BED3-715E1A28B52F}"},
        {"XCryptPubKey", &CLSID_XCryptPubKey, &IID_IXCryptPubKey, "{3CC32C26-933C-4878-9817-CAC88CEF588D}", "{150F9F9F-226B-42E5-B039-598154C0383A}"},
        {"XCryptPriKey", &CLSID_XCryptPriKey, &IID_IXCryptPriKey, "{9A4B805F-BFBA-4BC8-AFE3-5C373A746222}", "{CB54291C-8190-4956-B188-2F620BED5FF6}"},
    };
    EXPECT_EQ(GuidText(*g_XCryptUnit.pGuid), "{12DEC324-7BD5-4EC7-854E-B65510D28A00}");
    EXPECT_STREQ(g_XCryptUnit.pszName, "XCrypt");
    for (const Case& c : cases)
    {
        EXPECT_EQ(GuidText(*c.clsid), c.clsidText) << c.name;
        EXPECT_EQ(GuidText(*c.iid), c.iidText) << c.name;
        QorClass* pClass = QorGetRezur()->FindClass(c.clsid);
        ASSERT_NE(pClass, nullptr) << c.name;
        EXPECT_STREQ(pClass->GetClassName(), c.name);

        IXUnknown* pUnk = QorGetRezur()->CreateInstance(*c.clsid);
        ASSERT_NE(pUnk, nullptr) << c.name;
        void* pOwn = nullptr;
        ASSERT_EQ(pUnk->QueryInterface(*c.iid, &pOwn), S_OK) << c.name;
        // Each class answers its own interface only.
        for (const Case& other : cases)
        {
            void* p = nullptr;
            if (other.iid != c.iid)
            {
                EXPECT_EQ(pUnk->QueryInterface(*other.iid, &p), E_NOINTERFACE) << c.name;
            }
        }
        static_cast<IXUnknown*>(pOwn)->Release();
    }

    // Every class the unit links is one of the five.
    int nLinked = 0;
    // The list holds the classes of other units as well, so it is filtered by unit. The name check
    // catches a class that is not in the table, and the count catches one that is absent.
    for (const QorClassRegistrar* p = QorGetClassRegistrars(); p; p = p->pNext)
    {
        if (p->pUnit != &g_XCryptUnit)
            continue;
        ++nLinked;
        bool bNamed = false;
        for (const Case& c : cases)
            bNamed = bNamed || std::string(c.name) == p->pClass->GetClassName();
        EXPECT_TRUE(bNamed) << p->pClass->GetClassName();
    }
    EXPECT_EQ(nLinked, 5);
    EXPECT_EQ(QorFindUnit("XCrypt"), &g_XCryptUnit);
}

TEST(CryptObjectsUnregistered, GenerationFailsWithoutItsClasses)
{
    // Only the private key's class is known: its helpers cannot be made.
    QorClassManager::Shutdown();
    // Shutdown has cleared what earlier tests registered, and the one class is added before
    // Initialise, the same order as in the fixture's SetUp.
    QorRegisterClass(&XCryptPriKey::c_class);
    QorClassManager::Initialise();
    IXCryptPriKey* p = nullptr;
    ASSERT_EQ(QorGetRezur()->CreateInstance(CLSID_XCryptPriKey, IID_IXCryptPriKey, reinterpret_cast<void**>(&p)), S_OK);
    // E_FAIL rather than E_INVALIDARG shows that the size was accepted and that the helpers were
    // what stopped it. No half-made public key may be left behind.
    EXPECT_EQ(p->Generate(64), E_FAIL);
    EXPECT_EQ(p->GetPublicKey(), nullptr);
    p->Release();
    QorClassManager::Shutdown();
}

TEST_F(CryptObjects, HasherAndSymKeyObjects)
{
    QorPtr<IXCryptHasher> h = Create<IXCryptHasher>(CLSID_XCryptHasher);
    uint8_t digest[32];
    h->Hash("abc", 3, digest);
    EXPECT_EQ(ToHex(digest, 32), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_STREQ(h->GetClass()->GetClassName(), "XCryptHasher");

    // Save then Load into another key gives identical ciphering.
    QorPtr<IXCryptSymKey> a = Create<IXCryptSymKey>(CLSID_XCryptSymKey);
    QorPtr<IXCryptSymKey> b = Create<IXCryptSymKey>(CLSID_XCryptSymKey);
    std::vector<uint8_t> key = FromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    a->SetKey(key.data());
    QorPtr<XMemoryStream> s(XMemoryStream::CreateInstance());
    ASSERT_EQ(a->Save(s.Get()), S_OK);
    // The stored form is the bare 32 key bytes, with no count or header in front.
    EXPECT_EQ(Bytes(s.Get()), key);
    // Save leaves the position at the end, so without this Load would find nothing to read.
    s->Seek(0, kSeekSet, nullptr);
    ASSERT_EQ(b->Load(s.Get()), S_OK);
    uint8_t ca[50], cb[50], zeros[50] = {};
    // Counter 7 starts inside a block, so the 50 bytes are split 9 + 16 + 16 + 9 and cover a
    // partial block at both ends.
    a->Encrypt(7, 0, zeros, ca, 50);
    b->Encrypt(7, 0, zeros, cb, 50);
    EXPECT_EQ(0, std::memcmp(ca, cb, 50));
    uint8_t block[16];
    b->EncryptBlock(FromHex("00112233445566778899aabbccddeeff").data(), block);
    EXPECT_EQ(ToHex(block, 16), "8ea2b7ca516745bfeafc49904b496089");
    b->Decrypt(7, 0, ca, cb, 50);
    EXPECT_EQ(0, std::memcmp(cb, zeros, 50));

    // A short stored key is refused and the key kept; a null key is reported.
    QorPtr<XMemoryStream> shortKey = StreamOf(std::vector<uint8_t>(20, 0xAA));
    // Only 20 of the 32 bytes are there, so Load has to have them all before it replaces the key
    // in use.
    EXPECT_EQ(b->Load(shortKey.Get()), E_FAIL);
    EXPECT_EQ(0, std::memcmp(b->GetKey(), key.data(), 32));
    AssertCatcher catcher;
    b->SetKey(nullptr);
    EXPECT_EQ(catcher.Count(), 1u);
    EXPECT_EQ(0, std::memcmp(b->GetKey(), key.data(), 32));
}

namespace
{
int g_nReseeds = 0;
HRESULT ReseedCountingEntropy(void* pDest)
{
    ++g_nReseeds;
    // Fills each draw with its own number, 1 for the first and 2 for the second, so successive
    // seeds differ but can be repeated.
    std::memset(pDest, g_nReseeds, 32);
    return S_OK;
}
} // namespace

TEST_F(CryptObjects, RandomSourceNeedsItsSourcesAndReseeds)
{
    QorPtr<IXCryptRandom> r = Create<IXCryptRandom>(CLSID_XCryptRandom);
    uint8_t out[32];
    // Without a key and a hasher there is nothing to generate with, so Fill fails until SetSources
    // is called.
    EXPECT_EQ(r->Fill(out, sizeof(out)), E_FAIL);

    // The two smart pointers here are temporaries that end with this statement, so the random
    // source must hold references of its own for the later Fill calls.
    r->SetSources(Create<IXCryptSymKey>(CLSID_XCryptSymKey).Get(), Create<IXCryptHasher>(CLSID_XCryptHasher).Get());
    // The entropy source is set on the class, not through the interface; the cast is valid because
    // the object was created from this class's GUID.
    static_cast<XCryptRandom*>(r.Get())->SetEntropySource(&ReseedCountingEntropy);
    g_nReseeds = 0;
    ASSERT_EQ(r->Fill(out, 20), S_OK);
    // One draw at the start and one after each full 16 bytes: 20 bytes need 1 + 1 = 2, and 32
    // bytes need 1 + 2 = 3.
    EXPECT_EQ(g_nReseeds, 2);
    g_nReseeds = 0;
    ASSERT_EQ(r->Fill(out, 32), S_OK);
    EXPECT_EQ(g_nReseeds, 3);

    // Drawing from the real entropy pool.
    static_cast<XCryptRandom*>(r.Get())->SetEntropySource(nullptr);
    uint8_t a[32], b[32];
    ASSERT_EQ(r->Fill(a, 32), S_OK);
    ASSERT_EQ(r->Fill(b, 32), S_OK);
    EXPECT_NE(0, std::memcmp(a, b, 32));
}

TEST_F(CryptObjects, StoredNumberFormAndLimits)
{
    // Two words, 5 and 0x100, as bit 40 is bit 8 of the second. They are stored as the count 2,
    // then the words lowest first, each little-endian.
    XCryptNumber n = NumberFromHex("10000000005"); // 2^40 + 5
    QorPtr<XMemoryStream> s(XMemoryStream::CreateInstance());
    ASSERT_EQ(n.Write(s.Get()), S_OK);
    EXPECT_EQ(ToHex(Bytes(s.Get())), "020000000500000000010000");
    s->Seek(0, kSeekSet, nullptr);
    XCryptNumber back;
    ASSERT_EQ(back.Read(s.Get()), S_OK);
    EXPECT_EQ(back.Compare(n), 0);
    EXPECT_EQ(back.IsValid(), S_OK);

    // Counts from 1 to 2048 words are accepted, so 00080000 (2048) passes and 01080000 (2049) does
    // not. The largest case fills its words with bytes of 1, which keeps the top word non-zero and
    // the number valid.
    struct Case { const char* what; std::vector<uint8_t> bytes; HRESULT expect; } cases[] = {
        {"zero count", FromHex("00000000"), E_FAIL},
        {"count over the limit", FromHex("01080000") /* 2049 */, E_FAIL},
        {"huge count", FromHex("ffffffff"), E_FAIL},
        {"truncated words", FromHex("0200000005000000"), E_FAIL},
        {"truncated count", FromHex("0200"), E_FAIL},
        {"largest count", [] { std::vector<uint8_t> v = FromHex("00080000"); v.resize(4 + 4 * 2048, 1); return v; }(), S_OK},
    };
    for (const Case& c : cases)
    {
        // 77 is 4d in hex; a refused read must leave it, so Read may not touch the number until
        // all words have arrived.
        XCryptNumber x = NumberFromWord(77);
        QorPtr<XMemoryStream> in = StreamOf(c.bytes);
        EXPECT_EQ(x.Read(in.Get()), c.expect) << c.what;
        if (XFAILED(c.expect))
        {
            EXPECT_EQ(NumberToHex(x), "4d") << c.what << ": number changed";
        }
    }
}

// Follows one key pair through its life: no key, generation, use in both directions, saving,
// loading into new objects, and refusal of damaged data. The later steps compare with the numbers
// of the first pair, so pri must keep its key until the end.
TEST_F(CryptObjects, KeyPairGenerationStorageAndChecks)
{
    QorPtr<IXCryptPriKey> pri = Create<IXCryptPriKey>(CLSID_XCryptPriKey);
    EXPECT_EQ(pri->GetPublicKey(), nullptr);
    XCryptNumber out;
    EXPECT_EQ(pri->Encrypt(NumberFromWord(5), &out), E_FAIL); // no key yet
    QorPtr<XMemoryStream> none(XMemoryStream::CreateInstance());
    EXPECT_EQ(pri->Save(none.Get()), E_FAIL);

    ASSERT_EQ(pri->Generate(), S_OK); // the default size
    IXCryptPubKey* pub = pri->GetPublicKey();
    ASSERT_NE(pub, nullptr);
    XCryptNumber e, n;
    pub->GetExponent(&e);
    pub->GetModulus(&n);
    EXPECT_EQ(NumberToHex(e), "10001");
    // The default modulus has 17 words of 32 bits, 544 bits in all, and the set top bit rules out
    // a shorter product.
    EXPECT_EQ(n.GetLength(), 17u);
    EXPECT_EQ(n.GetData()[16] >> 31, 1u); // 544 bits exactly
    // Refers to the numbers inside pri and is not a copy, so it is valid only while pri lives.
    const XRsaPrivateKey& k = static_cast<XCryptPriKey*>(pri.Get())->GetNumbers();
    EXPECT_EQ(XRsaCheckPrivate(k, e, n), S_OK);

    // The value must be below the modulus to come back unchanged; its 121 bits are far below 544.
    // Either key undoes the other, so both orders are tried.
    XCryptNumber x = NumberFromHex("123456789abcdef0123456789abcdef"), y, z;
    ASSERT_EQ(pub->Encrypt(x, &y), S_OK);
    ASSERT_EQ(pri->Decrypt(y, &z), S_OK);
    EXPECT_EQ(z.Compare(x), 0);
    ASSERT_EQ(pri->Encrypt(x, &y), S_OK);
    ASSERT_EQ(pub->Decrypt(y, &z), S_OK);
    EXPECT_EQ(z.Compare(x), 0);

    // Public key: e then n, 4 + 4 + 4 + 68 bytes.
    QorPtr<XMemoryStream> sp(XMemoryStream::CreateInstance());
    ASSERT_EQ(pub->Save(sp.Get()), S_OK);
    std::vector<uint8_t> pubBytes = Bytes(sp.Get());
    ASSERT_EQ(pubBytes.size(), 80u);
    EXPECT_EQ(WordAt(pubBytes, 0), 1u);
    EXPECT_EQ(WordAt(pubBytes, 4), 65537u);
    EXPECT_EQ(WordAt(pubBytes, 8), 17u);

    // Private key: the seven numbers, then the public key's 80 bytes.
    QorPtr<XMemoryStream> s(XMemoryStream::CreateInstance());
    ASSERT_EQ(pri->Save(s.Get()), S_OK);
    std::vector<uint8_t> priBytes = Bytes(s.Get());
    // Makes sure that stepping 80 bytes back from the end below stays inside the data.
    ASSERT_GT(priBytes.size(), 80u);
    EXPECT_TRUE(std::equal(pubBytes.begin(), pubBytes.end(), priBytes.end() - 80));
    EXPECT_EQ(WordAt(priBytes, 0), k.m_Exponent.GetLength());

    // Read back into other objects: equal keys that still invert each other.
    QorPtr<IXCryptPriKey> pri2 = Create<IXCryptPriKey>(CLSID_XCryptPriKey);
    QorPtr<XMemoryStream> in = StreamOf(priBytes);
    ASSERT_EQ(pri2->Load(in.Get()), S_OK);
    const XRsaPrivateKey& k2 = static_cast<XCryptPriKey*>(pri2.Get())->GetNumbers();
    EXPECT_EQ(k2.m_Exponent.Compare(k.m_Exponent), 0);
    EXPECT_EQ(k2.m_Coefficient.Compare(k.m_Coefficient), 0);
    // Loaded from the public key's own bytes, so the round trip below uses two objects that share
    // nothing but the stored data.
    QorPtr<IXCryptPubKey> pub2 = Create<IXCryptPubKey>(CLSID_XCryptPubKey);
    QorPtr<XMemoryStream> inPub = StreamOf(pubBytes);
    ASSERT_EQ(pub2->Load(inPub.Get()), S_OK);
    ASSERT_EQ(pub2->Encrypt(x, &y), S_OK);
    ASSERT_EQ(pri2->Decrypt(y, &z), S_OK);
    EXPECT_EQ(z.Compare(x), 0);

    // Damaged stored keys are refused and the loaded key stays as it was.
    std::vector<uint8_t> flipped = priBytes;
    flipped[8] ^= 0x01; // lowest word of d
    // The cut falls in the last word of the public modulus, after the seven private numbers have
    // been read, so those may not be taken over before the whole load has succeeded.
    std::vector<uint8_t> truncated(priBytes.begin(), priBytes.end() - 3);
    std::vector<uint8_t> badPub = pubBytes;
    // Byte 12 is the lowest byte of n, after e's count and word and n's count. A product of two
    // odd primes is odd, so an even n cannot be genuine.
    badPub[12] ^= 0x01; // n made even
    for (const std::vector<uint8_t>* bytes : {&flipped, &truncated})
    {
        QorPtr<XMemoryStream> bad = StreamOf(*bytes);
        EXPECT_EQ(pri2->Load(bad.Get()), E_FAIL);
        EXPECT_EQ(static_cast<XCryptPriKey*>(pri2.Get())->GetNumbers().m_Exponent.Compare(k.m_Exponent), 0);
    }
    QorPtr<XMemoryStream> bad = StreamOf(badPub);
    EXPECT_EQ(pub2->Load(bad.Get()), E_FAIL);
    pub2->GetModulus(&out);
    EXPECT_EQ(out.Compare(n), 0);

    // The key size is a parameter.
    QorPtr<IXCryptPriKey> small = Create<IXCryptPriKey>(CLSID_XCryptPriKey);
    // 96 bits make exactly three 32-bit words.
    ASSERT_EQ(small->Generate(96), S_OK);
    small->GetModulus(&out);
    EXPECT_EQ(out.GetLength(), 3u);
    // A size that is too small is refused as a bad argument before anything is replaced, so the
    // 96-bit key must still be there afterwards.
    EXPECT_EQ(small->Generate(8), E_INVALIDARG);
    XCryptNumber kept;
    small->GetModulus(&kept);
    EXPECT_EQ(kept.Compare(out), 0);
}
