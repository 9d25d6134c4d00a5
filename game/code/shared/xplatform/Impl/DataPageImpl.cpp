/*
 * Makes, fills, prints and drops pages laid out by a form. A pooled page is one block: the object,
 * its holders, their spares, then the data, where a holder field stores the index of its holder.
 * Create and its kin take blocks from the form's thread share or list; Destroy and DropObjects put
 * them back, and the spares can keep vector storage, with pages in it, for the next page. Field
 * access goes from name hash through Find to the bytes, and through HolderOf to the object. The
 * making and dropping paths must keep the live count balanced.
 */
#include "xplatform/Impl/DataPageImpl.h"

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <utility>

#include "xbase/XDebug.h"
#include "xplatform/Impl/DataSizeImpl.h"
#include "xplatform/XPlatformRealm.h"

static_assert(std::endian::native == std::endian::little, "value fields travel in the machine's order");
// A holder field's 4 bytes hold an index into the page's holders, never a
// pointer.
static_assert(sizeof(uint32_t) == 4 && sizeof(float) == 4 && sizeof(double) == 8, "fixed field widths");

namespace XPlatform
{
namespace
{
// Log realms, registered during start-up.
[[maybe_unused]] const int32_t s_FileDataRealm = RegisterRealm("XPlatform::FileData");

// Pages alive, counted per thread so that making and dropping a page takes
// no locked instruction: each thread changes only its own counter (plain
// load and store), and the count is the sum over all threads' counters.
// Counters are never removed, so a thread that ended still counts the pages
// it made less those it dropped; the sum is exact whenever no page is being
// made or dropped.
struct LiveCounter
{
    // Goes below zero on a thread that drops pages others made: 3 made here and 5 dropped leave
    // -2. Only the sum over the list has a meaning.
    std::atomic<int32_t> Count{0};
    LiveCounter* pNext = nullptr;
};
std::atomic<LiveCounter*> s_pLiveCounters{nullptr};
thread_local LiveCounter* t_pLiveCounter = nullptr;

// The thread's counter, made on its first page.
[[gnu::noinline]] LiveCounter* NewLiveCounter()
{
    // The counter is complete before it is published. A failed exchange puts the current head into
    // p->pNext, so the empty loop body is enough, and the release order lets GetLiveCount follow
    // the list without a lock.
    LiveCounter* p = new LiveCounter;
    p->pNext = s_pLiveCounters.load(std::memory_order_relaxed);
    while (!s_pLiveCounters.compare_exchange_weak(p->pNext, p, std::memory_order_release, std::memory_order_relaxed))
    {
    }
    t_pLiveCounter = p;
    return p;
}

inline void AddLive(int32_t nDelta)
{
    LiveCounter* p = t_pLiveCounter;
    if (!p)
        p = NewLiveCounter();
    p->Count.store(p->Count.load(std::memory_order_relaxed) + nDelta, std::memory_order_relaxed);
}

// Deeper levels of the debug text print no further pages.
constexpr uint32_t kMaxDebugDepth = 16;

template <class T>
void Store(uint8_t* pField, const T& value)
{
    // Copied bytewise because the field's address need not suit T: the data starts behind the
    // holders, and AddDesc takes any offset past the last field.
    std::memcpy(pField, &value, sizeof(T));
}
void Store(uint8_t* pField, const bool& value)
{
    *pField = value ? 1 : 0;
}
template <class T>
void Load(const uint8_t* pField, T& value)
{
    std::memcpy(&value, pField, sizeof(T));
}
// Any byte but 0 reads as true, whatever arrived from outside.
void Load(const uint8_t* pField, bool& value)
{
    value = *pField != 0;
}

void Indent(XString& text, uint32_t uIndent)
{
    for (uint32_t i = 0; i < uIndent; ++i)
        text += '\t';
}

void Line(XString& text, uint32_t uIndent, const char* pszLine)
{
    Indent(text, uIndent);
    text += "...";
    text += pszLine;
    text += '\n';
}

template <class... Args>
void AppendFormat(XString& text, const char* pszFormat, Args... args)
{
    XString part;
    part.Format(pszFormat, args...);
    text += part;
}
} // namespace

// The page outside the pool: it owns one allocation, holders first and data behind them, and sets
// up no spares. Unlike a pooled page it holds a reference to its form. A null form is reported and
// leaves the page without fields, but the page counts as alive, since the destructor uncounts it
// either way.
DataPageImpl::DataPageImpl(DataFormImpl* pForm) : m_pForm(pForm)
{
    AddLive(1);
    if (!QOR_CHECK(pForm != nullptr, "m_Form != 0"))
        return;
    pForm->AddRef();
    pForm->Seal();
    m_Size = pForm->GetSize();
    m_HolderCount = pForm->GetHolderCount();
    const size_t uHolderBytes = sizeof(Holder) * m_HolderCount;
    uint8_t* pStore = static_cast<uint8_t*>(::operator new(uHolderBytes + m_Size));
    m_pHolders = reinterpret_cast<Holder*>(pStore);
    for (uint32_t i = 0; i < m_HolderCount; ++i)
        ::new (static_cast<void*>(m_pHolders + i)) Holder();
    m_pData = pStore + uHolderBytes;
    if (m_Size)
        DataSizeImpl::CopyBytes(m_pData, pForm->GetFreshBlock(), m_Size);
}

// Inlined into Create, which makes nearly every page.
[[gnu::always_inline]] inline DataPageImpl::DataPageImpl(DataFormImpl* pForm, uint8_t* pStore, uint32_t uHolders,
                                                         bool bFresh, bool bToRead)
    : m_pForm(pForm), m_Size(pForm->GetSize()), m_pData(pStore + (sizeof(Holder) + sizeof(Spare)) * uHolders),
      m_pHolders(reinterpret_cast<Holder*>(pStore)),
      m_pSpares(reinterpret_cast<Spare*>(pStore + sizeof(Holder) * uHolders)), m_HolderCount(uHolders),
      m_bPooled(true)
{
    m_bPooledValuePage = uHolders == 0;
    AddLive(1);
    pForm->Seal();
    if (uHolders)
        StartHolders(bFresh);
    // Every byte is written: a reused allocation keeps nothing of the page
    // that had it (see CreateToRead for the one exception).
    if (m_Size && (bFresh || !bToRead))
        DataSizeImpl::CopyBytes(m_pData, pForm->GetFreshBlock(), m_Size);
}

// A page of value fields only in an allocation it had before.
[[gnu::always_inline]] inline DataPageImpl::DataPageImpl(DataFormImpl* pForm, uint8_t* pStore, bool bToRead)
    : m_pForm(pForm), m_Size(pForm->GetSize()), m_pData(pStore), m_pHolders(reinterpret_cast<Holder*>(pStore)),
      m_pSpares(reinterpret_cast<Spare*>(pStore)), m_bPooled(true)
{
    // Neither counts the page nor seals the form: Create and CreateValuePages add to the live
    // count themselves and get here with a form already sealed. With bToRead the data keeps the
    // bytes of the page that had the block before.
    m_bPooledValuePage = true;
    if (m_Size && !bToRead)
        DataSizeImpl::CopyBytes(m_pData, pForm->GetFreshBlock(), m_Size);
}

void DataPageImpl::StartHolders(bool bFresh)
{
    // DropHolders ended the previous page's holders, so they are built anew each time. A spare
    // survives because the free list's link covers just the start of the object's part of the
    // block.
    for (uint32_t i = 0; i < m_HolderCount; ++i)
        ::new (static_cast<void*>(m_pHolders + i)) Holder();
    // The spares stay with the allocation from page to page.
    if (bFresh)
        for (uint32_t i = 0; i < m_HolderCount; ++i)
            ::new (static_cast<void*>(m_pSpares + i)) Spare{};
}

// Offers the storage of each holder's vector and bytes to the holder's spare before the holder
// ends, so that the next page in this block may use it again. Without spares, as in a page made by
// the plain constructor, the holders simply end.
void DataPageImpl::DropHolders()
{
    for (uint32_t i = 0; i < m_HolderCount; ++i)
    {
        Holder& holder = m_pHolders[i];
        if (m_pSpares)
        {
            Keep(holder.Objects, m_pSpares[i]);
            Keep(holder.Bytes, m_pSpares[i]);
        }
        holder.~Holder();
    }
}

DataPageImpl::~DataPageImpl()
{
    // Holders go first, as they live in the allocation freed below. A pooled page frees no block
    // here and releases no form: Destroy hands the whole block back, and the form counts it until
    // then.
    if (m_HolderCount)
        DropHolders();
    if (!m_bPooled)
    {
        ::operator delete(m_pHolders);
        if (m_pForm)
            m_pForm->Release();
    }
    AddLive(-1);
}

namespace
{
// The object's share of a page's block, keeping the holders after it
// aligned.
constexpr size_t kObjectBytes = (sizeof(DataPageImpl) + 15) / 16 * 16;
} // namespace

// Must agree with the offsets used by the pooled constructor and FreeBlock. If the object took 104
// bytes, a form with 2 holders and 12 bytes of data would need 112 + 2 * (sizeof(Holder) +
// sizeof(Spare)) + 12. The form's first page seals it, so its blocks are all of one size and can
// be exchanged.
size_t DataPageImpl::BlockBytes(const DataFormImpl& form)
{
    return kObjectBytes + (sizeof(Holder) + sizeof(Spare)) * form.GetHolderCount() + form.GetSize();
}

// For a block whose page has ended: object and holders are gone and just the spares are still
// valid. They may own vector storage and parked pages, which would leak if the block were deleted
// alone.
void DataPageImpl::FreeBlock(const DataFormImpl& form, void* pBlock)
{
    const uint32_t uHolders = form.GetHolderCount();
    Spare* pSpares =
        reinterpret_cast<Spare*>(static_cast<uint8_t*>(pBlock) + kObjectBytes + sizeof(Holder) * uHolders);
    for (uint32_t i = 0; i < uHolders; ++i)
        if (pSpares[i].pBlock)
            FreeSpare(pSpares[i]);
    ::operator delete(pBlock);
}

void DataPageImpl::FreeSpare(const Spare& spare)
{
    if (spare.uParked)
    {
        // Alive again only to be dropped as usual.
        AddLive(static_cast<int32_t>(spare.uParked));
        DropObjects(static_cast<Handle<ObjectImpl>*>(spare.pBlock), spare.uParked);
    }
    // pBlock points at the elements; the allocation starts at the header in front of them, and
    // that address is what free needs.
    std::free(QorRefmemHeaderOf(static_cast<char*>(spare.pBlock)));
}

// Moves the pages worth keeping to the front, drops the rest and returns how many stay. For A,
// null, B, C, where C has a second holder and there is room for two, A stays in slot 0, B moves to
// slot 1, C's handle is reset and the result is 2.
uint32_t DataPageImpl::ParkElements(Handle<ObjectImpl>* p, uint32_t n)
{
    uint32_t uParked = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        ObjectImpl* pObject = p[i].Get();
        if (!pObject)
            continue;
        // A count of 1 is the handle's own reference (as in Release), so no
        // other holder can reach the page.
        if (uParked < kParkedPages && pObject->IsPooledValuePage() && pObject->GetRefs() == 1)
        {
            // Slots before i are parked or already empty.
            if (i != uParked)
                p[uParked] = std::move(p[i]);
            ++uParked;
            continue;
        }
        p[i].Reset();
    }
    // Parked pages leave the live count though their objects remain; LendObjects and FreeSpare add
    // them back.
    if (uParked)
        AddLive(-static_cast<int32_t>(uParked));
    return uParked;
}

