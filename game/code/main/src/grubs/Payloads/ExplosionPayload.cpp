/*
 * Sets off one blast within a single Activate call: the base brings the payload into play, the
 * type is copied from the drop record, Explode turns it into a story and an effect for the
 * explosion manager, and the payload leaves play. The type is its only state of its own, saved
 * ahead of the base's block and registered for restoring.
 */
#include "grubs/Payloads/ExplosionPayload.h"

#include <cstring>

#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"

namespace
{
constexpr GUID CLSID_ExplosionPayload = GetPayloadClassId(kPayload_Explosion);
} // namespace

QOR_IMPLEMENT_TASK_CLASS(ExplosionPayload, BasePayload, XEntityClass, &CLSID_ExplosionPayload, &g_GameUnit)

uint32_t ExplosionPayload::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_nExplosionType, sizeof(m_nExplosionType));
    // The base writes directly behind the type, and LoadData reads in the same order, so the two
    // must change together.
    return sizeof(m_nExplosionType) + BasePayload::SaveData(pDest + sizeof(m_nExplosionType));
}

uint32_t ExplosionPayload::LoadData(const uint8_t* pSource)
{
    std::memcpy(&m_nExplosionType, pSource, sizeof(m_nExplosionType));
    return sizeof(m_nExplosionType) + BasePayload::LoadData(pSource + sizeof(m_nExplosionType));
}

void ExplosionPayload::RegisterProperties()
{
    BasePayload::RegisterProperties();
    Property::Register(&m_nExplosionType, &m_nExplosionType + 1);
}

HRESULT ExplosionPayload::Activate(const PayloadDrop& rDrop)
{
    const HRESULT hr = BasePayload::Activate(rDrop);
    if (XFAILED(hr))
        return hr;
    // Explode reads the field and not the record, so the type has to be stored first.
    m_nExplosionType = rDrop.m_ExplosionItem;
    Explode();
    RemoveFromPlay();
    return hr;
}

void ExplosionPayload::Explode()
{
    const XVector2f p = GetAvatarPosition();
    const Script::Datum* pItem = EquipData::GetDatum(m_nExplosionType);
    // Leaving here, before a story is made, means there is nothing to release.
    if (!pItem)
        return;
    const Script::Datum* pEntry = pItem->FindNext("Payload", nullptr);
    XString name;
    QOR_CHECK(pEntry && XSUCCEEDED(Script::ToString(pEntry, "StoryName", &name)), "XSUCCEEDED(Result)");
    const uint32_t uStory = MakePayloadStory(name);
    XString effect;
    GetTweak("ExplosionEffect", effect);
    QOR_CHECK(!effect.IsEmpty(), "ExplosionEffect != 0 && \"Explosion effect name not initialised.\"");
    if (ExplosionMan* pExplosions = ExplosionMan::GetInstance())
    {
        const float af[2] = {p.x, p.y};
        pExplosions->Explode(af, uStory, effect, true);
    }
    // The story is held until the explosion manager has been given its id, then released once.
    GetStoryHooks().Release(uStory);
}
