// The set of known forms, by code. Both sides of the message switch build
// and read pages through one dictionary, so the form list is guarded for
// one writer and concurrent readers: the main thread may add or remove
// forms while the switch's worker creates pages from it.
#pragma once

#include <atomic>
#include <cstdint>

#include "xplatform/Impl/DataFormImpl.h"
#include "xplatform/Impl/ObjectImpl.h"

namespace Script
{
class Datum;
}

namespace XPlatform
{
class DataPageImpl;

// The form list's guard: one writer or any number of readers. A reader
// comes and goes with one locked add each; a writer announces itself, which
// turns new readers away, and waits for the readers inside to leave.
// (Usable with std::unique_lock and std::shared_lock.)
class FormListLock
{
public:
    void lock_shared()
    {
        while (m_State.fetch_add(kReader, std::memory_order_acquire) & kWriter)
        {
            m_State.fetch_sub(kReader, std::memory_order_relaxed);
            Wait(kWriter);
        }
    }
    void unlock_shared() { m_State.fetch_sub(kReader, std::memory_order_release); }
    void lock()
    {
        while (m_State.fetch_or(kWriter, std::memory_order_acquire) & kWriter)
            Wait(kWriter);
        Wait(~kWriter);
    }
    void unlock() { m_State.fetch_and(~kWriter, std::memory_order_release); }

private:
    static constexpr uint32_t kWriter = 1;
    static constexpr uint32_t kReader = 2;
    // Waits until none of the bits of the mask is set.
    void Wait(uint32_t uMask) const;

    std::atomic<uint32_t> m_State{0};
};

class DataDictImpl : public ObjectImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_DataDict;

    DataDictImpl() = default;

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || ObjectImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    // Reports "SearchForm(DataForm->GetCode()) == 0" for a code already
    // present, and appends the form all the same.
    void AddForm(DataFormImpl* pForm);
    // The first form of that code, or an empty handle.
    Handle<DataFormImpl> FindForm(uint32_t uCode) const;
    // As FindForm; reports "Form != 0" when there is none.
    Handle<DataFormImpl> GetForm(uint32_t uCode) const;
    // The name's hash when a form of that code exists, else 0.
    uint32_t GetCode(const char* pszName) const;
    // As GetCode; reports "Code != 0" when the form is missing.
    uint32_t GetRequiredCode(const char* pszName) const;
    // Removes every form of the group (compared exactly), keeping the order
    // of the rest.
    void RemoveGroup(const char* pszGroup);
    // Removes the first form whose code is the name's hash.
    void RemoveForm(const char* pszName);
    uint32_t GetFormCount() const;
    // A copy of the form list as it stands.
    HandleVector<DataFormImpl> GetForms() const;

    // Loads the forms defined by the node's children under the group: each
    // child is a form (its value names the inherited form), each grandchild
    // a field (its value names the field's class, such as kClassId_Uint32).
    // Malformed definitions are reported and loading goes on.
    void LoadForms(const Script::Datum* pNode, const char* pszGroup);

    // A new page of the named form, or an empty handle when there is none.
    Handle<DataPageImpl> CreatePage(const char* pszName) const;
    Handle<DataPageImpl> CreatePageByCode(uint32_t uCode) const;

    // Changes with every change of the form list, so that a reader that
    // keeps forms it found knows when to look them up again.
    uint32_t GetGeneration() const { return m_Generation.load(std::memory_order_acquire); }

private:
    // Called by each writer before it lets go of the list.
    void Changed() { m_Generation.store(m_Generation.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

    HandleVector<DataFormImpl> m_Forms;
    mutable FormListLock m_Lock;
    std::atomic<uint32_t> m_Generation{0};
};
} // namespace XPlatform
