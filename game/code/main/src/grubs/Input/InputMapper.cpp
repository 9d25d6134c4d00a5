/*
 * Holds what mapper trees and binders share: collecting distinct sources, building datum nodes,
 * and the channel table with its change counter. The ByName calls turn a channel name into an
 * index and then use the indexed ones. Changes to the table pass through NoteTableChange, so that
 * holders of derived data can notice them.
 */
#include "grubs/Input/InputMapper.h"

#include "grubs/Input/InputSource.h"
#include "grubs/Input/InputSystem.h"
#include "script/ScriptDatum.h"
#include "xbase/XDebug.h"

bool InputSourceList::Add(InputSource* pSource)
{
    // The search comes before the capacity check, so a source already listed succeeds even when
    // the list is full.
    for (uint32_t i = 0; i < m_uCount; ++i)
        if (m_apSources[i] == pSource)
            return true;
    if (!QOR_CHECK(m_uCount < kCapacity, "m_uCount < kCapacity"))
        return false;
    m_apSources[m_uCount++] = pSource;
    return true;
}

Script::Datum* InputMapper::NewNode(const char* pszName, const char* pszKind)
{
    Script::Datum* pDatum = new Script::Datum;
    if (!pDatum)
        return nullptr;
    // This reference is the one handed to the caller; on failure the Release below gives it back.
    pDatum->AddRef();
    if (XFAILED(pDatum->SetNameText(pszName)) || XFAILED(pDatum->SetValueText(pszKind)))
    {
        pDatum->Release();
        return nullptr;
    }
    return pDatum;
}

void InputMapper::AddChildForm(Script::Datum* pParent, const InputMapper* pChild, const char* pszName)
{
    Script::Datum* pForm = pChild ? pChild->Save(pszName) : nullptr;
    if (!pForm)
    {
        // A missing child is written as an empty entry of its name.
        Script::Datum::Add(pParent, pszName, "");
        return;
    }
    pParent->AddChild(pForm);
    // Drops the reference Save returned, once the form has been added to the parent.
    pForm->Release();
}

namespace
{
// One counter for all binders, so a change in one is seen by holders of another. It may wrap:
// compare it for equality, not order.
uint32_t g_uTableEpoch = 0;
} // namespace

uint32_t InputBinder::GetTableEpoch()
{
    return g_uTableEpoch;
}

void InputBinder::NoteTableChange()
{
    ++g_uTableEpoch;
    // A new tree can change what a channel reads although no source value moved, so the value
    // epoch must move too.
    InputSource::BumpValueEpoch();
}

HRESULT InputBinder::SetMapper(uint32_t uChannel, InputMapper* pMapper)
{
    // Checked before the resize, so a bad index cannot grow the table.
    if (!QOR_CHECK(uChannel < InputSystem::kChannelLimit, "Index < g_ChannelLimit"))
        return E_FAIL;
    // Setting channel 5 in a table of 3 grows it to 6 and leaves 3 and 4 null, which means
    // unbound.
    if (m_Mappers.size() <= uChannel)
        m_Mappers.resize(uChannel + 1);
    m_Mappers[uChannel] = pMapper;
    NoteTableChange();
    return S_OK;
}

InputMapper* InputBinder::GetMapperByName(const char* pszChannel) const
{
    const int32_t nChannel = InputSystem::FindChannel(pszChannel);
    return nChannel < 0 ? nullptr : GetMapper(static_cast<uint32_t>(nChannel));
}

HRESULT InputBinder::GetValueByName(const char* pszChannel, float* pfValue) const
{
    const int32_t nChannel = InputSystem::FindChannel(pszChannel);
    // An unknown name fails and leaves the output untouched, unlike an unbound channel.
    if (nChannel < 0)
        return E_FAIL;
    // An unbound channel, within the table or past its end, gives 0.
    if (XFAILED(GetValue(static_cast<uint32_t>(nChannel), pfValue)))
        *pfValue = 0.0f;
    return S_OK;
}

HRESULT InputBinder::BindByName(const char* pszChannel, InputMapper* pMapper)
{
    const int32_t nChannel = InputSystem::FindChannel(pszChannel);
    if (nChannel < 0)
        return E_FAIL;
    return SetMapper(static_cast<uint32_t>(nChannel), pMapper);
}

void InputBinder::Clear()
{
    for (QorPtr<InputMapper>& pMapper : m_Mappers)
        pMapper = nullptr;
    NoteTableChange();
}

void InputBinder::CollectSources(InputSourceList& rList) const
{
    for (const QorPtr<InputMapper>& pMapper : m_Mappers)
        if (pMapper)
            pMapper->CollectSources(rList);
}

void InputBinder::ReplaceSource(InputSource* pSource)
{
    for (QorPtr<InputMapper>& pMapper : m_Mappers)
        if (pMapper)
            pMapper->ReplaceSource(pSource);
    NoteTableChange();
}

bool InputBinder::GetEvents(bool* pbConnected, bool* pbChanged, int32_t* pnArgument) const
{
    InputSourceList list;
    // Collecting first removes duplicates, so a source read by several channels is asked once.
    CollectSources(list);
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        if (list.Get(i)->TakeEvents(pbConnected, pbChanged, pnArgument))
            return true;
    return false;
}
