/*
 * Maps keys to values owned elsewhere, in one flat array whose sorted front is searched by halves
 * and whose tail is scanned. Insert appends to the tail, Sort takes the tail into the front, and
 * Remove closes the gap while keeping the split between them right. Save and Load walk the array
 * by position, so a snapshot fits only a store whose entries stand in the same order.
 */
#include "script/ScriptStore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "script/ScriptReport.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"

namespace
{
// Load compares capacities, so a different step would make it refuse snapshots saved with this
// one.
constexpr uint32_t kGrowStep = 64;

// Native functions (and references to them) stand for this run's code:
// they carry no record.
bool IsMethod(const Script::Value* p) { return p->Is(Script::Value::kType_Trap); }

const Script::Store::Entry* SortedFind(const Script::Store::Entry* pBegin, const Script::Store::Entry* pEnd, uint32_t nKey)
{
    // lower_bound gives the first key not below the wanted one, so a hit still has to be
    // confirmed: among 3, 7 and 9 a search for 5 stops at 7 and yields null.
    const Script::Store::Entry* p =
        std::lower_bound(pBegin, pEnd, nKey, [](const Script::Store::Entry& e, uint32_t k) { return e.nKey < k; });
    return (p != pEnd && p->nKey == nKey) ? p : nullptr;
}
} // namespace

