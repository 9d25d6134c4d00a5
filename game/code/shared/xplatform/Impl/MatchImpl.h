// A match found by the finder or built for an accepted invite: the confab
// code that names its session and two opaque pages, the target's (sent back
// when a confab opens on the match) and the game's.
#pragma once

#include <cstdint>

#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Impl/ObjectImpl.h"

namespace XPlatform
{
class MatchImpl : public ObjectImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Match;

    explicit MatchImpl(uint64_t uConfabCode) : m_ConfabCode(uConfabCode) {}

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || ObjectImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    uint64_t GetConfabCode() const { return m_ConfabCode; }
    uint64_t GetInvitedGamerCode() const { return m_InvitedGamerCode; }
    void SetInvitedGamerCode(uint64_t uCode) { m_InvitedGamerCode = uCode; }
    Handle<DataPageImpl> GetTargetMatchData() const { return m_TargetMatchData; }
    Handle<DataPageImpl> GetAppletMatchData() const { return m_AppletMatchData; }
    // The target's page without a new reference.
    DataPageImpl* PeekTargetMatchData() const { return m_TargetMatchData.Get(); }
    void SetTargetMatchData(const Handle<DataPageImpl>& page) { m_TargetMatchData = page; }
    void SetAppletMatchData(const Handle<DataPageImpl>& page) { m_AppletMatchData = page; }

private:
    uint64_t m_ConfabCode;
    Handle<DataPageImpl> m_TargetMatchData;
    Handle<DataPageImpl> m_AppletMatchData;
    uint64_t m_InvitedGamerCode = 0;
};
} // namespace XPlatform
