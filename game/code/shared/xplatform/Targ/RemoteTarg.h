// One peer device of a session over one socket: data pages go into the
// socket's reliable stream as frames (a 32-bit length of the whole frame,
// these 4 bytes included, then the page in the object byte form) and come
// back out of it the same way. It also keeps what the peer's device said
// about itself (its confab data and rival list), the devices it reported
// as linked, and the peer's state.
//
// Frames come from the peer: a length that cannot be a frame, or a page
// that does not use exactly its frame's bytes, stops the remote with
// kResult_RemoteCorrupted, and a page is read through a stream that ends at
// its frame's end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xplatform/Impl/DataBuffImpl.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Targ/SocketTarg.h"

namespace XPlatform
{
class RemoteTarg final : public ObjectImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Remote;

    // The length word and at least the class byte.
    static constexpr uint32_t kMinFrame = 5;

    RemoteTarg(DataDictImpl* pDict, SocketTarg* pSocket);
    ~RemoteTarg() override;

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || ObjectImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    // Writes queued pages, pumps the socket and follows its state.
    void Pump();
    // The next complete page, or an empty handle.
    Handle<DataPageImpl> Recv();
    // Once the remote has stopped: the next page that had come whole before
    // it stopped, in the order sent, or an empty handle. None after a stop
    // for a corrupt frame, and none past a frame that is corrupt.
    Handle<DataPageImpl> RecvLeftover();
    // Queues the page (shared, not copied).
    void Send(const Handle<DataPageImpl>& page);
    void Kill(Result uResult);
    // Takes the peer's confab data; codes that disagree with the handshake
    // are reported and the page is taken all the same.
    void SetConfabData(const Handle<DataPageImpl>& page);
    // Used and free bytes of the send window; the fill adds every queued
    // page's size (length words not counted).
    void GetSendLoad(uint32_t* puFill, uint32_t* puCapacity) const;

    void AddLink(uint64_t uDeviceCode);
    void RemoveLink(uint64_t uDeviceCode);
    bool HasLink(uint64_t uDeviceCode) const;

    uint32_t GetRivalCount() const { return static_cast<uint32_t>(m_RivalList.size()); }
    // An index at or beyond the count is reported and gives 0 or "".
    uint64_t GetRivalCode(uint32_t uIndex) const;
    const char* GetRivalName(uint32_t uIndex) const;

    Result GetResult() const { return m_Result; }
    const Handle<DataPageImpl>& GetConfabData() const { return m_ConfabData; }
    bool IsSynced() const { return m_Synced != 0; }
    void SetSynced(bool bSynced) { m_Synced = bSynced ? 1 : 0; }
    bool IsInvited() const { return m_Invited != 0; }
    uint32_t GetQueuedCount() const { return static_cast<uint32_t>(m_SendQueue.size()); }
    const Handle<SocketTarg>& GetSocket() const { return m_Socket; }

    uint64_t GetConfabCode() const { return m_Socket->GetConfabCode(); }
    void SetConfabCode(uint64_t uCode) { m_Socket->SetConfabCode(uCode); }
    uint64_t GetThisDeviceCode() const { return m_Socket->GetThisDeviceCode(); }
    uint64_t GetThatDeviceCode() const { return m_Socket->GetThatDeviceCode(); }
    uint64_t GetThisSocketCode() const { return m_Socket->GetThisSocketCode(); }
    uint64_t GetThatSocketCode() const { return m_Socket->GetThatSocketCode(); }
    void GetSendFill(uint32_t* puUsed, uint32_t* puCapacity) const { m_Socket->GetSendFill(puUsed, puCapacity); }

private:
    // The next complete frame's page; a frame that cannot be a page stops
    // the remote as corrupt (or, once stopped, ends the leftovers).
    Handle<DataPageImpl> ReadFrame();
    void Corrupted();

    struct Rival
    {
        uint64_t uCode;
        std::string name;
    };

    Handle<DataDictImpl> m_Dict;
    Handle<DataBuffImpl> m_PageStream;
    Handle<DataSizeImpl> m_PageMeasure;
    Handle<SocketTarg> m_Socket;
    Result m_Result = kResult_Pending;
    Handle<DataPageImpl> m_ConfabData;
    std::vector<Rival> m_RivalList;
    std::vector<Handle<DataPageImpl>> m_SendQueue;
    CodeList m_Links;
    uint8_t m_Synced = 0;
    uint8_t m_Invited = 0;
    // A corrupt frame was met among the leftovers: nothing more is read.
    uint8_t m_LeftoverEnded = 0;
};
} // namespace XPlatform