// Gives the vector n elements, in the spare's block when that is free and large enough, and
// returns the first. The first *puParked slots then hold pages of the block's previous use, with
// the form and bytes they had, so the caller has to check them before filling them. On the
// fallback path *puParked is 0.
Handle<ObjectImpl>* DataPageImpl::LendObjects(HandleVector<ObjectImpl>& vector, Spare* pSpare, uint32_t n,
                                              uint32_t* puParked)
{
    *puParked = 0;
    if (!pSpare || !pSpare->pBlock || pSpare->bLent || n > pSpare->uCap)
        return vector.SetSize(n);
    Handle<ObjectImpl>* p = static_cast<Handle<ObjectImpl>*>(pSpare->pBlock);
    const uint32_t uParked = pSpare->uParked;
    // With 5 parked and n = 3, three are used and two dropped; with n = 8 all five are used and
    // slots 5 to 7 are constructed.
    const uint32_t uUsed = uParked < n ? uParked : n;
    // The parked pages past the new count go as usual.
    AddLive(static_cast<int32_t>(uParked));
    if (uParked > uUsed)
        DropObjects(p + uUsed, uParked - uUsed);
    pSpare->uParked = 0;
    QorRefmemHeader* h = QorRefmemHeaderOf(p);
    // Starts behind the used pages: constructing over their handles would lose the references they
    // hold.
    QorRefmemDetail::Construct(p, uUsed, n);
    h->Tail = n;
    h->Stop = n;
    // The vector has the block now; the mark keeps LendObjects and GetSpareBlock from offering it
    // a second time.
    pSpare->bLent = true;
    vector.AttachBlock(p);
    *puParked = uUsed;
    return p;
}

