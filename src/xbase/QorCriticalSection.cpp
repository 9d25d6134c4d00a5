#include "xbase/QorCriticalSection.h"

#include "xbase/XDebug.h"

#include <cstring>
#include <new>

namespace
{
// Raw storage of the pool: zero at load, records constructed in place.
alignas(QorCriticalSectionImpl) unsigned char s_Pool[kMaxCriticalSections * sizeof(QorCriticalSectionImpl)];

// Serialises acquisition and release of every name. Statically initialised,
// so the first acquisition needs no set-up step that could race.
pthread_mutex_t s_GlobalLock = PTHREAD_MUTEX_INITIALIZER;

QorCriticalSectionImpl* Record(int iSlot)
{
    return reinterpret_cast<QorCriticalSectionImpl*>(s_Pool + iSlot * sizeof(QorCriticalSectionImpl));
}

int SlotOf(const void* pRecord)
{
    const auto* p = static_cast<const unsigned char*>(pRecord);
    return static_cast<int>((p - s_Pool) / static_cast<std::ptrdiff_t>(sizeof(QorCriticalSectionImpl)));
}

// Compares a held name with a requested one as it would have been stored: a
// name too long for the record matches its stored first characters, so every
// holder of one long name still shares one lock.
bool SameName(const char* pStored, const char* pName)
{
    return std::strncmp(pStored, pName, kMaxCriticalSectionNameLength - 1) == 0;
}

class GlobalLockScope
{
public:
    GlobalLockScope() { pthread_mutex_lock(&s_GlobalLock); }
    ~GlobalLockScope() { pthread_mutex_unlock(&s_GlobalLock); }
};
} // namespace

bool QorCriticalSectionImpl::c_pInstanceUsed[kMaxCriticalSections];

QorCriticalSectionImpl::QorCriticalSectionImpl(const char* pName) noexcept
{
    QOR_CHECK(std::strlen(pName) < kMaxCriticalSectionNameLength, "QorStrlen( pName ) < kMaxCriticalSectionNameLength");
    // Too long a name is cut to what the record holds.
    std::strncpy(m_szName, pName, kMaxCriticalSectionNameLength - 1);
    m_szName[kMaxCriticalSectionNameLength - 1] = '\0';

    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_Section, &attr);
    pthread_mutexattr_destroy(&attr);
    m_uRefCount = 0;
}

QorCriticalSectionImpl::~QorCriticalSectionImpl()
{
    m_szName[0] = '\0';
    pthread_mutex_destroy(&m_Section);
    QOR_ASSERT(m_uRefCount == 0);
}

void QorCriticalSectionImpl::Release()
{
    if (--m_uRefCount == 0)
        delete this;
}

void* QorCriticalSectionImpl::operator new(size_t size) noexcept
{
    QOR_ASSERT(size == sizeof( QorCriticalSectionImpl ));
    for (int i = 0; i < kMaxCriticalSections; ++i)
    {
        if (!c_pInstanceUsed[i])
        {
            c_pInstanceUsed[i] = true;
            return Record(i);
        }
    }
    QOR_ASSERT(false);
    return nullptr;
}

void QorCriticalSectionImpl::operator delete(void* pRecord) noexcept
{
    if (pRecord == nullptr)
        return;
    const unsigned char* p = static_cast<const unsigned char*>(pRecord);
    // A pointer from outside the pool gets a negative or too large index.
    int iIndex = p < s_Pool ? -1 : SlotOf(pRecord);
    QOR_ASSERT(iIndex >= 0);
    QOR_ASSERT(iIndex < kMaxCriticalSections);
    if (iIndex < 0 || iIndex >= kMaxCriticalSections)
        return;
    QOR_ASSERT(c_pInstanceUsed[iIndex] == true);
    c_pInstanceUsed[iIndex] = false;
}

QorCriticalSection::~QorCriticalSection()
{
    if (m_pImpl != nullptr)
        Release();
}

void QorCriticalSection::Acquire(const char* pName)
{
    GlobalLockScope lock;
    // A handle holds one name at a time: a held record is let go first rather
    // than leaking its reference.
    if (m_pImpl != nullptr)
        m_pImpl->Release();
    m_pImpl = nullptr;

    for (int i = 0; i < kMaxCriticalSections; ++i)
    {
        if (QorCriticalSectionImpl::c_pInstanceUsed[i] && SameName(Record(i)->m_szName, pName))
        {
            m_pImpl = Record(i);
            m_pImpl->AddRef();
            return;
        }
    }

    QorCriticalSectionImpl* pRecord = new QorCriticalSectionImpl(pName);
    if (pRecord != nullptr)
    {
        m_pImpl = pRecord;
        m_pImpl->AddRef();
    }
}

void QorCriticalSection::Release()
{
    QOR_ASSERT(m_pImpl != nullptr);
    if (m_pImpl == nullptr)
        return;
    GlobalLockScope lock;
    m_pImpl->Release();
    m_pImpl = nullptr;
}

void QorCriticalSection::Enter()
{
    // An empty handle (its acquisition found the pool full) guards nothing;
    // the use is reported and skipped rather than crashing.
    QOR_ASSERT(m_pImpl != nullptr);
    if (m_pImpl != nullptr)
        pthread_mutex_lock(&m_pImpl->m_Section);
}

void QorCriticalSection::Leave()
{
    QOR_ASSERT(m_pImpl != nullptr);
    if (m_pImpl != nullptr)
        pthread_mutex_unlock(&m_pImpl->m_Section);
}

int QorCriticalSection::GetSlot() const
{
    return m_pImpl == nullptr ? -1 : SlotOf(m_pImpl);
}

unsigned QorCriticalSection::GetRefCount() const
{
    return m_pImpl == nullptr ? 0u : m_pImpl->m_uRefCount;
}
