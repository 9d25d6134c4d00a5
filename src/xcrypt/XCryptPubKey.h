// The RSA public key object.
#pragma once

#include "xbase/QorObject.h"
#include "xcrypt/IXCrypt.h"

// Keeps an exponent and a modulus and applies them for Encrypt and Decrypt alike, since both
// directions are the same public-key operation. SetKey stores its numbers unchecked, whereas Load
// accepts a pair only after checking it and otherwise keeps the old one.
class XCryptPubKey : public QorObject<IXCryptPubKey, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XCryptPubKey)
    QOR_BEGIN_INTERFACE_MAP(XCryptPubKey)
        QOR_INTERFACE_ENTRY(IXCryptPubKey)
    QOR_END_INTERFACE_MAP()

public:
    void SetKey(XCryptNumber e, XCryptNumber n) override
    {
        m_Exponent = e;
        m_Modulus = n;
    }
    void GetExponent(XCryptNumber* pOut) override { *pOut = m_Exponent; }
    void GetModulus(XCryptNumber* pOut) override { *pOut = m_Modulus; }
    HRESULT Encrypt(XCryptNumber x, XCryptNumber* pOut) override;
    HRESULT Decrypt(XCryptNumber x, XCryptNumber* pOut) override { return Encrypt(x, pOut); }
    HRESULT Save(IXSequentialStream* pStream) override;
    HRESULT Load(IXSequentialStream* pStream) override;

private:
    XCryptNumber m_Exponent; // e
    XCryptNumber m_Modulus;  // n
};