DataPageImpl* DataPageImpl::Create(DataFormImpl* pForm)
{
    // Most pages: value fields only, of a form the thread made pages of
    // before and keeps an allocation for. Made here without a call.
    if (pForm && !pForm->GetHolderCount() && pForm->IsSealed())
    {
        // Without a counter no block is taken here, and CreateAny makes the counter through the
        // constructor. An unsealed form also goes that way, to be sealed, and a null one, to be
        // reported.
        LiveCounter* pLive = t_pLiveCounter;
        void* pBlock = pLive ? pForm->TakeThreadBlock() : nullptr;
        if (pBlock)
        {
            DataPageImpl* pPage =
                ::new (pBlock) DataPageImpl(pForm, static_cast<uint8_t*>(pBlock) + kObjectBytes, false);
            pLive->Count.store(pLive->Count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            return pPage;
        }
    }
    return CreateAny(pForm, false);
}

DataPageImpl* DataPageImpl::CreateToRead(DataFormImpl* pForm)
{
    // A value-only page is made as usual, with its data reset. For a form with holders a reused
    // block keeps its old data: the holder indices in it are the same for all pages of the form,
    // but the values are stale until the reader has written them.
    if (pForm && !pForm->GetHolderCount())
        return Create(pForm);
    return CreateAny(pForm, true);
}

// Fills n handles with pages of a form that must not be null and must have no holder fields, since
// the short path builds no holders. Pages from the share keep old bytes while those from Create
// start at zero, so the caller has to write all values. With n = 10 and 8 blocks in the share, 8
// pages are made here and 2 by Create.
void DataPageImpl::CreateValuePages(DataFormImpl* pForm, Handle<ObjectImpl>* pHandles, uint32_t n)
{
    LiveCounter* pLive = t_pLiveCounter;
    DataFormImpl::ThreadShare* pShare = pLive && pForm->IsSealed() ? pForm->FindThreadShare() : nullptr;
    int32_t nMade = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        void* pBlock = pShare ? DataFormImpl::TakeFromShare(*pShare) : nullptr;
        if (!pBlock)
        {
            // The ordinary way, which may give the thread a share or change
            // the one it has.
            pHandles[i] = Handle<ObjectImpl>::Fresh(Create(pForm));
            pLive = t_pLiveCounter;
            pShare = pLive ? pForm->FindThreadShare() : nullptr;
            continue;
        }
        DataPageImpl* pPage =
            ::new (pBlock) DataPageImpl(pForm, static_cast<uint8_t*>(pBlock) + kObjectBytes, true);
        pHandles[i] = Handle<ObjectImpl>::Fresh(pPage);
        ++nMade;
    }
    if (nMade)
        AddLive(nMade);
}

