// The RSA private key object; it makes key pairs.
#pragma once

#include "xbase/QorObject.h"
#include "xbase/QorPtr.h"
#include "xcrypt/IXCrypt.h"
#include "xcrypt/XRsaKey.h"

// Holds the private numbers and the matching public key object, which Generate and Load replace
// together, while both cipher directions run the same private-key operation.
static_assert(IXCryptPriKey::kDefaultBits == XRsaPrivateKey::kDefaultBits, "one default key size");

class XCryptPriKey : public QorObject<IXCryptPriKey, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XCryptPriKey)
    QOR_BEGIN_INTERFACE_MAP(XCryptPriKey)
        QOR_INTERFACE_ENTRY(IXCryptPriKey)
    QOR_END_INTERFACE_MAP()

public:
    HRESULT Generate(uint32_t nBits = kDefaultBits) override;
    // Null until a Generate or Load has succeeded. A later success installs a different object, so
    // fetch the pointer again afterwards instead of keeping it.
    IXCryptPubKey* GetPublicKey() override { return m_pPubKey.Get(); }
    void GetModulus(XCryptNumber* pOut) override { *pOut = m_Key.m_Modulus; }
    HRESULT Encrypt(XCryptNumber x, XCryptNumber* pOut) override;
    HRESULT Decrypt(XCryptNumber x, XCryptNumber* pOut) override { return Encrypt(x, pOut); }
    HRESULT Save(IXSequentialStream* pStream) override;
    HRESULT Load(IXSequentialStream* pStream) override;

    // The numbers, for tests and diagnostics.
    const XRsaPrivateKey& GetNumbers() const { return m_Key; }

private:
    XRsaPrivateKey m_Key;
    QorPtr<IXCryptPubKey> m_pPubKey;
};
