// The AES-256 key object.
#pragma once

#include "xbase/QorObject.h"
#include "xcrypt/IXCrypt.h"
#include "xcrypt/XAes256.h"

class XCryptSymKey : public QorObject<IXCryptSymKey, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XCryptSymKey)
    QOR_BEGIN_INTERFACE_MAP(XCryptSymKey)
        QOR_INTERFACE_ENTRY(IXCryptSymKey)
    QOR_END_INTERFACE_MAP()

public:
    // Copies and expands the 32 key bytes; a null key is reported and ignored.
    void SetKey(const uint8_t* pKey) override;
    const uint8_t* GetKey() override { return m_Aes.GetKey(); }
    void Encrypt(uint32_t uCounterLow, uint32_t uCounterHigh, const void* pSrc, void* pDst, uint32_t nCount) override
    {
        m_Aes.Crypt(uCounterLow, uCounterHigh, pSrc, pDst, nCount);
    }
    void EncryptBlock(const uint8_t* pIn, uint8_t* pOut) override { m_Aes.EncryptBlock(pIn, pOut); }
    void Decrypt(uint32_t uCounterLow, uint32_t uCounterHigh, const void* pSrc, void* pDst, uint32_t nCount) override
    {
        m_Aes.Crypt(uCounterLow, uCounterHigh, pSrc, pDst, nCount);
    }
    void DecryptBlock(const uint8_t* pIn, uint8_t* pOut) override { m_Aes.DecryptBlock(pIn, pOut); }
    HRESULT Save(IXSequentialStream* pStream) override;
    // Reads the 32 key bytes; on a failed or short read the key is unchanged.
    HRESULT Load(IXSequentialStream* pStream) override;

private:
    XAes256 m_Aes{};
};