// Empties n handles, looking up the thread's share once per run of pages of one form. A value page
// with no other holder goes straight into the share, without its destructor; the rest, such as
// shared pages, other objects or pages the share has no room for, take the ordinary Reset.
void DataPageImpl::DropObjects(Handle<ObjectImpl>* pHandles, uint32_t n)
{
    LiveCounter* const pLive = t_pLiveCounter;
    DataFormImpl* pShareForm = nullptr;
    DataFormImpl::ThreadShare* pShare = nullptr;
    int32_t nDropped = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        ObjectImpl* pObject = pHandles[i].Get();
        if (!pObject)
            continue;
        if (pLive && pObject->IsPooledValuePage())
        {
            // Made by Create, so a DataPageImpl itself.
            DataPageImpl* pPage = static_cast<DataPageImpl*>(pObject);
            DataFormImpl* pForm = pPage->m_pForm;
            {
                if (pForm != pShareForm)
                {
                    pShareForm = pForm;
                    pShare = pForm->FindThreadShare();
                }
                // A count of 1 is the handle's own reference (as in
                // Release); the page has nothing to end, so its allocation
                // goes back at once.
                if (pShare && pPage->GetRefs() == 1 && pForm->GiveToShare(*pShare, pPage))
                {
                    // The page's memory already belongs to the free list, so the handle must
                    // forget it without releasing it.
                    pHandles[i].Detach();
                    ++nDropped;
                    continue;
                }
            }
        }
        pHandles[i].Reset();
        // Ending an object may have changed the thread's shares.
        pShareForm = nullptr;
        pShare = nullptr;
    }
    if (nDropped)
        AddLive(-nDropped);
}

