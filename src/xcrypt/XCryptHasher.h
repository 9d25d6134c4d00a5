// The SHA-256 hasher object.
#pragma once

#include "xbase/QorObject.h"
#include "xcrypt/IXCrypt.h"
#include "xcrypt/XSha256.h"

// Forwards the hashing calls to one XSha256 member, which holds the running message. One object
// therefore cannot interleave two messages, and a Hash call in the middle of an Update sequence
// disturbs the message in progress.
class XCryptHasher : public QorObject<IXCryptHasher, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XCryptHasher)
    QOR_BEGIN_INTERFACE_MAP(XCryptHasher)
        QOR_INTERFACE_ENTRY(IXCryptHasher)
    QOR_END_INTERFACE_MAP()

public:
    void Init() override { m_Sha.Init(); }
    void Update(const void* pData, uint32_t nCount) override { m_Sha.Update(pData, nCount); }
    void Hash(const void* pData, uint32_t nCount, uint8_t* pDigest) override { m_Sha.Hash(pData, nCount, pDigest); }
    void Final(uint8_t* pDigest) override { m_Sha.Final(pDigest); }

private:
    XSha256 m_Sha;
};
