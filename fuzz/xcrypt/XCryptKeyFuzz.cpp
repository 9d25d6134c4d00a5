// Feeds arbitrary bytes to the stored forms of keys: the first byte picks a
// symmetric, public or private key, the rest is its file. A key that loads
// must save in a form that loads again, and be usable: a symmetric key
// ciphers a block back and forth; a public key applies once to a small
// number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "xbase/QorClassManager.h"
#include "xbase/QorPtr.h"
#include "xbase/Rezur.h"
#include "xbase/XMemStorage.h"
#include "xcrypt/IXCrypt.h"
#include "xcrypt/XCryptCreate.h"
#include "xcrypt/XCryptNumber.h"
#include "xcrypt/XCryptUnit.h"
#include "xcrypt/XRsaKey.h"

namespace
{
template <class I>
QorPtr<I> Create(REFGUID rclsid)
{
    return XCryptCreate<I>(rclsid);
}

// What a loaded key saves must load into a fresh key of its kind.
template <class I>
void ExpectReloads(I* pKey, REFGUID rclsid)
{
    QorPtr<XMemoryStream> out(XMemoryStream::CreateInstance());
    if (XFAILED(pKey->Save(out.Get())))
        std::abort();
    out->Seek(0, kSeekSet, nullptr);
    QorPtr<I> again = Create<I>(rclsid);
    if (!again || XFAILED(again->Load(out.Get())))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static bool s_bRegistered = [] {
        RegisterXBaseClasses();
        RegisterXCryptClasses();
        QorClassManager::Initialise();
        return true;
    }();
    (void)s_bRegistered;
    if (nSize < 1)
        return 0;
    const uint8_t* pFile = pData + 1; // the key file after the kind byte
    const uint32_t nFile = static_cast<uint32_t>(nSize - 1);
    QorPtr<XMemoryStream> in(XMemoryStream::CreateFromData(pFile, nFile));
    switch (pData[0] % 3)
    {
    case 0:
    {
        QorPtr<IXCryptSymKey> key = Create<IXCryptSymKey>(CLSID_XCryptSymKey);
        if (key && XSUCCEEDED(key->Load(in.Get())))
        {
            ExpectReloads(key.Get(), CLSID_XCryptSymKey);
            uint8_t aBlock[16] = {1, 2, 3}, aCipher[16], aBack[16];
            key->EncryptBlock(aBlock, aCipher);
            key->DecryptBlock(aCipher, aBack);
            if (std::memcmp(aBlock, aBack, sizeof(aBlock)) != 0)
                std::abort();
        }
        break;
    }
    case 1:
    {
        QorPtr<IXCryptPubKey> key = Create<IXCryptPubKey>(CLSID_XCryptPubKey);
        if (key && XSUCCEEDED(key->Load(in.Get())))
        {
            ExpectReloads(key.Get(), CLSID_XCryptPubKey);
            // Keys up to the cap load; applying the largest ones takes a
            // good part of a second, too slow to repeat here.
            XCryptNumber n, two, out;
            key->GetModulus(&n);
            two.SetWord(2);
            if (XRsaBitLength(n) <= 1024)
                key->Encrypt(two, &out);
        }
        break;
    }
    default:
    {
        QorPtr<IXCryptPriKey> key = Create<IXCryptPriKey>(CLSID_XCryptPriKey);
        if (key && XSUCCEEDED(key->Load(in.Get())))
        {
            ExpectReloads(key.Get(), CLSID_XCryptPriKey);
        }
        break;
    }
    }
    return 0;
}
