// The cipher toolkit's interfaces, interface ids and class GUIDs.
//
// Objects are created through the central registry by class GUID (after
// RegisterXCryptClasses at start-up) and used through these interfaces.
// Slot order matters to callers that were built against it: the IXUnknown
// slots, each interface's own slots in the order below, then GetClass.
#pragma once

#include <cstdint>

#include "xbase/IXUnknown.h"
#include "xcrypt/XCryptNumber.h"
#include "xcrypt/XCryptUnit.h"

class IXSequentialStream;

inline constexpr GUID IID_IXCryptHasher = {0x8E84EE20, 0xCCB5, 0x4FD7, {0xBC, 0x1D, 0x24, 0xA5, 0x5E, 0xA7, 0x82, 0x14}};
inline constexpr GUID IID_IXCryptSymKey = {0x7D02AEAB, 0x4B38, 0x4BA0, {0xB2, 0x3E, 0xBE, 0x2C, 0x88, 0xB7, 0x1B, 0x3E}};
inline constexpr GUID IID_IXCryptRandom = {0x8AA1358E, 0x4E94, 0x4F35, {0xBE, 0xD3, 0x71, 0x5E, 0x1A, 0x28, 0xB5, 0x2F}};
inline constexpr GUID IID_IXCryptPubKey = {0x150F9F9F, 0x226B, 0x42E5, {0xB0, 0x39, 0x59, 0x81, 0x54, 0xC0, 0x38, 0x3A}};
inline constexpr GUID IID_IXCryptPriKey = {0xCB54291C, 0x8190, 0x4956, {0xB1, 0x88, 0x2F, 0x62, 0x0B, 0xED, 0x5F, 0xF6}};

inline constexpr GUID CLSID_XCryptHasher = {0xDB3FBC73, 0x068C, 0x4B9D, {0xA9, 0xDC, 0xE5, 0x22, 0xA3, 0x1B, 0x62, 0x6E}};
inline constexpr GUID CLSID_XCryptSymKey = {0x9A2B6498, 0xD611, 0x4AC3, {0xA4, 0x1D, 0xAC, 0x92, 0x10, 0x5A, 0x8B, 0x47}};
inline constexpr GUID CLSID_XCryptRandom = {0xFB9A303E, 0xBA81, 0x4376, {0x85, 0x67, 0x35, 0x86, 0x04, 0x00, 0xD0, 0xAE}};
inline constexpr GUID CLSID_XCryptPubKey = {0x3CC32C26, 0x933C, 0x4878, {0x98, 0x17, 0xCA, 0xC8, 0x8C, 0xEF, 0x58, 0x8D}};
inline constexpr GUID CLSID_XCryptPriKey = {0x9A4B805F, 0xBFBA, 0x4BC8, {0xAF, 0xE3, 0x5C, 0x37, 0x3A, 0x74, 0x62, 0x22}};

// SHA-256 digests.
class IXCryptHasher : public IXUnknown
{
public:
    static constexpr uint32_t kDigestSize = 32;

    virtual void Init() = 0;
    virtual void Update(const void* pData, uint32_t nCount) = 0;
    // Init, Update, Final over one message.
    virtual void Hash(const void* pData, uint32_t nCount, uint8_t* pDigest) = 0;
    // Writes the 32-byte digest and starts a new message.
    virtual void Final(uint8_t* pDigest) = 0;
    virtual QorClass* GetClass() = 0;
};
QOR_DECLARE_IID(IXCryptHasher, IID_IXCryptHasher);

// One AES-256 key; Encrypt and Decrypt are the engine's counter mode.
class IXCryptSymKey : public IXUnknown
{
public:
    static constexpr uint32_t kKeySize = 32;

    virtual void SetKey(const uint8_t* pKey) = 0;
    virtual const uint8_t* GetKey() = 0;
    virtual void Encrypt(uint32_t uCounterLow, uint32_t uCounterHigh, const void* pSrc, void* pDst, uint32_t nCount) = 0;
    virtual void EncryptBlock(const uint8_t* pIn, uint8_t* pOut) = 0;
    virtual void Decrypt(uint32_t uCounterLow, uint32_t uCounterHigh, const void* pSrc, void* pDst, uint32_t nCount) = 0;
    virtual void DecryptBlock(const uint8_t* pIn, uint8_t* pOut) = 0;
    virtual HRESULT Save(IXSequentialStream* pStream) = 0;
    virtual HRESULT Load(IXSequentialStream* pStream) = 0;
    virtual QorClass* GetClass() = 0;
};
QOR_DECLARE_IID(IXCryptSymKey, IID_IXCryptSymKey);

// Random bytes for key generation, drawn through a key and a hasher from
// the engine's entropy pool.
class IXCryptRandom : public IXUnknown
{
public:
    virtual void SetSources(IXCryptSymKey* pKey, IXCryptHasher* pHasher) = 0;
    // E_FAIL before SetSources.
    virtual HRESULT Fill(void* pDest, uint32_t nCount) = 0;
    virtual QorClass* GetClass() = 0;
};
QOR_DECLARE_IID(IXCryptRandom, IID_IXCryptRandom);

// An RSA public key (raw exponentiation, no padding).
class IXCryptPubKey : public IXUnknown
{
public:
    virtual void SetKey(XCryptNumber e, XCryptNumber n) = 0;
    virtual void GetExponent(XCryptNumber* pOut) = 0;
    virtual void GetModulus(XCryptNumber* pOut) = 0;
    virtual HRESULT Encrypt(XCryptNumber x, XCryptNumber* pOut) = 0;
    virtual HRESULT Decrypt(XCryptNumber x, XCryptNumber* pOut) = 0;
    // E_FAIL for a key never set.
    virtual HRESULT Save(IXSequentialStream* pStream) = 0;
    // Keys come from peers: a key that is not a plausible public key is
    // refused with E_FAIL and the previous key kept.
    virtual HRESULT Load(IXSequentialStream* pStream) = 0;
    virtual QorClass* GetClass() = 0;
};
QOR_DECLARE_IID(IXCryptPubKey, IID_IXCryptPubKey);

// An RSA private key with its public key; generates key pairs.
class IXCryptPriKey : public IXUnknown
{
public:
    static constexpr uint32_t kDefaultBits = 544;

    // A new key pair with a modulus of nBits bits (at least 32).
    virtual HRESULT Generate(uint32_t nBits = kDefaultBits) = 0;
    // Borrowed: the caller adds a reference to keep it. Null before a key.
    virtual IXCryptPubKey* GetPublicKey() = 0;
    virtual void GetModulus(XCryptNumber* pOut) = 0;
    virtual HRESULT Encrypt(XCryptNumber x, XCryptNumber* pOut) = 0;
    virtual HRESULT Decrypt(XCryptNumber x, XCryptNumber* pOut) = 0;
    virtual HRESULT Save(IXSequentialStream* pStream) = 0;
    // A key whose parts do not agree with each other is refused with E_FAIL
    // and the previous key kept.
    virtual HRESULT Load(IXSequentialStream* pStream) = 0;
    virtual QorClass* GetClass() = 0;
};
QOR_DECLARE_IID(IXCryptPriKey, IID_IXCryptPriKey);