namespace Script
{
// Frees the array alone; the values belong to their owners.
Store::~Store() { std::free(m_pItems); }

HRESULT Store::Insert(uint32_t nKey, Value* pValue)
{
    if (!pValue)
        return E_POINTER;
    // Keeps keys unique across both runs, which is why Find may search them in either order and
    // Remove may stop at the first match.
    if (Find(nKey))
    {
        Report(kReport_Failure, "Script::Store::Insert : *** FAILURE ***\n\t...the value '0x%.8X' is already in the data segment\n", nKey);
        return E_FAIL;
    }
    if (m_nCount == m_nCapacity)
    {
        // Keeps the byte size of the grown array within 32 bits.
        if (m_nCapacity > UINT32_MAX / sizeof(Entry) - kGrowStep)
            return E_OUTOFMEMORY;
        Entry* p = static_cast<Entry*>(std::realloc(m_pItems, sizeof(Entry) * (m_nCapacity + kGrowStep)));
        if (!p)
            return E_OUTOFMEMORY;
        m_pItems = p;
        m_nCapacity += kGrowStep;
    }
    m_pItems[m_nCount++] = Entry{nKey, pValue};
    return S_OK;
}

// The key stays in its place, so a sorted run remains sorted. An absent key fails without a
// report, unlike in Remove.
HRESULT Store::Rebind(uint32_t nKey, Value* pValue)
{
    if (!pValue)
        return E_POINTER;
    for (uint32_t i = 0; i < m_nCount; ++i)
        if (m_pItems[i].nKey == nKey)
        {
            m_pItems[i].pValue = pValue;
            return S_OK;
        }
    return E_FAIL;
}

Value* Store::Find(uint32_t nKey) const
{
    for (uint32_t i = m_nSorted; i < m_nCount; ++i)
        if (m_pItems[i].nKey == nKey)
            return m_pItems[i].pValue;
    const Entry* p = SortedFind(m_pItems, m_pItems + m_nSorted, nKey);
    return p ? p->pValue : nullptr;
}

HRESULT Store::Remove(uint32_t nKey)
{
    // The count is no entry's index, so it stands for "not found yet" and also ends the scan.
    uint32_t nAt = m_nCount;
    for (uint32_t i = m_nSorted; i < m_nCount && nAt == m_nCount; ++i)
        if (m_pItems[i].nKey == nKey)
            nAt = i;
    if (nAt == m_nCount)
    {
        const Entry* p = SortedFind(m_pItems, m_pItems + m_nSorted, nKey);
        if (!p)
        {
            Report(kReport_Failure, "Script::Store::Remove : *** FAILURE ***\n\t...the value '0x%.8X' is not in the data segment\n", nKey);
            return E_FAIL;
        }
        nAt = static_cast<uint32_t>(p - m_pItems);
        // Only a removal from the sorted run shortens it. With 3 sorted of 5, removing entry 1
        // leaves 2 sorted of 4; without this step the first unsorted entry would slide into the
        // searched range.
        --m_nSorted;
    }
    std::memmove(m_pItems + nAt, m_pItems + nAt + 1, sizeof(Entry) * (m_nCount - nAt - 1));
    --m_nCount;
    return S_OK;
}

// Moves entries, so a snapshot saved with an unsorted tail no longer matches afterwards. Since
// keys are unique, two stores with the same keys end up in the same order.
void Store::Sort()
{
    if (m_nSorted == m_nCount)
        return;
    std::sort(m_pItems, m_pItems + m_nCount, [](const Entry& a, const Entry& b) { return a.nKey < b.nKey; });
    m_nSorted = m_nCount;
}

Value Store::GetXref(uint32_t nKey) const
{
    Value result;
    if (Value* p = Find(nKey))
        result.SetXref(*p);
    return result;
}

HRESULT Store::Save(StreamWriter& writer) const
{
    const uint32_t aWords[3] = {m_nCapacity, m_nCount, m_nSorted};
    for (uint32_t n : aWords)
    {
        HRESULT hr = writer.SaveEndian32(&n);
        if (XFAILED(hr))
            return hr;
    }
    for (uint32_t i = 0; i < m_nCount; ++i)
    {
        // The key is written for methods too, so Load can check every position.
        uint32_t nKey = m_pItems[i].nKey;
        HRESULT hr = writer.SaveEndian32(&nKey);
        if (XFAILED(hr))
            return hr;
        const Value* pValue = m_pItems[i].pValue;
        if (IsMethod(pValue))
            continue;
        // A global that refers to another value is saved as that value.
        Value target = pValue->Deref();
        if (XFAILED(hr = target.Write(writer)))
            return hr;
    }
    return S_OK;
}

HRESULT Store::Load(StreamReader& reader)
{
    // Read in the order Save writes them; all three must be equal before any value is touched.
    const uint32_t aLocal[3] = {m_nCapacity, m_nCount, m_nSorted};
    for (uint32_t nLocal : aLocal)
    {
        uint32_t n = 0;
        HRESULT hr = reader.LoadEndian32(&n);
        if (XFAILED(hr))
            return hr;
        if (n != nLocal)
        {
            Report(kReport_Failure,
                   "Script::Store::Load : *** FAILURE ***\n\t...the structure of the stream's store is not in synch with the local structure\n");
            return E_FAIL;
        }
    }
    for (uint32_t i = 0; i < m_nCount; ++i)
    {
        uint32_t nKey = 0;
        HRESULT hr = reader.LoadEndian32(&nKey);
        if (XFAILED(hr))
            return hr;
        if (nKey != m_pItems[i].nKey)
        {
            Report(kReport_Failure,
                   "Script::Store::Load : *** FAILURE ***\n\t...the structure of the stream's store is not in synch with the local structure\n");
            return E_FAIL;
        }
        Value* pValue = m_pItems[i].pValue;
        // The stream has no mark for a skipped record, so an entry must be a method here exactly
        // when it was one in Save, or the reads fall out of step.
        if (IsMethod(pValue))
            continue;
        // Read into the value the entry leads to.
        Value* pTarget = pValue;
        // Save wrote the value at the end of the references, so the record goes there too and the
        // entry remains a reference.
        while (pTarget->GetType() == Value::kType_Xref && XSUCCEEDED(pTarget->GetXref(&pTarget)))
        {
        }
        if (XFAILED(hr = pTarget->Read(reader)))
            return hr;
    }
    return S_OK;
}
} // namespace Script
