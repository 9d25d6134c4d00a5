/*
 * Keeps what toys have in common: their identity, whether they are shown, and their snapshot
 * bytes. ReadBaseData turns the table's texts into dictionary ids through Id, and the ID match and
 * the availability test turn them back into text when asked. Show and Hide change the task's
 * suspend state and the active flag together. Availability also depends on one player index shared
 * by all toys and set through ToySetCurrentPeep.
 */
#include "grubs/frontend/ToyBase.h"

#include "grubs/Input/UserMan.h"
#include "grubs/PlayerData/ProgressTracking.h"
#include "grubs/framework/Dictionary.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/ResourceGroupToys.h"
#include "grubs/frontend/ToyIds.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/XPlatformPlayers.h"

QOR_IMPLEMENT_TASK_CLASS(ToyBase, BaseEntity, XEntityClass, &CLSID_ToyBase, &g_GameUnit)

namespace
{
uint32_t g_uCurrentPeep = 0;
}

void ToySetCurrentPeep(uint32_t uPeep)
{
    g_uCurrentPeep = uPeep;
}

uint32_t ToyGetCurrentPeep()
{
    return g_uCurrentPeep;
}

XString ToyBase::Text(uint32_t uId)
{
    XString text;
    if (uId != Dictionary::kNoName)
        Dictionary::GetString(uId, text);
    return text;
}

uint32_t ToyBase::Id(const char* pszText)
{
    return pszText && *pszText ? Dictionary::Lookup(pszText) : Dictionary::kNoName;
}

uint32_t ToyBase::SaveData(uint8_t* pDest)
{
    // The order and width of these fields must match LoadData, and their sum, 27 bytes, must equal
    // kBlockSize. The base class writes directly behind them.
    ToySnapWriter w(pDest);
    w(m_Active);
    w(m_Gid);
    w(m_Layer);
    w(m_AllLayers);
    w(m_FirstShow);
    w(m_Tag);
    w(m_TypeName);
    w(m_TableIndex);
    w(m_Progress);
    return w.Size() + TaskObject::SaveData(w.Next());
}

uint32_t ToyBase::LoadData(const uint8_t* pSource)
{
    ToySnapReader r(pSource);
    r(m_Active);
    r(m_Gid);
    r(m_Layer);
    r(m_AllLayers);
    r(m_FirstShow);
    r(m_Tag);
    r(m_TypeName);
    r(m_TableIndex);
    r(m_Progress);
    return r.Size() + TaskObject::LoadData(r.Next());
}

void ToyBase::Show(bool)
{
    Resume();
    m_Active = 1;
    // Other toys keep the flag at 1 however often they are shown.
    if (m_AllLayers)
        m_FirstShow = 0;
}

void ToyBase::Hide(bool)
{
    Suspend();
    m_Active = 0;
}

bool ToyBase::MatchesId(const char* pszId) const
{
    if (!QOR_CHECK(pszId && *pszId, "No toyID was passed in"))
        return false;
    // Unset ids are skipped, so a toy without a tag can still match by GID or type name.
    for (uint32_t uId : {m_Gid, m_Tag, m_TypeName})
        if (uId != Dictionary::kNoName && std::strcmp(Dictionary::PeekString(uId), pszId) == 0)
            return true;
    return false;
}

bool ToyBase::IsAvailable() const
{
    if (m_Progress == Dictionary::kNoName)
        return true;
    const XString criterion = Text(m_Progress);
    if (criterion.IsEmpty())
        return true;
    const XPlatform::Gamer gamer(UserMan::GetGamer(g_uCurrentPeep).Get());
    return ProgressTracking::IsUnlocked(gamer.GetCode(), ProgressTracking::GetCriteriaIndex(static_cast<const char*>(criterion)));
}

void ToyBase::ReadBaseData(const ToyBaseData& data)
{
    m_Gid = Id(data.GroupName);
    m_Layer = Id(data.Background);
    m_AllLayers = data.Background && std::strcmp(data.Background, "ALL") == 0 ? 1 : 0;
    m_Tag = Id(data.Tag);
    m_TypeName = Id(data.ToyType);
    m_Progress = Id(data.ProgressRequired);
}

bool ToyBase::IsType(uint32_t uMask) const
{
    // Bits may be combined: 48 matches a toy with the grub or the moody bit.
    if (!QOR_CHECK(uMask < kFeToyType_Max, "Index too high, not that many toy types"))
        return false;
    return (m_TypeMask & uMask) != 0;
}
