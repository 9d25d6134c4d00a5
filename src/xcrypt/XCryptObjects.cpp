// The cipher toolkit's engine objects: thin layers over the algorithms in
// XSha256, XAes256, XCipherRandom and XRsaKey.
#include "xbase/IXStream.h"
#include "xbase/Rezur.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XEntropyPool.h"
#include "xcrypt/XCryptHasher.h"
#include "xcrypt/XCryptPriKey.h"
#include "xcrypt/XCryptPubKey.h"
#include "xcrypt/XCryptRandom.h"
#include "xcrypt/XCryptSymKey.h"

#include <cstring>

// Registers five classes so the registry can create them by class id, and implements the methods
// of four of them over the key and random algorithms. Generating a private key joins the pieces: a
// symmetric key and a hasher feed a random object, and the RSA generator draws its bytes from
// that. Loads read into locals and replace members only after everything was accepted, so a
// failure leaves the former key in place. Save and Load of one object must handle the same fields
// in the same order, because the stream holds nothing that names them.
QOR_IMPLEMENT_CLASS(XCryptHasher, XCryptHasher, &CLSID_XCryptHasher, &g_XCryptUnit)
QOR_IMPLEMENT_CLASS(XCryptSymKey, XCryptSymKey, &CLSID_XCryptSymKey, &g_XCryptUnit)
QOR_IMPLEMENT_CLASS(XCryptRandom, XCryptRandom, &CLSID_XCryptRandom, &g_XCryptUnit)
QOR_IMPLEMENT_CLASS(XCryptPubKey, XCryptPubKey, &CLSID_XCryptPubKey, &g_XCryptUnit)
QOR_IMPLEMENT_CLASS(XCryptPriKey, XCryptPriKey, &CLSID_XCryptPriKey, &g_XCryptUnit)

namespace
{
// A new object of the class through the registry, held by the pointer.
template <class I>
HRESULT CreateCryptObject(REFGUID rclsid, QorPtr<I>* pOut)
{
    I* p = nullptr;
    HRESULT hr = QorGetRezur()->CreateInstance(rclsid, QorIidOf<I>(), reinterpret_cast<void**>(&p));
    // A success code with a null pointer still counts as failure, so after S_OK the caller's
    // pointer is set. On failure *pOut is left as it was.
    if (XFAILED(hr) || !p)
        return XFAILED(hr) ? hr : E_FAIL;
    pOut->Attach(p);
    return S_OK;
}
} // namespace

// --- XCryptSymKey -----------------------------------------------------------

void XCryptSymKey::SetKey(const uint8_t* pKey)
{
    uint8_t key[kKeySize];
    if (!pKey)
    {
        QorMemcpy(key, pKey, kKeySize); // reports the null key
        return;
    }
    QorMemcpy(key, pKey, kKeySize);
    m_Aes.SetKey(key);
    std::memset(key, 0, sizeof(key));
}

HRESULT XCryptSymKey::Save(IXSequentialStream* pStream)
{
    if (!pStream)
        return E_POINTER;
    return pStream->Write(m_Aes.GetKey(), kKeySize, nullptr);
}

HRESULT XCryptSymKey::Load(IXSequentialStream* pStream)
{
    if (!pStream)
        return E_POINTER;
    uint8_t key[kKeySize];
    uint32_t nRead = 0;
    HRESULT hr = pStream->Read(key, kKeySize, &nRead);
    // A stream may succeed and still deliver fewer bytes at its end: 20 of the 32, for instance,
    // becomes E_FAIL here and never reaches the cipher.
    if (XSUCCEEDED(hr) && nRead != kKeySize)
        hr = E_FAIL;
    if (XSUCCEEDED(hr))
    {
        m_Aes.SetKey(key);
        // Folds other success codes, such as S_FALSE, into S_OK.
        hr = S_OK;
    }
    std::memset(key, 0, sizeof(key));
    return hr;
}

// --- XCryptRandom -----------------------------------------------------------

XCryptRandom::XCryptRandom() : m_pfnEntropy(&QorEntropyFill) {}

// Replaces both sources but keeps m_State, which carries on with the new ones. Passing null for
// either makes Fill fail until both are set again.
void XCryptRandom::SetSources(IXCryptSymKey* pKey, IXCryptHasher* pHasher)
{
    m_pSymKey = pKey;
    m_pHasher = pHasher;
}

void XCryptRandom::SetEntropySource(XEntropySource pfnEntropy)
{
    // Null restores the default, so m_pfnEntropy is never null when Fill hands it on.
    m_pfnEntropy = pfnEntropy ? pfnEntropy : &QorEntropyFill;
}

HRESULT XCryptRandom::Fill(void* pDest, uint32_t nCount)
{
    if (!m_pSymKey || !m_pHasher)
        return E_FAIL;
    // A null destination is accepted only together with a count of 0.
    if (!pDest && nCount)
        return E_POINTER;
    return m_State.Fill(*m_pSymKey, *m_pHasher, m_pfnEntropy, pDest, nCount);
}

// --- XCryptPubKey -----------------------------------------------------------

HRESULT XCryptPubKey::Encrypt(XCryptNumber x, XCryptNumber* pOut)
{
    return XRsaPublicApply(m_Exponent, m_Modulus, x, pOut);
}

