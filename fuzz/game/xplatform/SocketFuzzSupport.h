// What the transport's fuzz targets share: the cipher classes, the engine
// clock on a hand-driven tick source, a 544-bit key pair and settings from
// datum text, all made once per program; and a private key that remembers
// its last answer.
#pragma once

#include <cstdlib>
#include <cstring>

#include "script/ScriptDatum.h"
#include "support/CipherStart.h"
#include "support/FakeTicks.h"
#include "xbase/QorObject.h"
#include "xbase/QorPtr.h"
#include "xbase/Win32Timer.h"
#include "xcrypt/IXCrypt.h"
#include "xcrypt/XCryptCreate.h"
#include "xcrypt/XCryptNumber.h"

namespace SocketFuzz
{
inline void Start()
{
    static const bool s_bStarted = [] {
        QorStartCiphersOnce();
        g_nFakeTicks = 1000;
        QorSetTickSource(&FakeTicks, 1000);
        QorGetMilliseconds();
        g_nFakeTicks += 100000;
        return true;
    }();
    (void)s_bStarted;
}

// A fresh 544-bit key pair; the program stops when none can be made.
inline QorPtr<IXCryptPriKey> MakeKeys()
{
    Start();
    QorPtr<IXCryptPriKey> keys = XCryptCreate<IXCryptPriKey>(CLSID_XCryptPriKey);
    if (!keys || XFAILED(keys->Generate(544)))
        std::abort();
    return keys;
}

// A private key that hands back its last result for the same number again.
// A socket's lock handshake with fixed keys deciphers the same block every
// run, and that private-key step in the fuzz build took most of a run of the
// programs that open sessions; a number the input shaped is still
// deciphered by the key itself.
class RememberingPriKey final : public QorObject<IXCryptPriKey, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(RememberingPriKey)
    QOR_BEGIN_INTERFACE_MAP(RememberingPriKey)
        QOR_INTERFACE_ENTRY(IXCryptPriKey)
    QOR_END_INTERFACE_MAP()

public:
    explicit RememberingPriKey(IXCryptPriKey* pKey) : m_pKey(pKey) {}
    HRESULT Generate(uint32_t nBits) override { return m_pKey->Generate(nBits); }
    IXCryptPubKey* GetPublicKey() override { return m_pKey->GetPublicKey(); }
    void GetModulus(XCryptNumber* pOut) override { m_pKey->GetModulus(pOut); }
    HRESULT Encrypt(XCryptNumber x, XCryptNumber* pOut) override { return Apply(x, pOut); }
    HRESULT Decrypt(XCryptNumber x, XCryptNumber* pOut) override { return Apply(x, pOut); }
    HRESULT Save(IXSequentialStream* pStream) override { return m_pKey->Save(pStream); }
    HRESULT Load(IXSequentialStream* pStream) override
    {
        m_bRemembered = false;
        return m_pKey->Load(pStream);
    }
    QorClass* GetClass() override { return m_pKey->GetClass(); }

private:
    // Encrypt and Decrypt are one private-key step.
    HRESULT Apply(const XCryptNumber& x, XCryptNumber* pOut)
    {
        if (m_bRemembered && x.GetLength() == m_In.GetLength() &&
            (x.GetLength() == 0 || std::memcmp(x.GetData(), m_In.GetData(), x.GetLength() * sizeof(uint32_t)) == 0))
            return Copy(m_Out, pOut);
        const HRESULT hr = m_pKey->Decrypt(x, pOut);
        m_bRemembered = hr == S_OK && Copy(x, &m_In) == S_OK && Copy(*pOut, &m_Out) == S_OK;
        return hr;
    }
    // Numbers share their words; the socket wipes its result in place, so
    // what is kept and what is handed out are copies of their own.
    static HRESULT Copy(const XCryptNumber& from, XCryptNumber* pTo)
    {
        uint32_t* pWords = nullptr;
        const HRESULT hr = XCryptNumber::Allocate(from.GetLength(), &pWords, pTo);
        if (hr == S_OK && from.GetLength() != 0)
            std::memcpy(pWords, from.GetData(), from.GetLength() * sizeof(uint32_t));
        return hr;
    }

    QorPtr<IXCryptPriKey> m_pKey;
    bool m_bRemembered = false;
    XCryptNumber m_In;
    XCryptNumber m_Out;
};

// The key pair, remembering its last private-key result.
inline QorPtr<IXCryptPriKey> MakeRememberingKeys()
{
    QorPtr<IXCryptPriKey> keys = MakeKeys();
    return QorPtr<IXCryptPriKey>(new RememberingPriKey(keys.Get()));
}

inline Script::Datum* LoadSettings(const char* pszText)
{
    return Script::Datum::LoadText(pszText, static_cast<uint32_t>(std::strlen(pszText)), "s");
}
} // namespace SocketFuzz
