// The placed things of a user landscape (grub start positions, sentry guns,
// mines, barrels, electromagnets, physics objects and plug holes) and the
// container that holds them with fixed capacities, as the landscape editor
// stores them in a user landscape file and as the landscape chooser hands
// them to its preview.
//
// The file's bytes come from outside: every record is read through the
// bounded reader, a type word or a count that does not fit the container
// refuses the whole block (with the reason), and nothing is ever written past
// an object array.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grubs/Landscape3D/LandData.h"
#include "xbase/XTypes.h"

class XBoundedReader;

// Little-endian field writers of the user landscape file.
namespace UserLandscapeBytes
{
void PutU8(std::vector<uint8_t>* pOut, uint8_t uValue);
void PutU32(std::vector<uint8_t>* pOut, uint32_t uValue);
void PutI32(std::vector<uint8_t>* pOut, int32_t nValue);
void PutF32(std::vector<uint8_t>* pOut, float fValue);
float GetF32(XBoundedReader& rReader);
} // namespace UserLandscapeBytes

class UserLandscapeObject
{
public:
    enum Type : uint32_t
    {
        kType_Grub = 0,
        kType_SentryGun = 1,
        kType_Mine = 2,
        kType_Barrel = 3,
        kType_Electromagnet = 4,
        kType_PhysicsObject = 5,
        kType_PlugHole = 6,
        kType_Num = 7,
    };

    virtual ~UserLandscapeObject() = default;
    virtual uint32_t GetType() const = 0;
    // Appends the record that follows the type word. Only active objects
    // are written ("IsActive()" reported otherwise, the record written).
    virtual void Write(std::vector<uint8_t>* pOut) const;
    // Reads the record; on success the object becomes active and S_OK is
    // returned. A record cut short or holding a value the game cannot place
    // (a position that is not a finite number, a grub's team or slot above
    // 3, a sentry gun's alliance above 4, a polarity above
    // 1, a mesh index of 5 or more) gives E_FAIL and leaves the active flag
    // as it was.
    virtual HRESULT Read(XBoundedReader& rReader);

    bool IsActive() const { return m_Active; }
    void SetActive(bool bActive) { m_Active = bActive; }
    LandPosition GetPosition() const { return {m_fX, m_fY}; }
    void SetPosition(LandPosition p)
    {
        m_fX = p.x;
        m_fY = p.y;
    }
    float GetX() const { return m_fX; }
    void SetX(float f) { m_fX = f; }
    float GetY() const { return m_fY; }
    void SetY(float f) { m_fY = f; }

protected:
    UserLandscapeObject() = default;
    UserLandscapeObject(const UserLandscapeObject&) = default;
    UserLandscapeObject& operator=(const UserLandscapeObject&) = default;
    // The record's fields after the position; false when they do not read.
    virtual bool ReadOwn(XBoundedReader& rReader) { return true; }
    virtual void WriteOwn(std::vector<uint8_t>* pOut) const {}

private:
    bool m_Active = false;
    float m_fX = 0.0f;
    float m_fY = 0.0f;
};

// A grub start position or a sentry gun: a team or alliance, and a second
// setting (a sentry gun's facing; 255 for grubs).
class UserLandscapeAlliedObject : public UserLandscapeObject
{
public:
    // For sentry guns: 0-3 an alliance, 4 none.
    static constexpr uint8_t kNoAlliance = 4;

    uint8_t GetAlliance() const { return m_uAlliance; }
    void SetAlliance(uint8_t u) { m_uAlliance = u; }
    uint8_t GetSetting() const { return m_uSetting; }
    void SetSetting(uint8_t u) { m_uSetting = u; }

protected:
    bool ReadOwn(XBoundedReader& rReader) override;
    void WriteOwn(std::vector<uint8_t>* pOut) const override;

private:
    uint8_t m_uAlliance = 255;
    uint8_t m_uSetting = 255;
};

// A grub start position: the team is the allied field (0-3), the slot its
// own; team x 4 + slot names one of 16 grubs.
class UserLandscapeGrub final : public UserLandscapeAlliedObject
{
public:
    static constexpr uint8_t kMaxTeams = 4;
    static constexpr uint8_t kMaxSlots = 4;

    uint32_t GetType() const override { return kType_Grub; }
    uint8_t GetTeam() const { return GetAlliance(); }
    void SetTeam(uint8_t u) { SetAlliance(u); }
    uint8_t GetSlot() const { return m_uSlot; }
    void SetSlot(uint8_t u) { m_uSlot = u; }

protected:
    bool ReadOwn(XBoundedReader& rReader) override;
    void WriteOwn(std::vector<uint8_t>* pOut) const override;

private:
    uint8_t m_uSlot = 255;
};

class UserLandscapeSentryGun final : public UserLandscapeAlliedObject
{
public:
    uint32_t GetType() const override { return kType_SentryGun; }

protected:
    bool ReadOwn(XBoundedReader& rReader) override;
};

class UserLandscapeMine final : public UserLandscapeObject
{
public:
    uint32_t GetType() const override { return kType_Mine; }
};

class UserLandscapeBarrel final : public UserLandscapeObject
{
public:
    uint32_t GetType() const override { return kType_Barrel; }
};

class UserLandscapeElectromagnet final : public UserLandscapeObject
{
public:
    uint32_t GetType() const override { return kType_Electromagnet; }
    uint8_t GetPolarity() const { return m_uPolarity; }
    void SetPolarity(uint8_t u) { m_uPolarity = u; }

protected:
    bool ReadOwn(XBoundedReader& rReader) override;
    void WriteOwn(std::vector<uint8_t>* pOut) const override;

private:
    uint8_t m_uPolarity = 255;
};

