/*
 * Keeps a list of forms behind a reader/writer lock, finds them by name hash and builds them from
 * script nodes. Lookups take a handle while the lock is held, so a form that was found outlives
 * its removal from the list by another thread. Edits hold the lock exclusively and call Changed
 * before letting go. LoadForms completes a form before AddForm lists it, and a parent must be
 * listed before any child that inherits from it.
 */
#include "xplatform/Impl/DataDictImpl.h"

#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>

#include "script/ScriptDatum.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/XPlatformRealm.h"

namespace XPlatform
{
namespace
{
// Log realms, registered during start-up.
[[maybe_unused]] const int32_t s_DataDictRealm = RegisterRealm("XPlatform::DataDict");
} // namespace

namespace
{
// The caller must hold the lock, and must take a reference before releasing it if the form is to
// be used afterwards. Of equal codes, the first listed wins.
DataFormImpl* SearchLocked(const HandleVector<DataFormImpl>& forms, uint32_t uCode)
{
    for (const Handle<DataFormImpl>& form : forms)
        if (form->GetCode() == uCode)
            return form.Get();
    return nullptr;
}

// Copies by length, so the result is terminated even if the token's text is not.
std::string TextOf(const Script::Token& token)
{
    return std::string(token.GetText(), token.GetLength());
}
} // namespace

// Returns once the masked bits are seen clear but claims nothing; they may be set again by then,
// so the caller still has to take the lock.
void FormListLock::Wait(uint32_t uMask) const
{
    // Holds are short; a waiter that spins long gives its core away, as the
    // holder may be waiting for one.
    for (uint32_t uSpins = 0; m_State.load(std::memory_order_acquire) & uMask; ++uSpins)
    {
        if (uSpins < 64)
        {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        else
            std::this_thread::yield();
    }
}

void DataDictImpl::AddForm(DataFormImpl* pForm)
{
    if (!QOR_CHECK(pForm != nullptr, "DataForm != 0"))
        return;
    Handle<DataFormImpl> form(pForm);
    std::unique_lock lock(m_Lock);
    // A duplicate code is reported and the form is still appended; lookups go on finding the
    // earlier one.
    QOR_CHECK(SearchLocked(m_Forms, pForm->GetCode()) == nullptr, "SearchForm(DataForm->GetCode()) == 0");
    m_Forms.PushBack(form);
    Changed();
}

Handle<DataFormImpl> DataDictImpl::FindForm(uint32_t uCode) const
{
    std::shared_lock lock(m_Lock);
    return Handle<DataFormImpl>(SearchLocked(m_Forms, uCode));
}

// A missing form is reported, and the caller still gets an empty handle to deal with.
Handle<DataFormImpl> DataDictImpl::GetForm(uint32_t uCode) const
{
    Handle<DataFormImpl> form = FindForm(uCode);
    QOR_CHECK(form.IsValid(), "Form != 0");
    return form;
}

// Gives 0 for a name with no listed form, so a nonzero result means the form was there at the time
// of the call.
uint32_t DataDictImpl::GetCode(const char* pszName) const
{
    const uint32_t uCode = HashName(pszName);
    return FindForm(uCode).IsValid() ? uCode : 0;
}

uint32_t DataDictImpl::GetRequiredCode(const char* pszName) const
{
    const uint32_t uCode = GetCode(pszName);
    QOR_CHECK(uCode != 0, "Code != 0");
    return uCode;
}

void DataDictImpl::RemoveGroup(const char* pszGroup)
{
    HandleVector<DataFormImpl> old;
    {
        std::unique_lock lock(m_Lock);
        HandleVector<DataFormImpl> kept;
        kept.Resize(0, m_Forms.GetTailSize());
        for (const Handle<DataFormImpl>& form : m_Forms)
            if (!(form->GetGroup() == (pszGroup ? pszGroup : "")))
                kept.PushBack(form);
        // Holds the old references so that overwriting the list cannot destroy a form under the
        // lock.
        old = m_Forms;
        m_Forms = kept;
        Changed();
    }
    // The removed forms are released here, outside the lock.
}

void DataDictImpl::RemoveForm(const char* pszName)
{
    const uint32_t uCode = HashName(pszName);
    Handle<DataFormImpl> removed;
    std::unique_lock lock(m_Lock);
    const HandleVector<DataFormImpl>& read = m_Forms;
    for (uint32_t i = 0; i < read.GetTailSize(); ++i)
    {
        if (read[i]->GetCode() == uCode)
        {
            // This reference keeps the form alive through RemoveAt; it is dropped only after the
            // unlock below.
            removed = read[i];
            m_Forms.RemoveAt(i);
            Changed();
            break;
        }
    }
    lock.unlock();
}

uint32_t DataDictImpl::GetFormCount() const
{
    std::shared_lock lock(m_Lock);
    return m_Forms.GetTailSize();
}

HandleVector<DataFormImpl> DataDictImpl::GetForms() const
{
    std::shared_lock lock(m_Lock);
    return m_Forms;
}

// Each child node is a form: its value, if not empty, names the parent, and its own children give
// the fields as name and class.
void DataDictImpl::LoadForms(const Script::Datum* pNode, const char* pszGroup)
{
    if (!QOR_CHECK(pNode != nullptr, "Node != 0"))
        return;
    const XtsVector<char> group(pszGroup);
    for (int32_t i = 0; i < pNode->GetCount(); ++i)
    {
        const Script::Datum* pChild = pNode->GetChild(i);
        Handle<DataFormImpl> inherit;
        if (pChild->GetValueLength() != 0)
        {
            inherit = FindForm(HashName(TextOf(pChild->GetValue()).c_str()));
            // An unknown parent is reported and the form is built without inherited fields.
            QOR_CHECK(inherit.IsValid(), "Inherit != 0");
        }
        Handle<DataFormImpl> form(new DataFormImpl(TextOf(pChild->GetName()).c_str(), group, inherit.Get()));
        if (inherit)
            for (const Handle<DataDescImpl>& desc : inherit->GetDescs())
                form->AddDesc(desc.Get());
        for (int32_t j = 0; j < pChild->GetCount(); ++j)
        {
            const Script::Datum* pField = pChild->GetChild(j);
            const ClassIdEnum eClass = ParseClassId(TextOf(pField->GetValue()).c_str());
            // An unknown class drops just this field; the rest of the form still loads.
            if (!QOR_CHECK(eClass != kClassId_Limit, "ClassId != kClassId_Limit"))
                continue;
            Handle<DataDescImpl> desc(new DataDescImpl(TextOf(pField->GetName()).c_str(), eClass, form->GetSize()));
            QOR_CHECK(form->Search(desc->GetCode()) == nullptr, "TempForm->Search(TempDesc->GetCode()) == 0");
            form->AddDesc(desc.Get());
        }
        AddForm(form.Get());
    }
}

Handle<DataPageImpl> DataDictImpl::CreatePage(const char* pszName) const
{
    return CreatePageByCode(HashName(pszName));
}

Handle<DataPageImpl> DataDictImpl::CreatePageByCode(uint32_t uCode) const
{
    // The form cannot leave the list while the page takes its reference.
    std::shared_lock lock(m_Lock);
    // Searches directly because FindForm would take the lock a second time. An unknown code ends
    // in an empty handle.
    DataFormImpl* pForm = SearchLocked(m_Forms, uCode);
    return Handle<DataPageImpl>::Fresh(pForm ? DataPageImpl::Create(pForm) : nullptr);
}
} // namespace XPlatform
