// One message: a block of typed, named fields laid out by a form.
//
// The data block is exactly the form's size, every field at its offset and
// of its class's size. Text, buffer, vector and page fields are 4 bytes in
// the block; the objects they hold live in a per-page array beside the
// block, which the field's 4 bytes address by index, so no pointer is ever
// written into the block.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "xbase/XString.h"
#include "xbase/XtsVector.h"
#include "xplatform/Impl/DataFormImpl.h"
#include "xplatform/Impl/ObjectImpl.h"
#include "xplatform/XPlatformResult.h"

namespace XPlatform
{
class DataSizeImpl;

// Type name, C++ type, field class. Each gets Set<Name>, Get<Name> and
// their by-hash twins.
#define XPLATFORM_PAGE_TYPES(X)                                                                                        \
    X(Bool, bool, kClassId_Bool)                                                                                       \
    X(Uint8, uint8_t, kClassId_Uint8)                                                                                  \
    X(Uint16, uint16_t, kClassId_Uint16)                                                                               \
    X(Uint32, uint32_t, kClassId_Uint32)                                                                               \
    X(Uint64, uint64_t, kClassId_Uint64)                                                                               \
    X(Sint8, int8_t, kClassId_Sint8)                                                                                   \
    X(Sint16, int16_t, kClassId_Sint16)                                                                                \
    X(Sint32, int32_t, kClassId_Sint32)                                                                                \
    X(Sint64, int64_t, kClassId_Sint64)                                                                                \
    X(Float32, float, kClassId_Float32)                                                                                \
    X(Float64, double, kClassId_Float64)                                                                               \
    X(String, XtsVector<char>, kClassId_String)                                                                        \
    X(Buffer, XtsVector<char>, kClassId_Buffer)                                                                        \
    X(Page, Handle<DataPageImpl>, kClassId_DataPage)                                                                   \
    X(Vector, HandleVector<ObjectImpl>, kClassId_Vector)

class DataPageImpl : public ObjectImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_DataPage;

    // Reports "m_Form != 0" for a null form. Value fields start as zero
    // bytes, the others empty; the change counter starts at 1.
    explicit DataPageImpl(DataFormImpl* pForm);
    ~DataPageImpl() override;
    // The same as a new page of the form, made in one allocation (object,
    // holders, data block) that the form keeps for its next page when this
    // one dies. Reports "m_Form != 0" and answers null for a null form. The
    // page holds no reference to the form, which counts its pages instead
    // (DataFormImpl::TakePageBlock); the caller holds one while it calls.
    static DataPageImpl* Create(DataFormImpl* pForm);
    void Destroy() override;

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || ObjectImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }
    // The page byte form, through a counting or buffer stream.
    bool Write(StreamImpl* pStream) override;
    bool Read(StreamImpl* pStream) override;

    // The page's form, alive as long as the page is. The page's share of
    // it is no reference, so it is read here and never held by a handle
    // made from this pointer.
    const DataFormImpl* GetForm() const { return m_pForm; }
    uint32_t GetFormCode() const { return m_pForm ? m_pForm->GetCode() : 0; }
    // True when the page's form, or a form it inherits from, has the code.
    bool IsOfForm(uint32_t uCode) const;
    uint32_t GetCounter() const { return m_Counter; }

    // Pages alive in the process (every page and file-data page).
    static int32_t GetLiveCount();
    // Blocks larger than this are not kept as spares (see Spare).
    static constexpr uint32_t kSpareBytes = 512;
    // Whether the page's allocation keeps an idle spare block for the
    // holder field of that name (one the field does not use now), and the
    // elements it has room for.
    bool GetSpareBlock(const char* pszField, uint32_t* puRoom) const;