HRESULT XCryptPubKey::Save(IXSequentialStream* pStream)
{
    // Both numbers are checked before the first byte goes out, so an invalid key writes nothing. A
    // stream failure on the modulus still leaves the exponent written.
    if (XFAILED(m_Exponent.IsValid()) || XFAILED(m_Modulus.IsValid()))
        return E_FAIL;
    HRESULT hr = m_Exponent.Write(pStream);
    return XFAILED(hr) ? hr : m_Modulus.Write(pStream);
}

HRESULT XCryptPubKey::Load(IXSequentialStream* pStream)
{
    XCryptNumber e, n;
    HRESULT hr = e.Read(pStream);
    if (XSUCCEEDED(hr))
        hr = n.Read(pStream);
    // The two numbers are judged as a pair, and the members change only after that.
    if (XSUCCEEDED(hr))
        hr = XRsaCheckPublic(e, n);
    if (XFAILED(hr))
        return hr;
    m_Exponent = e;
    m_Modulus = n;
    return S_OK;
}

// --- XCryptPriKey -----------------------------------------------------------

namespace
{
// Adapts the random object to the generator's callback. The context must start out as an
// IXCryptRandom pointer, as pRandom.Get() does, for the cast back from void* to give the same
// address.
HRESULT FillFromRandom(void* pContext, void* pDest, uint32_t nCount)
{
    return static_cast<IXCryptRandom*>(pContext)->Fill(pDest, nCount);
}
} // namespace

HRESULT XCryptPriKey::Generate(uint32_t nBits)
{
    QorPtr<IXCryptSymKey> pSymKey;
    QorPtr<IXCryptHasher> pHasher;
    QorPtr<IXCryptRandom> pRandom;
    QorPtr<IXCryptPubKey> pPubKey;
    HRESULT hr = CreateCryptObject(CLSID_XCryptSymKey, &pSymKey);
    if (XSUCCEEDED(hr))
        hr = CreateCryptObject(CLSID_XCryptHasher, &pHasher);
    if (XSUCCEEDED(hr))
        hr = CreateCryptObject(CLSID_XCryptRandom, &pRandom);
    if (XFAILED(hr))
        return hr;
    pRandom->SetSources(pSymKey.Get(), pHasher.Get());

    XRsaPrivateKey key;
    XCryptNumber e;
    hr = XRsaGenerate(nBits, &FillFromRandom, pRandom.Get(), &key, &e);
    // The public key object is created before any member changes; if that fails, the old private
    // and public keys stay together as a matching pair.
    if (XSUCCEEDED(hr))
        hr = CreateCryptObject(CLSID_XCryptPubKey, &pPubKey);
    if (XSUCCEEDED(hr))
    {
        pPubKey->SetKey(e, key.m_Modulus);
        m_Key = key;
        m_pPubKey = pPubKey;
    }
    // Dropping the local key first moves representations that nothing else holds into the number
    // cache, so the FreeCache call below releases them as well. On success m_Key still shares the
    // new ones. Both steps also run after a failed generation.
    key = XRsaPrivateKey();
    XCryptNumber::FreeCache();
    return hr;
}

HRESULT XCryptPriKey::Encrypt(XCryptNumber x, XCryptNumber* pOut) { return XRsaPrivateApply(m_Key, x, pOut); }

HRESULT XCryptPriKey::Save(IXSequentialStream* pStream)
{
    // Generate and Load set m_pPubKey together with m_Key, so a null pointer here means that no
    // key has been made or loaded yet.
    if (!m_pPubKey)
        return E_FAIL;
    // This order is the stored layout, and Load lists the same seven numbers in the same order;
    // change both together.
    const XCryptNumber* all[] = {&m_Key.m_Exponent,  &m_Key.m_Modulus,   &m_Key.m_PrimeP,     &m_Key.m_PrimeQ,
                                 &m_Key.m_ExponentP, &m_Key.m_ExponentQ, &m_Key.m_Coefficient};
    for (const XCryptNumber* p : all)
        if (XFAILED(p->IsValid()))
            return E_FAIL;
    for (const XCryptNumber* p : all)
    {
        HRESULT hr = p->Write(pStream);
        if (XFAILED(hr))
            return hr;
    }
    // The public key follows with its own exponent and modulus, so a stored private key is nine
    // numbers long and holds the modulus twice.
    return m_pPubKey->Save(pStream);
}

HRESULT XCryptPriKey::Load(IXSequentialStream* pStream)
{
    // Everything is read and checked before any of it replaces the key, so a
    // damaged or inconsistent stored key leaves the previous key whole.
    QorPtr<IXCryptPubKey> pPubKey;
    HRESULT hr = CreateCryptObject(CLSID_XCryptPubKey, &pPubKey);
    if (XFAILED(hr))
        return hr;
    XRsaPrivateKey key;
    XCryptNumber* all[] = {&key.m_Exponent,  &key.m_Modulus,   &key.m_PrimeP,     &key.m_PrimeQ,
                           &key.m_ExponentP, &key.m_ExponentQ, &key.m_Coefficient};
    for (XCryptNumber* p : all)
        if (XFAILED(hr = p->Read(pStream)))
            return hr;
    if (XFAILED(hr = pPubKey->Load(pStream)))
        return hr;
    // The public half from the stream is checked against the private numbers, so two halves of
    // different keys are refused.
    XCryptNumber e, n;
    pPubKey->GetExponent(&e);
    pPubKey->GetModulus(&n);
    if (XFAILED(hr = XRsaCheckPrivate(key, e, n)))
        return hr;
    m_Key = key;
    m_pPubKey = pPubKey;
    return S_OK;
}
