// The cipher random source object (algorithm in XCipherRandom.h).
#pragma once

#include "xbase/QorObject.h"
#include "xbase/QorPtr.h"
#include "xcrypt/IXCrypt.h"
#include "xcrypt/XCipherRandom.h"

class XCryptRandom : public QorObject<IXCryptRandom, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XCryptRandom)
    QOR_BEGIN_INTERFACE_MAP(XCryptRandom)
        QOR_INTERFACE_ENTRY(IXCryptRandom)
    QOR_END_INTERFACE_MAP()

public:
    void SetSources(IXCryptSymKey* pKey, IXCryptHasher* pHasher) override;
    HRESULT Fill(void* pDest, uint32_t nCount) override;

    // Test hook: where reseeds draw their 32 bytes (default: the entropy pool).
    void SetEntropySource(XEntropySource pfnEntropy);

private:
    QorPtr<IXCryptSymKey> m_pSymKey;
    QorPtr<IXCryptHasher> m_pHasher;
    XCipherRandomState m_State;
    XEntropySource m_pfnEntropy;

public:
    XCryptRandom();
};
