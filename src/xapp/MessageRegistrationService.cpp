#include "xapp/MessageRegistrationService.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "xapp/Message.h"
#include "xapp/TaskManager.h"
#include "xapp/XAppIds.h"
#include "xapp/XAppUnit.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XConfigDb.h"

QOR_IMPLEMENT_TASK_CLASS(MessageRegistrationService, Service, XServiceClass, &CLSID_MessageRegistrationService,
                         &g_XAppUnit)
QOR_IMPLEMENT_TASK_CLASS(XMessageRelayService, Service, XServiceClass, &CLSID_XMessageRelayService, &g_XAppUnit)

MessageRegistrationService* MessageRegistrationService::c_pTheInstance = nullptr;
XMessageRelayService* XMessageRelayService::c_pTheInstance = nullptr;

// The interests and their lists. It outlives the service while interests
// are still held, and goes with the last of them.
struct MessageInterestPool
{
    std::unique_ptr<MessageInterest[]> pInterests;
    uint32_t uCapacity = 0;
    std::vector<MessageInterest*> Free;
    std::vector<MessageInterest*> Waiting; // recycled during a delivery
    std::vector<std::array<std::vector<MessageInterest*>, MessageRegistrationService::kListCount>> Lists;
    bool bServiceAlive = true;
    uint32_t uDeliveryDepth = 0;

    bool AllFree() const { return Free.size() + Waiting.size() == uCapacity; }
};

HRESULT MessageInterest::QueryInterface(REFGUID riid, void** ppv)
{
    if (ppv)
        *ppv = nullptr;
    return E_FAIL;
}

uint32_t MessageInterest::AddRef()
{
    QOR_ASSERT(m_uRefs != 0xffffffff);
    if (m_uRefs != 0xffffffff)
        ++m_uRefs;
    return m_uRefs;
}

uint32_t MessageInterest::Release()
{
    QOR_ASSERT(m_uRefs != 0);
    if (m_uRefs == 0)
        return 0;
    if (--m_uRefs == 0)
    {
        Recycle();
        return 0;
    }
    return m_uRefs;
}

void MessageInterest::Recycle()
{
    MessageInterestPool* pPool = m_pPool;
    if (!pPool)
        return;
    uint32_t uIndex = m_uMsgId - kMsgBaseUser;
    bool bFound = false;
    if (m_uMsgId >= kMsgBaseUser && uIndex < pPool->Lists.size())
    {
        const uint32_t aOrder[] = {MessageRegistrationService::kListLogicEntities,
                                   MessageRegistrationService::kListEntities, MessageRegistrationService::kListFirst,
                                   MessageRegistrationService::kListServices};
        for (uint32_t uList : aOrder)
        {
            std::vector<MessageInterest*>& rList = pPool->Lists[uIndex][uList];
            auto it = std::find(rList.begin(), rList.end(), this);
            if (it != rList.end())
            {
                rList.erase(it);
                bFound = true;
                break;
            }
        }
    }
    QOR_CHECK(bFound, "Attempted to unregister a message interest that does not exist!");
    m_uTaskId = kTaskIdInvalid;
    m_uMsgId = 0;
    m_uRefs = 0;
    m_bActive = 1;
    if (pPool->uDeliveryDepth)
        pPool->Waiting.push_back(this);
    else
        pPool->Free.push_back(this);
    if (!pPool->bServiceAlive && pPool->AllFree())
        delete pPool; // frees this interest too: nothing may follow
}

MessageRegistrationService::MessageRegistrationService()
{
    QOR_ASSERT(c_pTheInstance == 0);
    c_pTheInstance = this;
    int32_t nMaxMessages = 500;
    int32_t nMaxInterests = 4096;
    XConfigDb::GetInt("MRS.MaxMessages", &nMaxMessages);
    XConfigDb::GetInt("MRS.MaxInterests", &nMaxInterests);
    // Ids are 0x8000 + index in 16 bits.
    c_uMaxMessages = static_cast<uint32_t>(std::clamp(nMaxMessages, 1, 0x7FFF));
    uint32_t uInterests = static_cast<uint32_t>(std::max(nMaxInterests, 0));
    m_apNames.assign(c_uMaxMessages, nullptr);

    m_pPool = new MessageInterestPool();
    m_pPool->uCapacity = uInterests;
    m_pPool->pInterests.reset(new MessageInterest[uInterests]);
    m_pPool->Free.reserve(uInterests);
    for (uint32_t i = 0; i < uInterests; ++i)
    {
        m_pPool->pInterests[i].m_pPool = m_pPool;
        m_pPool->Free.push_back(&m_pPool->pInterests[i]);
    }
    m_pPool->Lists.resize(c_uMaxMessages);
}

