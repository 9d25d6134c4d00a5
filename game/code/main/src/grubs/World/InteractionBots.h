// The mailbox entities that turn recorded contacts of crates and barrels
// into behaviour. Collision handlers queue interactions on a bot's avatar;
// once per logical step the bot pops them and reacts: settles a crate that
// came to rest, blows up a crate or barrel that was hit, hands a collected
// crate's contents to the current grub's team.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grubs/Physics/PhysicalEntity.h"

struct PhysicsInteraction;

// A crate's contents as the collection bot reads them.
struct CrateContents
{
    int32_t nContents = 0; // the value "LastCrateCollected" receives
    int32_t nQuantity = 0; // 255: unlimited
    int32_t nEquipment = 0;
    bool bBoobyTrapped = false;
};

// The crate message: a text key and up to two tags with their replacements.
struct CrateMessage
{
    std::string Key;
    std::string Tags[2];
    std::string Values[2];
    uint32_t uTags = 0;
};

// Statistics the collection bot adds to.
enum CrateTally : uint32_t
{
    kCrateTally_Health,
    kCrateTally_Coins,
    kCrateTally_Weapon,
};

// What the bots need of payloads, grubs, teams, scripts, statistics and the
// HUD, whose subsystems come later. The defaults know no payload, no grub
// and no team; effects and sounds go to the world's managers.
class InteractionBotHooks
{
public:
    virtual ~InteractionBotHooks() = default;
    // Payloads (crates and barrels are payloads).
    virtual bool IsPayload(PhysicalEntity* pEntity) { return false; }
    virtual bool IsCrate(PhysicalEntity* pEntity) { return false; }
    virtual bool IsBarrel(PhysicalEntity* pEntity) { return false; }
    virtual bool IsAtRest(PhysicalEntity* pPayload) { return true; }
    virtual void Settle(PhysicalEntity* pPayload) {}
    virtual void Explode(PhysicalEntity* pPayload) {}
    virtual void RemoveFromPlay(PhysicalEntity* pPayload) {}
    virtual void DelayedDestruction(PhysicalEntity* pPayload) {}
    virtual bool IsInvulnerable(PhysicalEntity* pCrate) { return false; }
    virtual bool IsCollected(PhysicalEntity* pCrate) { return false; }
    // Marks the crate collected, disables its avatar, plays its animation.
    virtual void Collect(PhysicalEntity* pCrate) {}
    virtual CrateContents GetContents(PhysicalEntity* pCrate) { return {}; }
    // The booby trap's explosion story at a point, with its sound.
    virtual void ExplodeBoobyTrap(float x, float y, const char* pszSound) {}
    // Grubs and teams.
    virtual PhysicalEntity* GetCurrentGrub() { return nullptr; }
    virtual int32_t GetTeam(PhysicalEntity* pGrub) { return -1; }
    virtual std::string GetClassName(PhysicalEntity* pGrub) { return {}; }
    // The team's grubs of the round.
    virtual std::vector<PhysicalEntity*> GetTeamGrubs(int32_t nTeam) { return {}; }
    // A health story ("Damage-Health" = -amount) delivered to the grub; the
    // crate as its source when asked.
    virtual void Heal(PhysicalEntity* pGrub, int32_t nAmount, bool bCrateSource) {}
    virtual void TrackGrub(PhysicalEntity* pGrub, const char* pszRecord) {}
    virtual void AddTally(PhysicalEntity* pGrub, CrateTally eTally) {}
    virtual void AddMatchTotal(CrateTally eTally, int32_t nAmount) {}
    virtual void AddCoins(int32_t nTeam, int32_t nCoins) {}
    virtual bool IsTeamCpu(int32_t nTeam) { return false; }
    virtual void AddAmmo(int32_t nTeam, int32_t nEquipment, int32_t nQuantity) {}
    // Equipment category 1.
    virtual bool IsWeapon(int32_t nEquipment) { return false; }
    // The equipment's prompt text ("Gui.WeaponPanel.<name>.Prompt").
    virtual std::string GetEquipPrompt(int32_t nEquipment) { return {}; }
    virtual bool ReadTweak(const char* pszName, float& rValue) { return false; }
    // Scripts.
    virtual void SetScriptGlobal(const char* pszName, int32_t nValue) {}
    virtual void CallScript(const char* pszEvent) {}
    // The current team's player has no login or asks for crate messages.
    virtual bool ShowsCrateMessages() { return true; }
    virtual void ShowWorldText(const CrateMessage& rMessage, float x, float y) {}
    virtual void PlayEffect(const char* pszName, float x, float y);
    virtual void PlaySound(const char* pszPath);
};
// Null restores the defaults.
void InteractionBots_SetHooks(InteractionBotHooks* pHooks);
InteractionBotHooks& InteractionBots_GetHooks();

