// The storage service: every stored file of a gamer (the save data above
// all) is enumerated, loaded and saved through it, each request answered
// through its ticket.
//
// Which files exist and in which storage area each lives comes from the
// "StorageRoot" branch of the matron's configuration: inner nodes group
// files, a node without children is a file named after the node whose area
// is the node's value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/MethodImpl.h"

namespace Script
{
class Datum;
}

namespace XPlatform
{
class StorageImpl : public MethodImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Storage;

    StorageImpl();

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || MethodImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    // Takes the parent's matron and the configuration's "StorageRoot", and
    // becomes one of the parent's children (the portal's, in the game).
    void Setup(MethodImpl* pParent);

    // Every request is the gamer's, who becomes the current gamer; without
    // a gamer no request is built and the ticket comes back completed with
    // a failure.
    // Every file below each named group. A group the storage root lacks
    // builds no request either.
    Handle<GopherImpl> Enum(const Handle<GamerImpl>& gamer, const std::vector<std::string>& groups);
    // The files "<group>1" to "<group><count>" in the group's area.
    Handle<GopherImpl> EnumNumbered(const Handle<GamerImpl>& gamer, const char* pszGroup, uint32_t uCount);
    // The caller's file pages ("StorageFileData"), with "Data" for a save.
    Handle<GopherImpl> Load(const Handle<GamerImpl>& gamer, const HandleVector<ObjectImpl>& files);
    Handle<GopherImpl> Save(const Handle<GamerImpl>& gamer, const HandleVector<ObjectImpl>& files);

    // The four acknowledgements; other pages go to the children.
    bool Despatch(const Handle<DataPageImpl>& page) override;

    // The group of the name (without regard to case) below the node, the
    // node's own name included, first in depth-first order.
    static const Script::Datum* Find(const char* pszName, const Script::Datum* pNode);
    // A file page of the form "StorageFileData".
    Handle<ObjectImpl> CreateFilePage(uint64_t uGamerCode, const char* pszName, const char* pszArea) const;

    const HandleVector<ObjectImpl>& GetFileDataList() const { return m_FileDataList; }
    uint32_t GetPendingCount() const { return static_cast<uint32_t>(m_Pending.size()); }
    const Handle<GamerImpl>& GetGamer() const { return m_Gamer; }

protected:
    void CacheForms() override;

private:
    Handle<GopherImpl> Request(const char* pszForm, uint32_t uAckCode, const HandleVector<ObjectImpl>& files);
    // The request's gamer becomes the current one; false without a gamer.
    bool TakeGamer(const Handle<GamerImpl>& gamer);
    Handle<GopherImpl> Failed() const;
    void AddFiles(const Script::Datum* pNode);

    const Script::Datum* m_pStorageRoot = nullptr;
    HandleVector<ObjectImpl> m_FileDataList;
    Handle<GamerImpl> m_Gamer;
    std::vector<Handle<GopherImpl>> m_Pending;
    uint32_t m_EnumAck = 0;
    uint32_t m_LoadAck = 0;
    uint32_t m_SaveAck = 0;
};
} // namespace XPlatform