MessageRegistrationService::~MessageRegistrationService()
{
    m_pPool->bServiceAlive = false;
    if (m_pPool->AllFree())
        delete m_pPool;
    m_pPool = nullptr;
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

uint32_t MessageRegistrationService::HashName(const char* pString) const
{
    QOR_ASSERT(pString != 0);
    if (!pString)
        return 0;
    QOR_ASSERT(QorStrlen( pString ) < 32);
    uint32_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(pString); *p; ++p)
    {
        h = (h << 4) + *p;
        uint32_t g = h & 0xF0000000u;
        if (g)
        {
            h ^= g >> 24;
            h &= ~g;
        }
    }
    return h % c_uMaxMessages;
}

HRESULT MessageRegistrationService::RegisterMessages(const char* const* ppMessages)
{
    QOR_ASSERT(ppMessages != 0);
    if (!ppMessages)
        return E_POINTER;
    HRESULT hrResult = S_OK;
    for (; *ppMessages; ++ppMessages)
    {
        HRESULT hr = RegisterMessage(*ppMessages);
        if (XFAILED(hr))
            hrResult = hr;
    }
    return hrResult;
}

HRESULT MessageRegistrationService::RegisterMessage(const char* pMessage)
{
    QOR_ASSERT(pMessage != 0);
    if (!pMessage)
        return E_POINTER;
    uint32_t uHashValue = HashName(pMessage);
    QOR_ASSERT(uHashValue < c_uMaxMessages);
    uint32_t i = uHashValue;
    do
    {
        if (!m_apNames[i])
        {
            m_apNames[i] = pMessage;
            return S_OK;
        }
        if (!QOR_CHECK(QorStrcmp(m_apNames[i], pMessage) != 0, "message name registered twice"))
            return E_FAIL;
        i = (i + 1) % c_uMaxMessages;
    } while (i != uHashValue);
    QOR_CHECK(false, "message name table is full");
    return E_FAIL;
}

HRESULT MessageRegistrationService::GetMessageId(const char* pMessage, uint32_t* puMsgId) const
{
    if (!puMsgId)
        return E_POINTER;
    *puMsgId = 0xFFFF;
    if (!pMessage)
        return E_FAIL;
    uint32_t uHashValue = HashName(pMessage);
    uint32_t i = uHashValue;
    do
    {
        if (!m_apNames[i])
            return E_FAIL;
        if (QorStrcmp(m_apNames[i], pMessage) == 0)
        {
            *puMsgId = kMsgBaseUser + i;
            return S_OK;
        }
        i = (i + 1) % c_uMaxMessages;
    } while (i != uHashValue);
    return E_FAIL;
}

HRESULT MessageRegistrationService::GetMessageName(uint32_t uMsgId, const char** ppszName) const
{
    if (!ppszName)
        return E_POINTER;
    *ppszName = nullptr;
    uint32_t uMessageIndex = uMsgId - kMsgBaseUser;
    if (uMessageIndex >= c_uMaxMessages)
    {
        QOR_ASSERT(uMessageIndex < c_uMaxMessages);
        return E_FAIL;
    }
    *ppszName = m_apNames[uMessageIndex];
    return *ppszName ? S_OK : E_FAIL;
}