// The weapons a computer team's coin crate adds one of, drawn with the
// logic random stream.
inline constexpr int32_t kCoinCrateWeapons[15] = {1, 3, 4, 16, 50, 40, 8, 9, 25, 10, 6, 7, 24, 30, 29};

// The four physical bots: one avatar each, a mailbox for their handlers.
class BaseInteractionBot : public PhysicalEntity
{
public:
    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uTime) override;
    virtual void OnInteraction(const PhysicsInteraction& rRecord) = 0;

protected:
    BaseInteractionBot(const char* pszSensor, const char* pszTags, uint32_t eBot, bool bClassifyFirst);
    // The entity of an avatar of the record (null: none).
    static PhysicalEntity* EntityOf(const AvatarHandle& h);

private:
    const char* m_pszSensor;
    const char* m_pszTags;
    uint32_t m_eBot;
    bool m_bClassifyFirst;
};

class CrateInteractionBot : public BaseInteractionBot
{
    QOR_DECLARE_TASK_CLASS(CrateInteractionBot, XEntityClass)
public:
    CrateInteractionBot();
    ~CrateInteractionBot() override;
    static CrateInteractionBot* GetInstance() { return c_pTheInstance; }
    void OnInteraction(const PhysicsInteraction& rRecord) override;

private:
    static CrateInteractionBot* c_pTheInstance;
};

class CrateDestructionBot : public BaseInteractionBot
{
    QOR_DECLARE_TASK_CLASS(CrateDestructionBot, XEntityClass)
public:
    CrateDestructionBot();
    ~CrateDestructionBot() override;
    static CrateDestructionBot* GetInstance() { return c_pTheInstance; }
    void OnInteraction(const PhysicsInteraction& rRecord) override;

private:
    static CrateDestructionBot* c_pTheInstance;
};

class CrateCollectionBot : public BaseInteractionBot
{
    QOR_DECLARE_TASK_CLASS(CrateCollectionBot, XEntityClass)
public:
    CrateCollectionBot();
    ~CrateCollectionBot() override;
    static CrateCollectionBot* GetInstance() { return c_pTheInstance; }
    void OnInteraction(const PhysicsInteraction& rRecord) override;
    // "%d" of the quantity, or the unlimited glyph for 255.
    static std::string QuantityText(int32_t nQuantity);

private:
    static CrateCollectionBot* c_pTheInstance;
};

class BarrelDestructionBot : public BaseInteractionBot
{
    QOR_DECLARE_TASK_CLASS(BarrelDestructionBot, XEntityClass)
public:
    BarrelDestructionBot();
    ~BarrelDestructionBot() override;
    static BarrelDestructionBot* GetInstance() { return c_pTheInstance; }
    void OnInteraction(const PhysicsInteraction& rRecord) override;

private:
    static BarrelDestructionBot* c_pTheInstance;
};

// The gadgets' mailbox: an avatar the rope's contacts are recorded on and
// that the gadgets read through a copy of its handle. Its update does
// nothing.
class GadgetInteractionBot : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(GadgetInteractionBot, XEntityClass)
public:
    // The handle's ident word, its key and the task's suspended byte.
    static constexpr uint32_t kDataSize = 9;

    GadgetInteractionBot();
    ~GadgetInteractionBot() override;
    static GadgetInteractionBot* GetInstance() { return c_pTheInstance; }

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uTime) override { return 33; }
    uint32_t GetDataSize() override { return kDataSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    const AvatarHandle& GetAvatar() const { return m_Avatar; }

private:
    AvatarHandle m_Avatar;
    static GadgetInteractionBot* c_pTheInstance;
};
