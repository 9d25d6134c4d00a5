/*
 * Turns recorded physics contacts into what happens to crates, barrels and payloads: settling,
 * exploding and collecting. A bot derived from BaseInteractionBot registers its avatar with the
 * physics handlers in Initialise; LogicalUpdate then drains the contacts waiting on that avatar
 * and hands the valid ones to OnInteraction. That method finds the contact's category through a
 * named mask and acts through the current InteractionBotHooks. Claim and Unclaim keep one current
 * instance per bot class. The gadget bot stands apart, holding its own avatar and keeping it in
 * its snapshot.
 */
#include "grubs/World/InteractionBots.h"

#include <cstdio>
#include <cstring>

#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/World/SoundMan.h"
#include "grubs/World/WorldIds.h"
#include "grubs/framework/GameUnit.h"
#include "xapp/TaskManager.h"
#include "xbase/XDebug.h"
#include "grubs/framework/SeamAudit.h"

QOR_IMPLEMENT_TASK_CLASS(CrateInteractionBot, PhysicalEntity, XEntityClass, &CLSID_CrateInteractionBot, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(CrateDestructionBot, PhysicalEntity, XEntityClass, &CLSID_CrateDestructionBot, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(CrateCollectionBot, PhysicalEntity, XEntityClass, &CLSID_CrateCollectionBot, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(BarrelDestructionBot, PhysicalEntity, XEntityClass, &CLSID_BarrelDestructionBot, &g_GameUnit)

CrateInteractionBot* CrateInteractionBot::c_pTheInstance = nullptr;
CrateDestructionBot* CrateDestructionBot::c_pTheInstance = nullptr;
CrateCollectionBot* CrateCollectionBot::c_pTheInstance = nullptr;
BarrelDestructionBot* BarrelDestructionBot::c_pTheInstance = nullptr;

namespace
{
InteractionBotHooks g_DefaultHooks;
// Never null, so InteractionBots_GetHooks can dereference it without a test.
InteractionBotHooks* g_pHooks = &g_DefaultHooks;

// Below this squared speed a crate counts as resting.
constexpr float kRestSpeedSq = 0.00001f;

// The categories the bots react to.
enum : uint32_t
{
    // Two separate numberings share this enum: the kCrate_ values go with CrateSensorMask, the
    // kBot_ values with CrateBotMask and BarrelBotMask. The same number means different things in
    // each, as 0 is landscape in one and destroy on impact in the other.
    kCrate_Landscape = 0,
    kCrate_Obstacle = 1,
    kCrate_PayloadObstacle = 2,
    kBot_DestroyOnImpact = 0,
    kBot_PersistDelayDestroy = 2,
    kBot_CollectHealth = 3,
    kBot_CollectWeapon = 4,
    kBot_CollectUtility = 5,
    kBot_CollectCoin = 6,
    kBot_CollectUnlock = 7,
};

float LengthSq(const XVector2f& v)
{
    return v.x * v.x + v.y * v.y;
}

bool Simulating()
{
    return PhysicsMan::IsPredicting();
}

// A payload made to go off on impact explodes and leaves play, whatever then
// becomes of the crate or barrel it hit.
void ExplodePayloadOnImpact(InteractionBotHooks& hooks, PhysicalEntity* pPayload)
{
    // Null and entities that are not payloads are passed over, so callers can hand in whatever the
    // contact's other side holds. The explosion comes before the removal from play.
    if (pPayload && hooks.IsPayload(pPayload))
    {
        hooks.Explode(pPayload);
        hooks.RemoveFromPlay(pPayload);
    }
}

// Makes pThis the current instance if there is none. Otherwise the clash is reported and the first
// one stays; the constructors ignore the result, so the second object exists without being
// current.
template <class T>
bool Claim(T*& rInstance, T* pThis)
{
    if (!QOR_CHECK(rInstance == nullptr, "c_pTheInstance == 0"))
        return false;
    rInstance = pThis;
    return true;
}

// An object that never became the instance leaves at once, so its end cannot cut the current bot
// off from the handlers.
template <class T>
void Unclaim(T*& rInstance, T* pThis, uint32_t eBot)
{
    if (rInstance != pThis)
        return;
    // Handlers stop recording for a bot that is gone.
    PhysicsHandlers_SetBotAvatar(static_cast<PhysicsBot>(eBot), AvatarHandle());
    rInstance = nullptr;
}
} // namespace

void InteractionBotHooks::PlayEffect(const char* pszName, float x, float y)
{
    // Without an effects manager the effect is dropped silently.
    if (EffectsMan* pEffects = EffectsMan::GetInstance())
        pEffects->PlayTransientEffect2D(pszName, x, y);
}

void InteractionBotHooks::PlaySound(const char* pszPath)
{
    SoundMan::PlaySound(pszPath);
}

void InteractionBots_SetHooks(InteractionBotHooks* pHooks)
{
    // Null puts the defaults back. The hooks are not owned, so they must stay alive until others
    // are set.
    g_pHooks = pHooks ? pHooks : &g_DefaultHooks;
}

InteractionBotHooks& InteractionBots_GetHooks()
{
    return *g_pHooks;
}

// ---------------------------------------------------------------------------

BaseInteractionBot::BaseInteractionBot(const char* pszSensor, const char* pszTags, uint32_t eBot,
                                       bool bClassifyFirst)
    : m_pszSensor(pszSensor), m_pszTags(pszTags), m_eBot(eBot), m_bClassifyFirst(bClassifyFirst)
{
}

// Gives the bot its avatar and registers it last, once the sensor, masks and categories are set.
// Without a valid avatar the bot stays unregistered and LogicalUpdate has nothing to do.
void BaseInteractionBot::Initialise()
{
    CreateAvatar(kAS_Box);
    AvatarHandle& own = GetAvatar();
    if (!own.IsValid())
        return;
    const int32_t nSensor = static_cast<int32_t>(Postmaster_GetSensorId(m_pszSensor));
    // The flag decides whether the tags are applied before or after the sensor index and the masks
    // are written; CrateCollectionBot is the one that asks for before. The category bits are
    // cleared after both, so that result holds in either order.
    if (m_bClassifyFirst)
        Postmaster::ClassifyAvatar(m_pszTags, own);
    own.SetSensorIndex(nSensor);
    own.GetWork().m_uMaskA = 0;
    own.GetWork().m_uMaskB = 0;
    if (!m_bClassifyFirst)
        Postmaster::ClassifyAvatar(m_pszTags, own);
    // Never a collision or intersection candidate: contacts reach the bot
    // only through the handlers.
    own.ClearCategoryBits(0x7Fu);
    PhysicsHandlers_SetBotAvatar(static_cast<PhysicsBot>(m_eBot), own);
}

int32_t BaseInteractionBot::LogicalUpdate(uint32_t)
{
    AvatarHandle& own = GetAvatar();
    if (!own.IsValid())
        return 33;
    PhysicsInteraction r;
    // Each record is tested just before its use, because handling an earlier one in this same loop
    // may have removed an entity that a later one names.
    while (own.PopInteraction(r))
    {
        // A side whose avatar was freed or reused since the contact.
        if (!r.m_A.IsValid() || !r.m_B.IsValid())
            continue;
        OnInteraction(r);
    }
    return 33;
}

PhysicalEntity* BaseInteractionBot::EntityOf(const AvatarHandle& h)
{
    // A handle that is no longer valid gives null, so callers need a single null test.
    return h.IsValid() ? h.GetEntity() : nullptr;
}

// ---------------------------------------------------------------------------

CrateInteractionBot::CrateInteractionBot() : BaseInteractionBot("CrateSensor", "<CrateInteractionBot>", kBot_CrateInteraction, false)
{
    Claim(c_pTheInstance, this);
}

CrateInteractionBot::~CrateInteractionBot()
{
    Unclaim(c_pTheInstance, this, kBot_CrateInteraction);
}

// Brings crates and payloads to rest. Side A must be the crate; side B decides the category, and
// so whether the contact counts as landscape, a payload or another obstacle.
void CrateInteractionBot::OnInteraction(const PhysicsInteraction& rRecord)
{
    static const uint32_t s_uMask = Postmaster_MaskTypeId("CrateSensorMask");
    InteractionBotHooks& hooks = InteractionBots_GetHooks();
    PhysicalEntity* pCrate = EntityOf(rRecord.m_A);
    // An entity of the wrong kind is turned into null, so that one check reports both a missing
    // crate and something else in its place.
    if (pCrate && !hooks.IsCrate(pCrate))
        pCrate = nullptr;
    if (!QOR_CHECK(pCrate != nullptr, "pCrate!=NULL && \"Crate interaction borked\""))
        return;
    const uint32_t c = GetAvatar().GetCategoryAs(rRecord.m_B.GetIdent(), s_uMask);
    const XVector2f& p = rRecord.m_vPoint;
    // The crate's speed at the contact point, squared to avoid a root. On landscape, speed 2 gives
    // 4 and raises dust, 0.5 gives 0.25 and does nothing, and 0.003 gives 0.000009 and settles the
    // crate.
    const float fSpeedSq = LengthSq(rRecord.m_A.GetPointVelocity(p));
    auto settle = [&] {
        // A crate already at rest gets neither another Settle nor more dust, however many contacts
        // it goes on having.
        if (hooks.IsAtRest(pCrate))
            return;
        hooks.Settle(pCrate);
        hooks.PlayEffect("DustySmallFX", p.x, p.y);
    };
    switch (c)
    {
    case kCrate_Landscape:
        if (fSpeedSq > 1.0f)
            hooks.PlayEffect("DustySmallFX", p.x, p.y);
        else if (fSpeedSq < kRestSpeedSq)
            settle();
        break;
    case kCrate_PayloadObstacle: {
        PhysicalEntity* pPayload = EntityOf(rRecord.m_B);
        if (pPayload && !hooks.IsPayload(pPayload))
            pPayload = nullptr;
        if (!QOR_CHECK(pPayload != nullptr, "pPayload != NULL && \"Crate interaction borked\""))
            return;
        // Payload and crate are judged apart, each by its own speed at the contact point, so one
        // may settle while the other still moves.
        if (LengthSq(rRecord.m_B.GetPointVelocity(p)) < kRestSpeedSq && !hooks.IsAtRest(pPayload))
            hooks.Settle(pPayload);
        if (fSpeedSq < kRestSpeedSq)
            settle();
        break;
    }
    case kCrate_Obstacle:
        if (fSpeedSq < kRestSpeedSq)
            settle();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------

CrateDestructionBot::CrateDestructionBot() : BaseInteractionBot("CrateBotSensor", "<CrateDestructionBot>", kBot_CrateDestruction, false)
{
    Claim(c_pTheInstance, this);
}

CrateDestructionBot::~CrateDestructionBot()
{
    Unclaim(c_pTheInstance, this, kBot_CrateDestruction);
}

// Decides between no harm, delayed destruction and an immediate explosion for a crate. Any
// category other than kBot_PersistDelayDestroy, kBot_DestroyOnImpact included, leads to the
// immediate explosion unless the crate is invulnerable.
void CrateDestructionBot::OnInteraction(const PhysicsInteraction& rRecord)
{
    static const uint32_t s_uMask = Postmaster_MaskTypeId("CrateBotMask");
    InteractionBotHooks& hooks = InteractionBots_GetHooks();
    PhysicalEntity* pCrate = EntityOf(rRecord.m_A);
    if (pCrate && !hooks.IsCrate(pCrate))
        pCrate = nullptr;
    if (!QOR_CHECK(pCrate != nullptr, "pCrate!=NULL && \"crate interaction borked\""))
        return;
    const uint32_t c = GetAvatar().GetCategoryAs(rRecord.m_B.GetIdent(), s_uMask);
    // Comes before the invulnerability test, so a payload that goes off on impact is spent even
    // against a crate that cannot be harmed.
    if (c == kBot_DestroyOnImpact)
        ExplodePayloadOnImpact(hooks, EntityOf(rRecord.m_B));
    if (hooks.IsInvulnerable(pCrate))
        return;
    if (c == kBot_PersistDelayDestroy)
    {
        hooks.DelayedDestruction(pCrate);
        return;
    }
    hooks.Explode(pCrate);
    // In a look-ahead the crate's explosion still runs, but the crate stays in play.
    // BarrelDestructionBot differs: it stops before the explosion.
    if (!Simulating())
        hooks.RemoveFromPlay(pCrate);
}

// ---------------------------------------------------------------------------

BarrelDestructionBot::BarrelDestructionBot() : BaseInteractionBot("BarrelBotSensor", "<BarrelDestructionBot>", kBot_BarrelDestruction, false)
{
    Claim(c_pTheInstance, this);
}

BarrelDestructionBot::~BarrelDestructionBot()
{
    Unclaim(c_pTheInstance, this, kBot_BarrelDestruction);
}

void BarrelDestructionBot::OnInteraction(const PhysicsInteraction& rRecord)
{
    static const uint32_t s_uMask = Postmaster_MaskTypeId("BarrelBotMask");
    InteractionBotHooks& hooks = InteractionBots_GetHooks();
    PhysicalEntity* pBarrel = EntityOf(rRecord.m_A);
    if (pBarrel && !hooks.IsBarrel(pBarrel))
        pBarrel = nullptr;
    if (!QOR_CHECK(pBarrel != nullptr, "pBarrel!=NULL && \"Barrel interaction borked\""))
        return;
    const uint32_t c = GetAvatar().GetCategoryAs(rRecord.m_B.GetIdent(), s_uMask);
    // Stands ahead of the look-ahead test, so the payload goes off in a prediction as well, even
    // though the barrel is not touched.
    if (c == kBot_DestroyOnImpact)
        ExplodePayloadOnImpact(hooks, EntityOf(rRecord.m_B));
    // A computer player's look-ahead leaves the barrel alone.
    if (Simulating())
        return;
    if (c == kBot_PersistDelayDestroy)
    {
        hooks.DelayedDestruction(pBarrel);
        return;
    }
    hooks.Explode(pBarrel);
    hooks.RemoveFromPlay(pBarrel);
}

// ---------------------------------------------------------------------------

CrateCollectionBot::CrateCollectionBot() : BaseInteractionBot("CrateBotSensor", "<CrateCollectionBot>", kBot_CrateCollection, true)
{
    Claim(c_pTheInstance, this);
}

CrateCollectionBot::~CrateCollectionBot()
{
    Unclaim(c_pTheInstance, this, kBot_CrateCollection);
}

// Text for a crate message's quantity. 255 gives a fixed three-byte sequence instead of digits,
// while 254 gives "254". The longest int32_t takes 11 characters, so 16 bytes are enough.
std::string CrateCollectionBot::QuantityText(int32_t nQuantity)
{
    char sz[16];
    if (nQuantity == 255)
        std::snprintf(sz, sizeof sz, "%c%c%c", 0xEF, 0x80, 0xAC);
    else
        std::snprintf(sz, sizeof sz, "%d", nQuantity);
    return sz;
}

// Collects a crate once, gives its contents to the current grub and builds the message. The steps
// run in a fixed order: find the crate, mark it collected, deal with a booby trap, then reward by
// category. Leaving the switch by return skips the message.
void CrateCollectionBot::OnInteraction(const PhysicsInteraction& rRecord)
{
    static const uint32_t s_uMask = Postmaster_MaskTypeId("CrateBotMask");
    InteractionBotHooks& hooks = InteractionBots_GetHooks();
    const AvatarHandle& own = GetAvatar();
    PhysicalEntity* pCrate = EntityOf(rRecord.m_A);
    AvatarIndex_t uCrate = rRecord.m_A.GetIdent();
    // The crate may be on either side of the contact. The ident has to change along with the
    // entity, as the category is read from the crate's ident, not from the side that touched it.
    if (!pCrate || !hooks.IsCrate(pCrate))
    {
        pCrate = EntityOf(rRecord.m_B);
        uCrate = rRecord.m_B.GetIdent();
        if (pCrate && !hooks.IsCrate(pCrate))
            pCrate = nullptr;
    }
    if (!QOR_CHECK(pCrate != nullptr, "pCrate!=NULL && \"crate interaction borked\""))
        return;
    // Several contacts with one crate can be waiting in the same step; this lets only the first
    // one pay out.
    if (hooks.IsCollected(pCrate))
        return;
    const uint32_t c = own.GetCategoryAs(uCrate, s_uMask);
    // The contents are read before Collect, and the code below works from this local value rather
    // than asking about a crate that has been collected.
    const CrateContents contents = hooks.GetContents(pCrate);
    hooks.Collect(pCrate);
    hooks.SetScriptGlobal("LastCrateCollected", contents.nContents);
    float x = 0.0f, y = 0.0f, z = 0.0f;
    pCrate->GetPosition(x, y, z);
    // A trapped crate ends here: it counts as collected and sets the script global, but gives no
    // contents, tally or message.
    if (contents.bBoobyTrapped)
    {
        hooks.ExplodeBoobyTrap(x, y, "Fendle/Weapons/Explosion");
        return;
    }
    // Whoever touched the crate, the current grub collects it. Without one
    // the crate is still collected; nobody gets its contents.
    PhysicalEntity* pGrub = hooks.GetCurrentGrub();
    const int32_t nTeam = pGrub ? hooks.GetTeam(pGrub) : -1;
    const int32_t q = contents.nQuantity;
    const int32_t e = contents.nEquipment;
    CrateMessage msg;
    // Appends one name and value pair at the same index in both arrays. The cases below add at
    // most two pairs to a message.
    auto tag = [&](const char* pszTag, std::string Value) {
        msg.Tags[msg.uTags] = pszTag;
        msg.Values[msg.uTags++] = std::move(Value);
    };
    switch (c)
    {
    case kBot_CollectHealth:
        // The pickup sound plays before the test for a grub, so a crate that nobody gains from is
        // still heard.
        hooks.PlaySound("Fendle/Weapons/CratePickupHealth");
        if (!pGrub)
            return;
        hooks.AddMatchTotal(kCrateTally_Health, q);
        hooks.Heal(pGrub, q, true);
        hooks.TrackGrub(pGrub, "HealthCrate");
        hooks.CallScript("OnHealthCrateCollected");
        hooks.AddTally(pGrub, kCrateTally_Health);
        msg.Key = "Com.Crate.Health";
        tag("Quantity", QuantityText(q));
        // A Scientist's crate also heals the rest of the team. The collector is left out, having
        // had the full quantity above, and the mates' healing is not flagged as coming from a
        // crate. The tweak is cut to a whole number, so 5.9 heals 5; a missing tweak or one below
        // 1 in size heals nobody.
        if (hooks.GetClassName(pGrub) == "Scientist")
        {
            float fBuff = 0.0f;
            const int32_t nBuff = hooks.ReadTweak("ScienceHealthCrateBuff", fBuff) ? int32_t(fBuff) : 0;
            if (nBuff != 0)
                for (PhysicalEntity* pMate : hooks.GetTeamGrubs(nTeam))
                    if (pMate && pMate != pGrub)
                        hooks.Heal(pMate, nBuff, false);
        }
        break;
    case kBot_CollectCoin:
        hooks.PlaySound("Fendle/Weapons/CratePickupCoins");
        if (!pGrub)
            return;
        hooks.AddCoins(nTeam, q);
        // A computer team gets one weapon on top of the coins. The remainder keeps the index
        // within 0 to 14 (a draw of 47 gives 2), so kCoinCrateWeapons needs at least 15 entries.
        if (hooks.IsTeamCpu(nTeam))
            hooks.AddAmmo(nTeam, kCoinCrateWeapons[QorLogicRand() % 15u], 1);
        hooks.TrackGrub(pGrub, "CoinCrate");
        hooks.CallScript("OnCoinCrateCollected");
        hooks.AddTally(pGrub, kCrateTally_Coins);
        msg.Key = "Com.Crate.Coins";
        tag("Quantity", QuantityText(q));
        break;
    case kBot_CollectUnlock:
        QOR_CHECK(false, "false");
        hooks.PlaySound("Fendle/Weapons/CratePickupUtil");
        if (!pGrub)
            return;
        msg.Key = "Com.CollectUnlock";
        break;
    case kBot_CollectWeapon:
    case kBot_CollectUtility: {
        // The category picks the sound and the wording, while IsWeapon on the equipment itself
        // decides whether the match total grows. The grub's tally is kCrateTally_Weapon for both
        // kinds.
        const bool bWeapon = c == kBot_CollectWeapon;
        hooks.PlaySound(bWeapon ? "Fendle/Weapons/CratePickupWeap" : "Fendle/Weapons/CratePickupUtil");
        if (!pGrub)
            return;
        if (hooks.IsWeapon(e))
            hooks.AddMatchTotal(kCrateTally_Weapon, q);
        hooks.AddAmmo(nTeam, e, q);
        hooks.TrackGrub(pGrub, "Crate");
        hooks.AddTally(pGrub, kCrateTally_Weapon);
        hooks.CallScript("OnEquipCrateCollected");
        msg.Key = bWeapon ? "Com.Crate.Weapon" : "Com.Crate.Utility";
        std::string Name = hooks.GetEquipPrompt(e);
        if (e == 0)
        {
            // The name alone stands as the message.
            msg.Key.clear();
            tag("", std::move(Name));
        }
        else
        {
            // A weapon crate with quantity 3 gives the key "Com.Crate.Weapon" with the tags
            // Weapon, holding the equipment's prompt, and Quantity, holding "3".
            tag(bWeapon ? "Weapon" : "Utility", std::move(Name));
            tag("Quantity", QuantityText(q));
        }
        break;
    }
    default:
        // A crate of an unknown category has already been collected by now; it just gives nothing
        // and shows nothing.
        return;
    }
    if (hooks.ShowsCrateMessages())
        hooks.ShowWorldText(msg, x, y);
}

// ---------------------------------------------------------------------------

QOR_IMPLEMENT_TASK_CLASS(GadgetInteractionBot, BaseEntity, XEntityClass, &CLSID_GadgetInteractionBot, &g_GameUnit)

GadgetInteractionBot* GadgetInteractionBot::c_pTheInstance = nullptr;

GadgetInteractionBot::GadgetInteractionBot()
{
    Claim(c_pTheInstance, this);
}

GadgetInteractionBot::~GadgetInteractionBot()
{
    // The owning handle destroys the avatar after this.
    Unclaim(c_pTheInstance, this, kBot_Gadget);
}

// Follows the base bots' set-up without a sensor index, on an avatar this bot creates itself. The
// handlers learn of the avatar only after its masks and category bits are cleared, and not at all
// if creating it failed.
void GadgetInteractionBot::Initialise()
{
    m_Avatar.Create(kAS_Box, -1);
    if (!m_Avatar.IsValid())
        return;
    Postmaster::ClassifyAvatar("<GadgetInteractionBot>", m_Avatar);
    m_Avatar.GetWork().m_uMaskA = 0;
    m_Avatar.GetWork().m_uMaskB = 0;
    m_Avatar.ClearCategoryBits(0x7Fu);
    PhysicsHandlers_SetBotAvatar(kBot_Gadget, m_Avatar);
}

// Writes the avatar handle's 8 raw bytes, then the task object's block. LoadData reads them back
// at the same offsets, so the handle's size is checked at compile time.
uint32_t GadgetInteractionBot::SaveData(uint8_t* pDest)
{
    static_assert(sizeof(AvatarHandle) == 8, "the handle is its ident word and its key");
    std::memcpy(pDest, static_cast<const void*>(&m_Avatar), 8);
    TaskObject::SaveData(pDest + 8);
    return kDataSize;
}

uint32_t GadgetInteractionBot::LoadData(const uint8_t* pSource)
{
    // A raw copy runs none of the handle's own operations, so whatever it held before is simply
    // overwritten.
    std::memcpy(static_cast<void*>(&m_Avatar), pSource, 8);
    // An ident outside the avatar table stands for no avatar.
    if (m_Avatar.GetIdent() != kPAI_Invalid && m_Avatar.GetIdent() >= AVATARS_MAX)
    {
        const AvatarHandle none;
        std::memcpy(static_cast<void*>(&m_Avatar), static_cast<const void*>(&none), 8);
    }
    TaskObject::LoadData(pSource + 8);
    return kDataSize;
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("InteractionBotHooks", g_pHooks != &g_DefaultHooks)