HRESULT MessageRegistrationService::AddInterest(BaseTask* pTask, uint32_t MsgId, QorPtr<MessageInterest>* ppInterest)
{
    QOR_ASSERT((MsgId & kMsgBaseUser) == kMsgBaseUser);
    QOR_ASSERT(pTask != 0);
    if (!ppInterest)
        return E_POINTER;
    *ppInterest = nullptr;
    uint32_t uIndex = MsgId - kMsgBaseUser;
    if (!pTask || (MsgId & kMsgBaseUser) != kMsgBaseUser || uIndex >= c_uMaxMessages)
        return E_FAIL;

    uint32_t uList;
    switch (pTask->GetClass()->GetCategory())
    {
    case QorClass::kCategoryLogicEntity:
        uList = kListLogicEntities;
        break;
    case QorClass::kCategoryService:
        uList = kListServices;
        break;
    case QorClass::kCategoryEntity:
        uList = kListEntities;
        break;
    default:
        QOR_CHECK(false, "interest of a task that is no service or entity");
        return E_FAIL;
    }
    if (!QOR_CHECK(!m_pPool->Free.empty(), "message interest pool exhausted"))
        return E_FAIL;
    MessageInterest* pInterest = m_pPool->Free.back();
    m_pPool->Free.pop_back();
    pInterest->m_uTaskId = pTask->GetTaskId();
    pInterest->m_uMsgId = MsgId;
    pInterest->m_bActive = 1;
    m_pPool->Lists[uIndex][uList].push_back(pInterest);
    *ppInterest = pInterest;
    return S_OK;
}

HRESULT MessageRegistrationService::RemoveInterest(MessageInterest* pInterest)
{
    if (!pInterest)
        return E_POINTER;
    uint32_t uIndex = pInterest->m_uMsgId - kMsgBaseUser;
    if (uIndex >= m_pPool->Lists.size())
        return E_FAIL;
    for (std::vector<MessageInterest*>& rList : m_pPool->Lists[uIndex])
    {
        auto it = std::find(rList.begin(), rList.end(), pInterest);
        if (it != rList.end())
        {
            rList.erase(it);
            return S_OK;
        }
    }
    return E_FAIL;
}

uint32_t MessageRegistrationService::GetInterestsInUse() const
{
    return m_pPool->uCapacity - static_cast<uint32_t>(m_pPool->Free.size() + m_pPool->Waiting.size());
}

HRESULT MessageRegistrationService::Broadcast(Message* pMsg)
{
    MessageRegistrationService* pService = c_pTheInstance;
    QOR_ASSERT(pService != 0);
    if (!pService)
        return E_FAIL;
    TaskManager* pTm = TaskManager::GetInstance();
    if (pTm && pTm->GetTask(pService->GetTaskId()) == pService)
        return pTm->SendMessage(pService->GetTaskId(), pMsg, false);
    return pService->HandleMessage(pMsg);
}

HRESULT MessageRegistrationService::HandleMessage(Message* pMsg)
{
    if (!pMsg)
        return E_POINTER;
    if (pMsg->GetMsgId() == kMsgTaskBirth)
        return XFAILED(Service::HandleMessage(pMsg)) ? E_FAIL : S_OK;

    // The pool may outlive this service while the walk runs: keep it.
    MessageInterestPool* pPool = m_pPool;
    uint32_t uIndex = static_cast<uint32_t>(pMsg->GetMsgId()) - kMsgBaseUser;
    if ((pMsg->GetMsgId() & kMsgBaseUser) && !pMsg->IsHandled() && uIndex < pPool->Lists.size())
    {
        TaskManager* pTm = TaskManager::GetInstance();
        ++pPool->uDeliveryDepth;
        const uint32_t aOrder[] = {kListFirst, kListLogicEntities, kListServices, kListEntities};
        for (uint32_t uList : aOrder)
        {
            // A copy: tasks may subscribe or unsubscribe while it is walked.
            std::vector<MessageInterest*> copy = pPool->Lists[uIndex][uList];
            for (MessageInterest* pInterest : copy)
                if (pInterest->m_bActive && pInterest->m_uTaskId != kTaskIdInvalid && pTm)
                    pTm->SendMessage(pInterest->m_uTaskId, pMsg, false);
        }
        --pPool->uDeliveryDepth;
    }
    if (!pPool->uDeliveryDepth)
    {
        pPool->Free.insert(pPool->Free.end(), pPool->Waiting.begin(), pPool->Waiting.end());
        pPool->Waiting.clear();
    }
    return Service::HandleMessage(pMsg);
}

