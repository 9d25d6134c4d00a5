#include "xplatform/Targ/RemoteTarg.h"

#include <algorithm>

#include "xbase/XDebug.h"

namespace XPlatform
{
namespace
{
// The first uSize bytes of the two parts.
void ClipParts(uint8_t*& Head_1, uint8_t*& Stop_1, uint8_t*& Head_2, uint8_t*& Stop_2, uint32_t uSize)
{
    const uint32_t uPart1 = static_cast<uint32_t>(Stop_1 - Head_1);
    if (uSize <= uPart1)
    {
        Stop_1 = Head_1 + uSize;
        Head_2 = Stop_2 = nullptr;
        return;
    }
    Stop_2 = Head_2 + (uSize - uPart1);
}
} // namespace

RemoteTarg::RemoteTarg(DataDictImpl* pDict, SocketTarg* pSocket)
    : m_Dict(pDict), m_PageStream(new DataBuffImpl(pDict)), m_PageMeasure(new DataSizeImpl(pDict)), m_Socket(pSocket)
{
}

RemoteTarg::~RemoteTarg() = default;

void RemoteTarg::Send(const Handle<DataPageImpl>& page)
{
    if (page)
        m_SendQueue.push_back(page);
}

void RemoteTarg::Kill(Result uResult)
{
    if (m_Result != kResult_Pending && m_Result != kResult_Running)
        return;
    m_Result = uResult;
    m_Socket->Kill(uResult);
}

void RemoteTarg::Pump()
{
    if (m_Result != kResult_Pending && m_Result != kResult_Running)
        return;
    size_t uSent = 0;
    for (; uSent < m_SendQueue.size(); ++uSent)
    {
        uint8_t *Head_1, *Stop_1, *Head_2, *Stop_2;
        m_Socket->GetSendFreeParts(&Head_1, &Stop_1, &Head_2, &Stop_2);
        if (!Head_1)
            break;
        m_PageStream->SetParts(Head_1, Stop_1, Head_2, Stop_2);
        Handle<ObjectImpl> object(m_SendQueue[uSent].Get());
        if (!m_PageStream->WriteUint32(0) || !m_PageStream->WriteObject(object))
            break;
        const uint32_t uLength = m_PageStream->GetTotal();
        m_PageStream->SetParts(Head_1, Stop_1, Head_2, Stop_2);
        m_PageStream->WriteUint32(uLength);
        if (!m_Socket->WriteDone(uLength))
            break;
    }
    m_SendQueue.erase(m_SendQueue.begin(), m_SendQueue.begin() + static_cast<std::ptrdiff_t>(uSent));
    m_Socket->Pump();
    const Result uSocket = m_Socket->GetResult();
    if (m_Result == kResult_Pending && uSocket == kResult_Running)
        m_Result = kResult_Running;
    else if (uSocket != kResult_Pending && uSocket != kResult_Running)
        Kill(uSocket);
}

Handle<DataPageImpl> RemoteTarg::Recv()
{
    if (m_Result != kResult_Pending && m_Result != kResult_Running)
        return {};
    return ReadFrame();
}

Handle<DataPageImpl> RemoteTarg::RecvLeftover()
{
    // A stream found corrupt says nothing trustworthy past its bad frame;
    // the frames before it were read in their turn.
    if (m_Result == kResult_Pending || m_Result == kResult_Running || m_Result == kResult_RemoteCorrupted ||
        m_LeftoverEnded)
        return {};
    return ReadFrame();
}

void RemoteTarg::Corrupted()
{
    if (m_Result == kResult_Pending || m_Result == kResult_Running)
        Kill(kResult_RemoteCorrupted);
    else
        m_LeftoverEnded = 1;
}

Handle<DataPageImpl> RemoteTarg::ReadFrame()
{
    Handle<DataPageImpl> page;
    uint8_t *Head_1, *Stop_1, *Head_2, *Stop_2;
    m_Socket->GetRecvUsedParts(&Head_1, &Stop_1, &Head_2, &Stop_2);
    m_PageStream->SetParts(Head_1, Stop_1, Head_2, Stop_2);
    uint32_t uLength = 0;
    if (!m_PageStream->ReadUint32(&uLength))
        return page;
    uint32_t uUsed = 0, uCapacity = 0;
    m_Socket->GetRecvFill(&uUsed, &uCapacity);
    // A frame that cannot hold a page, or can never fit the window (the
    // stream would wait for ever), is corrupt.
    if (uLength < kMinFrame || uLength > uCapacity)
    {
        Corrupted();
        return page;
    }
    if (uUsed < uLength)
        return page;
    // The page is read from its frame's bytes only, and must use them all.
    ClipParts(Head_1, Stop_1, Head_2, Stop_2, uLength);
    m_PageStream->SetParts(Head_1, Stop_1, Head_2, Stop_2);
    Handle<ObjectImpl> object;
    if (!m_PageStream->ReadUint32(&uLength) || !m_PageStream->ReadObject(&object) ||
        m_PageStream->GetTotal() != uLength)
    {
        Corrupted();
        return page;
    }
    page = Handle<DataPageImpl>(object);
    if (!page)
    {
        Corrupted();
        return page;
    }
    m_Socket->ReadDone(uLength);
    return page;
}

void RemoteTarg::SetConfabData(const Handle<DataPageImpl>& page)
{
    QOR_CHECK(!m_ConfabData, "m_ConfabData == 0");
    if (!page)
        return;
    uint64_t Code = 0;
    page->CheckField(page->GetUint64("DeviceCode", Code), "DeviceCode");
    QOR_CHECK(Code == m_Socket->GetThatDeviceCode(), "Code == m_Socket->GetThatDeviceCode()");
    Code = 0;
    page->CheckField(page->GetUint64("ConfabCode", Code), "ConfabCode");
    QOR_CHECK(Code == m_Socket->GetConfabCode(), "Code == m_Socket->GetConfabCode()");
    bool bInvited = false;
    page->CheckField(page->GetBool("Invited", bInvited), "Invited");
    m_Invited = bInvited ? 1 : 0;
    HandleVector<ObjectImpl> rivals;
    page->CheckField(page->GetVector("ConfabRivalList", rivals), "ConfabRivalList");
    m_RivalList.clear();
    for (uint32_t i = 0; i < rivals.GetTailSize(); ++i)
    {
        Handle<DataPageImpl> rival(rivals[i]);
        if (!QOR_CHECK(rival, "ConfabRivalList[i]->IsKindOf(kClassId_DataPage)"))
            continue;
        Rival entry{0, {}};
        rival->CheckField(rival->GetUint64("RivalCode", entry.uCode), "RivalCode");
        XtsVector<char> name;
        rival->CheckField(rival->GetString("RivalName", name), "RivalName");
        if (name.GetTailSize())
            entry.name.assign(name.Begin(), std::find(name.Begin(), name.Begin() + name.GetTailSize(), '\0'));
        m_RivalList.push_back(std::move(entry));
    }
    // Taken as the peer's confab data, as the rest of the session expects.
    m_ConfabData = page;
}

void RemoteTarg::GetSendLoad(uint32_t* puFill, uint32_t* puCapacity) const
{
    uint32_t uUsed = 0;
    m_Socket->GetSendFill(&uUsed, puCapacity);
    uint64_t uFill = uUsed;
    for (const Handle<DataPageImpl>& page : m_SendQueue)
    {
        m_PageMeasure->ResetTotal();
        m_PageMeasure->WriteObject(Handle<ObjectImpl>(page.Get()));
        uFill += m_PageMeasure->GetTotal();
    }
    *puFill = uFill > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(uFill);
}

void RemoteTarg::AddLink(uint64_t uDeviceCode)
{
    if (!ContainsCode(m_Links, uDeviceCode))
        m_Links.PushBack(uDeviceCode);
}

void RemoteTarg::RemoveLink(uint64_t uDeviceCode)
{
    RemoveCode(m_Links, uDeviceCode);
}

bool RemoteTarg::HasLink(uint64_t uDeviceCode) const
{
    return ContainsCode(m_Links, uDeviceCode);
}

uint64_t RemoteTarg::GetRivalCode(uint32_t uIndex) const
{
    if (!QOR_CHECK(uIndex < m_RivalList.size(), "uIndex < QorRefmemGetTailSize(&m_pData)"))
        return 0;
    return m_RivalList[uIndex].uCode;
}

const char* RemoteTarg::GetRivalName(uint32_t uIndex) const
{
    if (!QOR_CHECK(uIndex < m_RivalList.size(), "uIndex < QorRefmemGetTailSize(&m_pData)"))
        return "";
    return m_RivalList[uIndex].name.c_str();
}
} // namespace XPlatform