#define XPLATFORM_PAGE_ACCESS(name, type, cls)                                                                         \
    Result Set##name##ByHash(uint32_t uHash, const type& value);                                                       \
    Result Get##name##ByHash(uint32_t uHash, type& value) const;                                                       \
    Result Set##name(const char* pszName, const type& value)                                                           \
    {                                                                                                                  \
        return Set##name##ByHash(HashName(pszName), value);                                                            \
    }                                                                                                                  \
    Result Get##name(const char* pszName, type& value) const                                                           \
    {                                                                                                                  \
        return Get##name##ByHash(HashName(pszName), value);                                                            \
    }                                                                                                                  \
    /* Where a failure is a programming error: reports as CheckField does. */                                          \
    void MustSet##name(const char* pszName, const type& value, const char* pszWhereFile = __builtin_FILE(),            \
                       uint32_t uWhereLine = __builtin_LINE())                                                         \
    {                                                                                                                  \
        CheckField(Set##name(pszName, value), pszName, pszWhereFile, uWhereLine);                                      \
    }                                                                                                                  \
    type MustGet##name(const char* pszName, const char* pszWhereFile = __builtin_FILE(),                               \
                       uint32_t uWhereLine = __builtin_LINE()) const                                                   \
    {                                                                                                                  \
        type value{};                                                                                                  \
        CheckField(Get##name(pszName, value), pszName, pszWhereFile, uWhereLine);                                      \
        return value;                                                                                                  \
    }
    XPLATFORM_PAGE_TYPES(XPLATFORM_PAGE_ACCESS)
#undef XPLATFORM_PAGE_ACCESS

    // Sets a text field from a C string (its characters and terminator).
    void MustSetText(const char* pszName, const char* pszText,
                     const char* pszWhereFile = __builtin_FILE(), uint32_t uWhereLine = __builtin_LINE())
    {
        MustSetString(pszName, XtsVector<char>(pszText), pszWhereFile, uWhereLine);
    }

    // A field access that must succeed: a failure is reported as
    // "Res == kResult_Success", followed by what a rare failure needs to
    // tell its cause, since the same text comes from every such access: the
    // page's form (its name and code), the field, the result and the caller
    // ("Res == kResult_Success: form TargetAnswer (0x1234abcd) field Result:
    // kResult_DataPage_InvalidName, at File.cpp:12").
    void CheckField(Result uResult, const char* pszField,
                    const char* pszWhereFile = __builtin_FILE(), uint32_t uWhereLine = __builtin_LINE()) const
    {
        if (uResult != kResult_Success) [[unlikely]]
            ReportField(uResult, pszField, pszWhereFile, uWhereLine);
    }

    // A diagnostic rendering, one tab per level; object names print as
    // "[Debug Only]".
    XString GetDebugText(uint32_t uIndent = 0) const;

private:
    friend class DataSizeImpl;

    // What a text, buffer, vector or page field holds.
    struct Holder
    {
        XtsVector<char> Bytes;
        HandleVector<ObjectImpl> Objects;
        Handle<DataPageImpl> Page;
    };

    // A page made by Create keeps, for each text, buffer and vector field,
    // the memory block that field's contents last lived in when the page
    // alone held it, and the block stays with the page's allocation for the
    // next page made in it: a page read into that allocation fills the
    // field without allocating. The block is idle (no elements) or lent to
    // the field's vector, which then holds exactly it; uCap is the elements
    // the allocation has room for, which may exceed the capacity the vector
    // reports (a lent block reports the exact size, as a new one would).
    //
    // An idle block of a vector field also keeps, at its front, up to
    // kParkedPages of the pages of value fields only that the field alone
    // held (uParked): the next page read into the allocation refills them
    // in place of making new ones. Parked pages do not count as alive.
    struct Spare
    {
        void* pBlock;
        uint32_t uCap;
        bool bLent;
        uint32_t uParked;
    };
    static constexpr uint32_t kParkedPages = 16;

    // Empties the vector; its block becomes the spare when the page alone
    // holds it and it has room for at least one element but not too many
    // (the larger of it and an idle spare is kept), else it is let go as
    // usual. A block with no room is never kept: it would serve no field,
    // and the only pointer to it, its elements' start, lies just past its
    // end, where a leak checker cannot see that the page still holds it.
    template <class T>
    static void Keep(XtsVector<T>& vector, Spare& spare)
    {
        if (vector.Begin())
            KeepBlock(vector, spare);
    }
    template <class T>
    [[gnu::noinline]] static void KeepBlock(XtsVector<T>& vector, Spare& spare)
    {
        T* p = vector.DetachBlock();
        QorRefmemHeader* h = QorRefmemHeaderOf(p);
        const bool bLent = spare.bLent && spare.pBlock == p;
        if (spare.bLent && !bLent)
            spare = Spare{};
        const uint32_t uCap = bLent ? spare.uCap : h->Stop;
        if (uCap > 0 && uCap <= kSpareBytes / sizeof(T) && QorRefmemDetail::IsSoleHolder(h))
        {
            if (!bLent && spare.pBlock && spare.uCap >= uCap)
            {
                // The idle spare has room enough: this block goes.
                EndElements(p, h->Tail);
                std::free(h);
                return;
            }
            const uint32_t uParked = ParkElements(p, h->Tail);
            h->Tail = 0;
            if (!bLent && spare.pBlock)
                FreeSpare(spare);
            spare = Spare{p, uCap, false, uParked};
            return;
        }
        if (bLent)
            spare = Spare{};
        XtsVector<T> gone;
        gone.AttachBlock(p);
    }
    // Ends a block's n elements; none is kept.
    template <class T>
    static void EndElements(T* p, uint32_t n)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (uint32_t i = 0; i < n; ++i)
                p[i].~T();
    }
    static void EndElements(Handle<ObjectImpl>* p, uint32_t n) { DropObjects(p, n); }
    // Ends a block's n elements but the pages a vector field may park,
    // which move to the block's front; answers how many were parked.
    template <class T>
    static uint32_t ParkElements(T* p, uint32_t n)
    {
        EndElements(p, n);
        return 0;
    }
    static uint32_t ParkElements(Handle<ObjectImpl>* p, uint32_t n);
    // Frees an idle spare's block, dropping the pages parked in it.
    static void FreeSpare(const Spare& spare);
    // Lend for a vector field: the first *puParked of the n elements are
    // the pages parked in the spare (alive again, the handles' own), the
    // rest empty.
    static Handle<ObjectImpl>* LendObjects(HandleVector<ObjectImpl>& vector, Spare* pSpare, uint32_t n,
                                           uint32_t* puParked);
    // Gives the empty vector n value-initialised elements, in the idle
    // spare when it has room, else in a new block; null when no block can
    // be had.
    template <class T>
    static T* Lend(XtsVector<T>& vector, Spare* pSpare, uint32_t n)
    {
        if (pSpare && pSpare->pBlock && !pSpare->bLent && n <= pSpare->uCap)
        {
            T* p = static_cast<T*>(pSpare->pBlock);
            QorRefmemHeader* h = QorRefmemHeaderOf(p);
            QorRefmemDetail::Construct(p, 0, n);
            h->Tail = n;
            h->Stop = n;
            pSpare->bLent = true;
            vector.AttachBlock(p);
            return p;
        }
        return vector.SetSize(n);
    }
    Spare* SpareOf(uint32_t uHolder) const { return m_pSpares ? m_pSpares + uHolder : nullptr; }
    // Sets a holder's contents, keeping the block it had as the spare.
    template <class T>
    static void Replace(XtsVector<T>& member, const XtsVector<T>& value, Spare* pSpare)
    {
        if (pSpare)
            Keep(member, *pSpare);
        member = value;
    }
    static void Replace(Handle<DataPageImpl>& member, const Handle<DataPageImpl>& value, Spare*) { member = value; }

    // A page made by Create in an allocation of the form (bFresh: new, its
    // spares not yet set).
    // bToRead: see CreateToRead.
    DataPageImpl(DataFormImpl* pForm, uint8_t* pStore, uint32_t uHolders, bool bFresh, bool bToRead);
    [[gnu::noinline]] void StartHolders(bool bFresh);
    DataPageImpl(DataFormImpl* pForm, uint8_t* pStore, bool bToRead);
    static DataPageImpl* CreateAny(DataFormImpl* pForm, bool bToRead);
    // Create for a page whose value fields the byte form is about to fill
    // in full (or which is dropped when that fails): an allocation the
    // form's pages had before keeps its data block as it is, as its value
    // fields are all overwritten, and its other bytes (between fields, and
    // the holder fields' indices) are the form's own, which no page
    // changes. (Pages of value fields only are made as by Create.)
    static DataPageImpl* CreateToRead(DataFormImpl* pForm);
    // Makes n pages of a form of value fields only, each held by its (empty)
    // handle as the page's first reference: the run is made as Create makes
    // each page, the thread's share of the form looked up once.
    // The pages' value fields are to be read in full (see CreateToRead).
    static void CreateValuePages(DataFormImpl* pForm, Handle<ObjectImpl>* pHandles, uint32_t n);
    // Ends the n handles (left empty, their destructors need not run): the
    // pages of value fields only that they alone hold go back to the
    // thread's share of their form as Destroy gives them, the share looked
    // up once for each run of one form; any other object is released as
    // usual.
    static void DropObjects(Handle<ObjectImpl>* pHandles, uint32_t n);
    // The bytes of a page made by Create: the object, then the holders,
    // their spares and the data block.
    static size_t BlockBytes(const DataFormImpl& form);
    // Frees an allocation of a page made by Create of the form, after its
    // page died, with the spares it keeps.
    static void FreeBlock(const DataFormImpl& form, void* pBlock);
    friend class DataFormImpl;

    [[gnu::cold, gnu::noinline]] void ReportField(Result uResult, const char* pszField, const char* pszWhereFile,
                                                  uint32_t uWhereLine) const;
    // Empties the holders (keeping their blocks as spares) and ends them.
    [[gnu::noinline]] void DropHolders();
    // The field of that code when its size and class match, else the code
    // of the first failed check.
    Result Find(uint32_t uHash, uint32_t uClass, const DataDescImpl** ppDesc) const;
    uint8_t* FieldOf(const DataDescImpl& desc) const
    {
        return m_pData + desc.GetOffs();
    }
    Holder* HolderOf(const DataDescImpl& desc) const;
    void AppendDebugText(XString& text, uint32_t uIndent) const;

    // The form's fields (the form is sealed while pages of it live).
    const HandleVector<DataDescImpl>& Descs() const;

    // A reference of the page's own unless the form counts the page
    // (m_bPooled).
    DataFormImpl* m_pForm = nullptr;
    uint32_t m_Size = 0;
    // One allocation: the holders, then the data block.
    uint8_t* m_pData = nullptr;
    Holder* m_pHolders = nullptr;
    // One per holder for a page made by Create, else null.
    Spare* m_pSpares = nullptr;
    uint32_t m_HolderCount = 0;
    uint32_t m_Counter = 1;
    // Made by Create: the store follows the object in the form's block.
    bool m_bPooled = false;
};

// A data page that reports its own class, so that neither a page cast nor
// the page byte form takes it for a page.
class FileDataImpl : public DataPageImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_FileData;

    using DataPageImpl::DataPageImpl;
    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || ObjectImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }
};
} // namespace XPlatform