XMessageRelayService::XMessageRelayService()
{
    QOR_ASSERT(c_pTheInstance == 0);
    c_pTheInstance = this;
    m_FreeList.reserve(kMaxRelayMessages);
    for (uint32_t i = 0; i < kMaxRelayMessages; ++i)
        m_FreeList.push_back(i);
}

XMessageRelayService::~XMessageRelayService()
{
    for (uint32_t uIndex : m_Pending)
        std::free(m_aRecords[uIndex].pAllocation);
    m_Pending.clear();
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

uint32_t XMessageRelayService::QueueRelay(Message* pMsg, uint32_t uDueTime)
{
    MessagePool* pPool = MessagePool::GetInstance();
    if (!QOR_CHECK(pMsg && pPool && pPool->Contains(pMsg), "MessagePool::GetInstance()->Contains(pMsg)"))
        return kInvalidRelay;
    if (!QOR_CHECK(!m_FreeList.empty(), "uMessageIndex<kMaxRelayMessages"))
        return kInvalidRelay;
    uint32_t uBlockSize = MessagePool::GetBlockSize(pMsg);
    uint8_t* pCopy = static_cast<uint8_t*>(std::malloc(uBlockSize));
    if (!pCopy)
        return kInvalidRelay;
    std::memcpy(pCopy, reinterpret_cast<const uint8_t*>(static_cast<const void*>(pMsg)) - MessagePool::kHeaderSize,
                uBlockSize);

    uint32_t uMessageIndex = m_FreeList.back();
    m_FreeList.pop_back();
    auto it = std::find_if(m_Pending.begin(), m_Pending.end(),
                           [&](uint32_t i) { return m_aRecords[i].uDueTime > uDueTime; });
    m_Pending.insert(it, uMessageIndex);
    QOR_ASSERT(m_aRecords[uMessageIndex].pMessage == 0);
    m_aRecords[uMessageIndex].uDueTime = uDueTime;
    m_aRecords[uMessageIndex].pAllocation = pCopy;
    m_aRecords[uMessageIndex].pMessage = reinterpret_cast<Message*>(pCopy + MessagePool::kHeaderSize);
    ++m_auGeneration[uMessageIndex];
    ++m_uRequests;
    m_uLongestPending = std::max(m_uLongestPending, static_cast<uint32_t>(m_Pending.size()));
    return uMessageIndex + kMaxRelayMessages * m_auGeneration[uMessageIndex];
}

void XMessageRelayService::FreeSlot(uint32_t uIndex)
{
    std::free(m_aRecords[uIndex].pAllocation);
    m_aRecords[uIndex] = RelayRecord();
    m_FreeList.push_back(uIndex);
}

HRESULT XMessageRelayService::CancelRelay(uint32_t uHandle)
{
    for (auto it = m_Pending.begin(); it != m_Pending.end(); ++it)
    {
        uint32_t uIndex = *it;
        if (uIndex + kMaxRelayMessages * m_auGeneration[uIndex] != uHandle)
            continue;
        QOR_ASSERT(m_aRecords[uIndex].pMessage != 0);
        m_Pending.erase(it);
        FreeSlot(uIndex);
        ++m_uCancellations;
        return S_OK;
    }
    return E_FAIL;
}

int32_t XMessageRelayService::Update(uint32_t uTime)
{
    while (!m_Pending.empty() && m_aRecords[m_Pending.front()].uDueTime < uTime)
    {
        uint32_t uIndex = m_Pending.front();
        m_Pending.erase(m_Pending.begin());
        // Delivery goes through the task manager, which takes messages from
        // the pool only: the copy goes back into the pool first.
        uint32_t uBlockSize = MessagePool::GetBlockSize(m_aRecords[uIndex].pMessage);
        MessagePool* pPool = MessagePool::GetInstance();
        void* pPooled = pPool ? pPool->Allocate(uBlockSize - MessagePool::kHeaderSize) : nullptr;
        if (pPooled)
        {
            std::memcpy(pPooled, static_cast<const void*>(m_aRecords[uIndex].pMessage),
                        uBlockSize - MessagePool::kHeaderSize);
            MessageRegistrationService::Broadcast(static_cast<Message*>(pPooled));
            ++m_uDelivered;
        }
        FreeSlot(uIndex);
    }
    return 10;
}
