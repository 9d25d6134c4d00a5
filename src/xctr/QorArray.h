// Shared, copy-on-write element arrays of multi-value container fields.
//
// A multi-value member is one pointer to a QorArray: a reference-counted
// block, a header followed by the elements. Copying a field shares the
// block; a holder about to change a shared block first gets its own copy.
// Four kinds: plain values (copied byte by byte), container references and
// interface pointers (each holding a reference) and strings.
#pragma once

#include <cstdint>

#include "xbase/XTypes.h"

class QorArrayManager;
class XContainer;
class XString;

class QorArray
{
public:
    // Bit 1: the marked family of shared empties (carried into grown arrays).
    static constexpr uint16_t kFlagMarked = 0x0002;
    // The shared empty arrays: never freed by reference counting.
    static constexpr uint16_t kFlagStatic = 0x8000;

    virtual ~QorArray() = default;
    uint32_t AddRef();
    uint32_t Release();
    // A new array (no reference yet) of nCount elements of nSize bytes, with
    // the first elements copied when bCopy is set.
    virtual QorArray* Clone(uint32_t nCount, uint32_t nSize, bool bCopy);
    // A new array (this one released) or this one resized in place.
    virtual QorArray* Reallocate(uint32_t nCount, uint32_t nSize, bool bCopy);
    virtual QorArray* SetCount(uint32_t nCount);
    virtual QorArrayManager* GetManager();

    uint32_t GetElementCount() const { return m_nCount; }
    uint32_t GetCapacity() const { return m_nCapacity; }
    uint16_t GetStamp() const { return m_uStamp; }
    void Touch() { ++m_uStamp; }
    uint16_t GetFlags() const { return m_uFlags; }
    uint16_t GetRefCount() const { return m_nRefs; }
    bool IsStatic() const { return (m_uFlags & kFlagStatic) != 0; }
    // Held elsewhere too (the shared empties always count as shared).
    bool IsShared() const { return IsStatic() || m_nRefs > 1; }
    uint8_t* GetElements() { return reinterpret_cast<uint8_t*>(this) + kHeaderSize; }
    const uint8_t* GetElements() const { return reinterpret_cast<const uint8_t*>(this) + kHeaderSize; }

    static constexpr uint32_t kHeaderSize = 48;

protected:
    friend class QorArrayManager;
    uint32_t m_nCapacity = 0; // bytes
    uint32_t m_nCount = 0;
    uint16_t m_uStamp = 0;
    uint16_t m_uFlags = 0;
    uint16_t m_nRefs = 0;
};

// Arrays of counted references (containers or interfaces): null allowed,
// slots past the count are null.
class QorRefElementArray : public QorArray
{
public:
    ~QorRefElementArray() override;
    QorArray* Clone(uint32_t nCount, uint32_t nSize, bool bCopy) override;
    QorArray* Reallocate(uint32_t nCount, uint32_t nSize, bool bCopy) override;
    QorArray* SetCount(uint32_t nCount) override;
    class IXUnknown** GetRefs() { return reinterpret_cast<class IXUnknown**>(GetElements()); }
};
class QorContainerArray : public QorRefElementArray
{
public:
    QorArrayManager* GetManager() override;
};
class QorInterfaceArray : public QorRefElementArray
{
public:
    QorArrayManager* GetManager() override;
};

class QorStringArray : public QorArray
{
public:
    ~QorStringArray() override;
    QorArray* Clone(uint32_t nCount, uint32_t nSize, bool bCopy) override;
    QorArray* Reallocate(uint32_t nCount, uint32_t nSize, bool bCopy) override;
    QorArray* SetCount(uint32_t nCount) override;
    QorArrayManager* GetManager() override;
    XString* GetStrings() { return reinterpret_cast<XString*>(GetElements()); }
};

enum QorArrayKind
{
    kArrayPlain,
    kArrayContainer,
    kArrayInterface,
    kArrayString,
};

class QorArrayManager
{
public:
    explicit QorArrayManager(QorArrayKind eKind) : m_eKind(eKind) {}
    virtual ~QorArrayManager() = default;
    // A new array of that many bytes, count 0, no reference.
    virtual QorArray* NewArray(uint32_t nBytes, uint32_t uReserved, uint16_t uFlags);
    // The kind's ordinary shared empty array.
    virtual QorArray* GetEmptyArray();
    QorArray* GetMarkedEmptyArray();
    QorArrayKind GetKind() const { return m_eKind; }

    static QorArrayManager* ForKind(QorArrayKind eKind);
    // Creates the eight shared empties (when missing) and frees them.
    static void CreateEmptyArrays();
    static void FreeEmptyArrays();

private:
    QorArrayKind m_eKind;
    QorArray* m_pEmpty = nullptr;
    QorArray* m_pMarkedEmpty = nullptr;
};

// Copy-on-write resize flags.
enum QorResizeFlags : uint32_t
{
    kResizeDiscard = 0x01,  // do not keep the old elements
    kResizeRelative = 0x02, // count is added to the current count
    kResizeGrowOnly = 0x04, // the new count is at least the current count
    kResizeEmptyToShared = 0x08,
};

// Makes the array at *ppArray unshared and nCount elements long (see the
// flags) and returns its first element.
uint8_t* QorMFResize(QorArray** ppArray, uint32_t nCount, uint32_t nSize, uint32_t uFlags);