class UserLandscapePhysicsObject final : public UserLandscapeObject
{
public:
    // The physics objects' meshes: an index at or above this names none and
    // the record is refused.
    static constexpr uint8_t kNumMeshes = 5;

    uint32_t GetType() const override { return kType_PhysicsObject; }
    float GetRotation() const { return m_fRotation; }
    void SetRotation(float f) { m_fRotation = f; }
    uint8_t GetMeshIndex() const { return m_uMeshIndex; }
    void SetMeshIndex(uint8_t u) { m_uMeshIndex = u; }

protected:
    bool ReadOwn(XBoundedReader& rReader) override;
    void WriteOwn(std::vector<uint8_t>* pOut) const override;

private:
    float m_fRotation = 0.0f;
    uint8_t m_uMeshIndex = 0;
};

class UserLandscapePlugHole final : public UserLandscapeObject
{
public:
    uint32_t GetType() const override { return kType_PlugHole; }
};

// Arrays of default-constructed objects of the first four types (grubs,
// sentry guns, mines, barrels), 1 to kMaxSize of them; any other type or
// size is reported and makes none. The caller deletes the array with
// UserLandscapeObjectArrayFactory::Delete.
struct UserLandscapeObjectArray
{
    UserLandscapeObject* pFirst = nullptr;
    uint32_t uCount = 0;
    uint32_t uStride = 0; // bytes from one object to the next
    uint32_t uType = UserLandscapeObject::kType_Num;

    UserLandscapeObject* Get(uint32_t i) const
    {
        return i < uCount ? reinterpret_cast<UserLandscapeObject*>(reinterpret_cast<uint8_t*>(pFirst) + i * uStride)
                          : nullptr;
    }
};
struct UserLandscapeObjectArrayFactory
{
    static constexpr uint32_t kMaxSize = 32;
    static UserLandscapeObjectArray Create(uint32_t uType, uint32_t nSize);
    static void Delete(UserLandscapeObjectArray& rArray);
};

class UserLandscapeData
{
public:
    static constexpr uint32_t kNumTypes = UserLandscapeObject::kType_Num;
    static constexpr uint32_t kMaxObjectsPerType[kNumTypes] = {16, 3, 6, 4, 3, 3, 3};
    static constexpr uint32_t kMaxObjects = 16 + 3 + 6 + 4 + 3 + 3 + 3;
    static constexpr uint32_t kSlotsPerType = 16;

    UserLandscapeData();
    // Copies the theme, the counts and every object's fields; the slot table
    // keeps naming this instance's own arrays.
    UserLandscapeData(const UserLandscapeData& rOther);
    UserLandscapeData& operator=(const UserLandscapeData& rOther);
    ~UserLandscapeData() = default;

    uint32_t GetThemeHash() const { return m_uThemeHash; }
    void SetThemeHash(uint32_t u) { m_uThemeHash = u; }

    // Every count 0 and every object inactive; positions and own fields stay.
    void ClearObjects();
    uint32_t GetNumObjects(uint32_t uType) const;
    // Active objects over every type.
    uint32_t CountActiveObjects() const;
    // The object in slot i of a type (null outside the type's capacity).
    UserLandscapeObject* GetObject(uint32_t uType, uint32_t i);
    const UserLandscapeObject* GetObject(uint32_t uType, uint32_t i) const;
    // The next free slot of the type, made active and counted; null when the
    // type is full.
    UserLandscapeObject* AddObject(uint32_t uType);

    const UserLandscapeGrub& GetGrub(uint32_t i) const { return m_aGrubs[i]; }
    const UserLandscapeSentryGun& GetSentryGun(uint32_t i) const { return m_aSentryGuns[i]; }
    const UserLandscapeElectromagnet& GetMagnet(uint32_t i) const { return m_aMagnets[i]; }
    const UserLandscapePhysicsObject& GetPhysicsObject(uint32_t i) const { return m_aPhysicsObjects[i]; }

    // The file block: theme hash, record count, then for every active object
    // by type and slot its type word and record.
    void Write(std::vector<uint8_t>* pOut) const;
    // Reads the block into this container (emptied first). A block that does
    // not read whole (cut short, a count beyond the 38 objects that fit or
    // the bytes left, a type word above 6, one record more than its type
    // holds, a record the game cannot place, two start positions for one
    // grub) gives E_FAIL with the reason;
    // the container then keeps the objects read so far, so callers read into
    // a scratch container and keep it only on success.
    HRESULT Read(XBoundedReader& rReader, std::string* pReason);

    // Copies the placed objects into a preview's lists (every list resized
    // to its count and filled in slot order; grubs per team of the four).
    // A sentry gun is taken when it has no alliance or the round has that
    // alliance; its preview alliance is the alliance below 4, else 255.
    void FillPreviewLandData(PreviewLandData* pPreview) const;

    // Copies the placed objects into the live round of the match spec: each
    // kind's live count becomes the larger of the placed count and the
    // current round's scheme count, and its list the placed objects
    // (sentry guns with an alliance above 3 as 255). Grub start positions
    // are not copied: the editor's round has no teams.
    void ApplyToRound() const;

private:
    void BuildSlotTable();

    uint32_t m_uThemeHash = 0;
    UserLandscapeObject* m_apSlots[kNumTypes][kSlotsPerType] = {};
    int32_t m_nNumObjects[kNumTypes] = {};
    UserLandscapeGrub m_aGrubs[16];
    UserLandscapeSentryGun m_aSentryGuns[3];
    UserLandscapeMine m_aMines[6];
    UserLandscapeBarrel m_aBarrels[4];
    UserLandscapeElectromagnet m_aMagnets[3];
    UserLandscapePhysicsObject m_aPhysicsObjects[3];
    UserLandscapePlugHole m_aPlugHoles[3];
};
