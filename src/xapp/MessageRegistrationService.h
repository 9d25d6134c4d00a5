// Named user messages and the tasks interested in them.
//
// A module registers the names of its messages once; each name gets the id
// 0x8000 + its index in a hashed name table. Tasks register interests in
// ids; a message given to the service is delivered to every task with an
// interest in its id. Interests come from a fixed pool and are held through
// reference-holding pointers: dropping the last pointer ends the interest.
#pragma once

#include <cstdint>
#include <vector>

#include "xapp/BaseTask.h"
#include "xbase/QorPtr.h"

class Message;
struct MessageInterestPool;

class MessageInterest
{
public:
    virtual ~MessageInterest() = default;
    virtual HRESULT QueryInterface(REFGUID riid, void** ppv);
    virtual uint32_t AddRef();
    // At 0 the interest leaves its lists and returns to the pool.
    virtual uint32_t Release();
    virtual void Recycle();

    uint32_t m_uTaskId = kTaskIdInvalid;
    uint32_t m_uMsgId = 0;
    uint32_t m_uRefs = 0;
    uint8_t m_bActive = 1;
    MessageInterestPool* m_pPool = nullptr;
};

class MessageRegistrationService : public Service
{
    QOR_DECLARE_TASK_CLASS(MessageRegistrationService, XServiceClass)
public:
    // The lists an interest can be in, by the kind of its task.
    enum InterestList : uint32_t
    {
        kListFirst = 0,
        kListLogicEntities = 1,
        kListServices = 2,
        kListEntities = 3,
        kListCount = 4
    };

    MessageRegistrationService();
    ~MessageRegistrationService() override;

    static MessageRegistrationService* GetInstance() { return c_pTheInstance; }

    // Registers each name of the null-ended array; 0 or the last failure.
    HRESULT RegisterMessages(const char* const* ppMessages);
    // The name is kept, not copied: it must live as long as the service.
    // E_FAIL (reported) for a duplicate or when the table is full.
    HRESULT RegisterMessage(const char* pMessage);
    // E_FAIL with 0xFFFF when the name is not registered.
    HRESULT GetMessageId(const char* pMessage, uint32_t* puMsgId) const;
    HRESULT GetMessageName(uint32_t uMsgId, const char** ppszName) const;

    HRESULT AddInterest(BaseTask* pTask, uint32_t MsgId, QorPtr<MessageInterest>* ppInterest);
    HRESULT RemoveInterest(MessageInterest* pInterest);
    uint32_t GetInterestsInUse() const;

    // Gives the message to the service, which delivers it to the interested
    // tasks. Reported (E_FAIL) when there is no service.
    static HRESULT Broadcast(Message* pMsg);

    int32_t Update(uint32_t uTime) override { return kUpdateNever; }
    HRESULT HandleMessage(Message* pMsg) override;

    uint32_t GetMaxMessages() const { return c_uMaxMessages; }
    // The table index of a name (the PJW hash modulo the table size).
    uint32_t HashName(const char* pString) const;

private:
    uint32_t c_uMaxMessages = 500;
    std::vector<const char*> m_apNames;
    MessageInterestPool* m_pPool = nullptr;

    static MessageRegistrationService* c_pTheInstance;
};

// Holds copies of messages and hands them to the registration service when
// their time has passed.
class XMessageRelayService : public Service
{
    QOR_DECLARE_TASK_CLASS(XMessageRelayService, XServiceClass)
public:
    static constexpr uint32_t kMaxRelayMessages = 256;
    static constexpr uint32_t kInvalidRelay = 0xFFFFFFFFu;

    XMessageRelayService();
    ~XMessageRelayService() override;
    static XMessageRelayService* GetInstance() { return c_pTheInstance; }

    // Copies a message from the pool; returns a handle (slot + 256 times the
    // slot's generation), or kInvalidRelay (reported) when all 256 slots are
    // pending or the message is not from the pool.
    uint32_t QueueRelay(Message* pMsg, uint32_t uDueTime);
    HRESULT CancelRelay(uint32_t uHandle);
    // Delivers every relay due strictly before uTime, in due order (equal
    // times in queuing order); returns 10.
    int32_t Update(uint32_t uTime) override;
    // The same in split mode, so relays are delivered there too.
    int32_t LogicalUpdate(uint32_t uTime) override { return Update(uTime); }

    uint32_t GetPendingCount() const { return static_cast<uint32_t>(m_Pending.size()); }
    uint32_t GetDeliveredCount() const { return m_uDelivered; }

private:
    struct RelayRecord
    {
        uint32_t uDueTime = 0;
        Message* pMessage = nullptr;
        uint8_t* pAllocation = nullptr;
    };
    void FreeSlot(uint32_t uIndex);

    uint32_t m_auGeneration[kMaxRelayMessages] = {};
    RelayRecord m_aRecords[kMaxRelayMessages];
    std::vector<uint32_t> m_FreeList;
    std::vector<uint32_t> m_Pending;
    uint32_t m_uRequests = 0;
    uint32_t m_uCancellations = 0;
    uint32_t m_uDelivered = 0;
    uint32_t m_uLongestPending = 0;

    static XMessageRelayService* c_pTheInstance;
};