DataPageImpl* DataPageImpl::CreateAny(DataFormImpl* pForm, bool bToRead)
{
    static_assert(alignof(DataPageImpl) <= 16 && alignof(Holder) <= 16, "a page's block starts with the object");
    static_assert(sizeof(Holder) % alignof(Spare) == 0, "the spares follow the holders");
    if (!QOR_CHECK(pForm != nullptr, "m_Form != 0"))
        return nullptr;
    // TakePageBlock sets it for a new allocation and leaves it alone otherwise. If a new block
    // passed for a reused one, its spares would be read uninitialised.
    bool bFresh = false;
    const uint32_t uHolders = pForm->GetHolderCount();
    uint8_t* pBlock = static_cast<uint8_t*>(pForm->TakePageBlock(BlockBytes(*pForm), &bFresh));
    return ::new (static_cast<void*>(pBlock)) DataPageImpl(pForm, pBlock + kObjectBytes, uHolders, bFresh, bToRead);
}

void DataPageImpl::Destroy()
{
    // Most pages: value fields only, whose allocation the thread keeps.
    // Nothing of the page needs ending but the count of pages and the
    // check of the root (made here without a call).
    if (m_bPooled && !m_HolderCount)
    {
        // Read before the block is given away: GiveThreadBlock writes the free list's link over
        // the object, so nothing of the page is touched after it succeeds.
        DataFormImpl* pForm = m_pForm;
        LiveCounter* pLive = t_pLiveCounter;
        if (pLive && GetRefs() == 0 && pForm->GiveThreadBlock(this))
        {
            pLive->Count.store(pLive->Count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
            return;
        }
    }
    if (!m_bPooled)
    {
        delete this;
        return;
    }
    // The form counts the page until it has the block back: it may die
    // then, and the block's list with it.
    // A page made by Create is a DataPageImpl itself, never of a derived
    // class: its destructor is called directly.
    DataFormImpl* pForm = m_pForm;
    // Ends the object but leaves its memory, with the spares in it, for the form to keep.
    // GivePageBlock comes last, as it may free the block or delete the form.
    this->DataPageImpl::~DataPageImpl();
    pForm->GivePageBlock(this);
}

const HandleVector<DataDescImpl>& DataPageImpl::Descs() const
{
    static const HandleVector<DataDescImpl> s_None;
    return m_pForm ? m_pForm->GetDescs() : s_None;
}

int32_t DataPageImpl::GetLiveCount()
{
    int32_t nCount = 0;
    for (const LiveCounter* p = s_pLiveCounters.load(std::memory_order_acquire); p; p = p->pNext)
        nCount += p->Count.load(std::memory_order_relaxed);
    return nCount;
}

bool DataPageImpl::IsOfForm(uint32_t uCode) const
{
    // Starts at the page's own form and climbs through the inherited ones, so a page of a derived
    // form also passes for its parent's.
    for (const DataFormImpl* p = m_pForm; p; p = p->GetInherit().Get())
        if (p->GetCode() == uCode)
            return true;
    return false;
}

void DataPageImpl::ReportField(Result uResult, const char* pszField, const char* pszWhereFile,
                               uint32_t uWhereLine) const
{
    // The caller's file without its folders: the report's own line already
    // names this file, and the text has a bounded room.
    const char* pszFile = pszWhereFile ? pszWhereFile : "";
    if (const char* pszSlash = std::strrchr(pszFile, '/'))
        pszFile = pszSlash + 1;
    const char* pszForm = m_pForm ? m_pForm->GetNameText() : "";
    char szText[256];
    std::snprintf(szText, sizeof(szText), "Res == kResult_Success: form %s (0x%08" PRIX32 ") field %s: %s, at %s:%u",
                  *pszForm ? pszForm : "[unnamed]", GetFormCode(), pszField ? pszField : "[null]",
                  GetResultName(uResult), pszFile, static_cast<unsigned>(uWhereLine));
    QOR_CHECK_TEXT(false, szText);
}

// The first field of the hash decides, even if a later one of the same code would match. Size is
// compared before class: asking a Uint32 field for Uint64 gives InvalidSize, asking it for
// Float32, also 4 bytes, gives InvalidType. *ppDesc is written on success alone.
Result DataPageImpl::Find(uint32_t uHash, uint32_t uClass, const DataDescImpl** ppDesc) const
{
    for (const Handle<DataDescImpl>& desc : Descs())
    {
        if (desc->GetCode() != uHash)
            continue;
        if (desc->GetSize() != GetFieldSize(uClass))
            return kResult_DataPage_InvalidSize;
        if (desc->GetClass() != uClass)
            return kResult_DataPage_InvalidType;
        *ppDesc = desc.Get();
        return kResult_Success;
    }
    return kResult_DataPage_InvalidName;
}

// Tells whether the named holder field has a kept block to lend, and how much room it has. *puRoom
// is 0 whenever the answer is false.
bool DataPageImpl::GetSpareBlock(const char* pszField, uint32_t* puRoom) const
{
    *puRoom = 0;
    const uint32_t uHash = HashName(pszField);
    for (const Handle<DataDescImpl>& desc : Descs())
    {
        if (desc->GetCode() != uHash || !desc->IsHolder() || !m_pSpares)
            continue;
        const Holder* pHolder = HolderOf(*desc);
        if (!pHolder)
            return false;
        const Spare& spare = m_pSpares[pHolder - m_pHolders];
        if (!spare.pBlock || spare.bLent)
            return false;
        *puRoom = spare.uCap;
        return true;
    }
    return false;
}

DataPageImpl::Holder* DataPageImpl::HolderOf(const DataDescImpl& desc) const
{
    // Reads the index the starting block put in the field, such as 2 for the third holder field.
    // The field must be a holder, as a value field's bytes are no index. The range is checked
    // because a wrong index would reach outside the array; callers have to expect null.
    uint32_t uIndex = 0;
    Load(FieldOf(desc), uIndex);
    if (!QOR_CHECK(uIndex < m_HolderCount, "Holder < m_HolderCount"))
        return nullptr;
    return &m_pHolders[uIndex];
}

// A failed Set changes neither the page nor m_Counter, and a failed Get leaves value as it was. A
// successful Set raises m_Counter even when the value is the same as before.
#define XPLATFORM_PAGE_VALUE_ACCESS(name, type, cls)                                                                   \
    Result DataPageImpl::Set##name##ByHash(uint32_t uHash, const type& value)                                          \
    {                                                                                                                  \
        const DataDescImpl* pDesc = nullptr;                                                                           \
        const Result uResult = Find(uHash, cls, &pDesc);                                                               \
        if (uResult != kResult_Success)                                                                                \
            return uResult;                                                                                            \
        Store(FieldOf(*pDesc), value);                                                                                 \
        ++m_Counter;                                                                                                   \
        return kResult_Success;                                                                                        \
    }                                                                                                                  \
    Result DataPageImpl::Get##name##ByHash(uint32_t uHash, type& value) const                                          \
    {                                                                                                                  \
        const DataDescImpl* pDesc = nullptr;                                                                           \
        const Result uResult = Find(uHash, cls, &pDesc);                                                               \
        if (uResult == kResult_Success)                                                                                \
            Load(FieldOf(*pDesc), value);                                                                              \
        return uResult;                                                                                                \
    }

#define XPLATFORM_PAGE_HOLDER_ACCESS(name, type, cls, member)                                                          \
    Result DataPageImpl::Set##name##ByHash(uint32_t uHash, const type& value)                                          \
    {                                                                                                                  \
        const DataDescImpl* pDesc = nullptr;                                                                           \
        Result uResult = Find(uHash, cls, &pDesc);                                                                     \
        if (uResult != kResult_Success)                                                                                \
            return uResult;                                                                                            \
        Holder* pHolder = HolderOf(*pDesc);                                                                            \
        if (!pHolder)                                                                                                  \
            return kResult_DataPage_InvalidType;                                                                       \
        Replace(pHolder->member, value, SpareOf(static_cast<uint32_t>(pHolder - m_pHolders)));                        \
        ++m_Counter;                                                                                                   \
        return kResult_Success;                                                                                        \
    }                                                                                                                  \
    Result DataPageImpl::Get##name##ByHash(uint32_t uHash, type& value) const                                          \
    {                                                                                                                  \
        const DataDescImpl* pDesc = nullptr;                                                                           \
        Result uResult = Find(uHash, cls, &pDesc);                                                                     \
        if (uResult != kResult_Success)                                                                                \
            return uResult;                                                                                            \
        const Holder* pHolder = HolderOf(*pDesc);                                                                      \
        if (!pHolder)                                                                                                  \
            return kResult_DataPage_InvalidType;                                                                       \
        value = pHolder->member;                                                                                       \
        return kResult_Success;                                                                                        \
    }

// Classes must match exactly, without widening: SetUint32ByHash on a Uint16 field fails. String
// and Buffer share the holder's Bytes, and the class check in Find is what keeps them apart.
XPLATFORM_PAGE_VALUE_ACCESS(Bool, bool, kClassId_Bool)
XPLATFORM_PAGE_VALUE_ACCESS(Uint8, uint8_t, kClassId_Uint8)
XPLATFORM_PAGE_VALUE_ACCESS(Uint16, uint16_t, kClassId_Uint16)
XPLATFORM_PAGE_VALUE_ACCESS(Uint32, uint32_t, kClassId_Uint32)
XPLATFORM_PAGE_VALUE_ACCESS(Uint64, uint64_t, kClassId_Uint64)
XPLATFORM_PAGE_VALUE_ACCESS(Sint8, int8_t, kClassId_Sint8)
XPLATFORM_PAGE_VALUE_ACCESS(Sint16, int16_t, kClassId_Sint16)
XPLATFORM_PAGE_VALUE_ACCESS(Sint32, int32_t, kClassId_Sint32)
XPLATFORM_PAGE_VALUE_ACCESS(Sint64, int64_t, kClassId_Sint64)
XPLATFORM_PAGE_VALUE_ACCESS(Float32, float, kClassId_Float32)
XPLATFORM_PAGE_VALUE_ACCESS(Float64, double, kClassId_Float64)
XPLATFORM_PAGE_HOLDER_ACCESS(String, XtsVector<char>, kClassId_String, Bytes)
XPLATFORM_PAGE_HOLDER_ACCESS(Buffer, XtsVector<char>, kClassId_Buffer, Bytes)
XPLATFORM_PAGE_HOLDER_ACCESS(Page, Handle<DataPageImpl>, kClassId_DataPage, Page)
XPLATFORM_PAGE_HOLDER_ACCESS(Vector, HandleVector<ObjectImpl>, kClassId_Vector, Objects)

#undef XPLATFORM_PAGE_VALUE_ACCESS
#undef XPLATFORM_PAGE_HOLDER_ACCESS

bool DataPageImpl::Write(StreamImpl* pStream)
{
    // The cast below rests on this check; null and streams of another kind give false with nothing
    // written.
    if (!pStream || !pStream->IsKindOf(kClassId_DataSize))
        return false;
    return static_cast<DataSizeImpl*>(pStream)->WritePage(*this);
}

bool DataPageImpl::Read(StreamImpl* pStream)
{
    if (!pStream || !pStream->IsKindOf(kClassId_DataSize))
        return false;
    return static_cast<DataSizeImpl*>(pStream)->ReadPage(*this);
}

XString DataPageImpl::GetDebugText(uint32_t uIndent) const
{
    XString text;
    AppendDebugText(text, uIndent);
    return text;
}

// Prints the fields in the form's order, one line each, and the contents of vectors and pages
// below their field's line. It calls itself for nested pages, with kMaxDebugDepth as the bound.
void DataPageImpl::AppendDebugText(XString& text, uint32_t uIndent) const
{
    XString head;
    head.Format("%s =", GetDebugName());
    Line(text, uIndent, head);
    Line(text, uIndent, "{");
    for (const Handle<DataDescImpl>& desc : Descs())
    {
        const uint8_t* pField = FieldOf(*desc);
        const char* pszName = desc->GetNameText();
        XString line;
        line.Format("%s = ", pszName);
        switch (desc->GetClass())
        {
        case kClassId_Bool:
            line += *pField ? "true" : "false";
            break;
        case kClassId_Uint8:
        case kClassId_Uint16:
        case kClassId_Uint32:
        {
            // Copying 1, 2 or 4 bytes into the low end of a zeroed word works because the machine
            // is little-endian: the bytes 34 12 give 0x1234, printed as 4660.
            uint32_t u = 0;
            std::memcpy(&u, pField, desc->GetSize());
            AppendFormat(line, "%" PRIu32, u);
            break;
        }
        case kClassId_Sint8:
        case kClassId_Sint16:
        case kClassId_Sint32:
        {
            // Narrow values are widened as signed types: the byte 0xFF has to print as -1, not
            // 255.
            int32_t n = 0;
            if (desc->GetClass() == kClassId_Sint8)
                n = static_cast<int8_t>(*pField);
            else if (desc->GetClass() == kClassId_Sint16)
            {
                int16_t s = 0;
                Load(pField, s);
                n = s;
            }
            else
                Load(pField, n);
            AppendFormat(line, "%" PRId32, n);
            break;
        }
        case kClassId_Uint64:
        case kClassId_Sint64:
        {
            uint64_t u = 0;
            Load(pField, u);
            if (desc->GetClass() == kClassId_Sint64 && static_cast<int64_t>(u) < 0)
            {
                line += '-';
                // Negated as unsigned, which is defined for the lowest value too: -5 is stored as
                // 0xFFFFFFFFFFFFFFFB and prints as -0x0000000000000005.
                u = 0 - u;
            }
            // "0x" and two eight-digit halves, high half first.
            AppendFormat(line, "0x%08" PRIX32 "%08" PRIX32, static_cast<uint32_t>(u >> 32), static_cast<uint32_t>(u));
            break;
        }
        case kClassId_Float32:
        case kClassId_Float64:
        {
            double d = 0;
            if (desc->GetClass() == kClassId_Float32)
            {
                float f = 0;
                Load(pField, f);
                d = f;
            }
            else
                Load(pField, d);
            AppendFormat(line, "%f", d);
            break;
        }
        case kClassId_String:
        {
            const Holder* pHolder = HolderOf(*desc);
            line += '"';
            if (pHolder && pHolder->Bytes.Begin())
                line += pHolder->Bytes.Begin();
            line += '"';
            break;
        }
        case kClassId_Buffer:
        {
            const Holder* pHolder = HolderOf(*desc);
            line.Format("%s[] = %" PRIu32 " bytes", pszName, pHolder ? pHolder->Bytes.GetTailSize() : 0u);
            break;
        }
        case kClassId_Vector:
            line.Format("%s[]", pszName);
            break;
        default:
        {
            const Holder* pHolder = HolderOf(*desc);
            line += pHolder && pHolder->Page ? GetDebugName() : "[null]";
            break;
        }
        }
        line += ';';
        Line(text, uIndent + 1, line);

        const Holder* pHolder = desc->IsHolder() ? HolderOf(*desc) : nullptr;
        if (!pHolder)
            continue;
        if (desc->GetClass() == kClassId_Vector)
        {
            Line(text, uIndent + 1, "{");
            for (const Handle<ObjectImpl>& element : pHolder->Objects)
            {
                // An element page starts 2 levels deeper and is printed while its fields, at
                // uIndent + 3, stay below level 16. Past that just its class name is printed,
                // which also ends the recursion if pages contain each other.
                if (!element)
                    Line(text, uIndent + 2, "[null]");
                else if (element->IsKindOf(kClassId_DataPage) && uIndent + 3 < kMaxDebugDepth)
                    static_cast<const DataPageImpl*>(element.Get())->AppendDebugText(text, uIndent + 2);
                else
                {
                    XString name;
                    name.Format("[%s]", GetClassIdName(element->GetClassId()));
                    Line(text, uIndent + 2, name);
                }
            }
            Line(text, uIndent + 1, "}");
        }
        else if (desc->GetClass() > kClassId_Vector && pHolder->Page && uIndent + 2 < kMaxDebugDepth)
            pHolder->Page->AppendDebugText(text, uIndent + 1);
    }
    Line(text, uIndent, "}");
}
} // namespace XPlatform
