// Trackables: game entities addressed by a small handle that survives
// snapshots, and read or set property by property through four-character
// codes without knowing the entity's class.
//
// The registry is a process-wide table of 2000 slots handed out round-robin.
// A handle carries the slot (bits 0-15), the registry's wrap count when the
// slot was taken (the generation, bits 16-23) and a part number (bits 24-31)
// that travels with it to the entity's peek and poke. A handle whose entity
// has gone addresses nothing, even after its slot has been taken again: the
// generation no longer matches.
#pragma once

#include <cstdint>

constexpr uint32_t kMaxTrackables = 2000;

struct TrackableHandle
{
    static constexpr uint32_t kInvalid = 0xFFFFFF;
    static constexpr uint32_t kHandleMask = 0xFFFFFF;

    uint32_t m_uValue = kInvalid; // low 24 bits handle, high 8 bits part number

    TrackableHandle() = default;
    explicit TrackableHandle(uint32_t uValue) : m_uValue(uValue) {}
    uint32_t GetHandle() const { return m_uValue & kHandleMask; }
    uint32_t GetSlot() const { return m_uValue & 0xFFFF; }
    uint32_t GetGeneration() const { return (m_uValue >> 16) & 0xFF; }
    uint8_t GetPart() const { return static_cast<uint8_t>(m_uValue >> 24); }
    void SetPart(uint8_t uPart) { m_uValue = (m_uValue & kHandleMask) | (uint32_t(uPart) << 24); }
    bool IsValid() const { return GetHandle() != kInvalid; }
    friend bool operator==(const TrackableHandle& a, const TrackableHandle& b) { return a.m_uValue == b.m_uValue; }
    friend bool operator!=(const TrackableHandle& a, const TrackableHandle& b) { return a.m_uValue != b.m_uValue; }
};
static_assert(sizeof(TrackableHandle) == 4, "a handle is one 32-bit word in snapshots");

// A four-character property code: the first character in the lowest byte.
constexpr uint32_t MakeFourCC(const char (&sz)[5])
{
    return uint32_t(uint8_t(sz[0])) | (uint32_t(uint8_t(sz[1])) << 8) | (uint32_t(uint8_t(sz[2])) << 16) |
           (uint32_t(uint8_t(sz[3])) << 24);
}

// The framework's table of property codes; every module sees these values.
namespace PropertyCode
{
inline constexpr uint32_t Pos2 = MakeFourCC("Pos2");
inline constexpr uint32_t Pos3 = MakeFourCC("Pos3");
inline constexpr uint32_t GrP3 = MakeFourCC("GrP3");
inline constexpr uint32_t Focu = MakeFourCC("Focu");
inline constexpr uint32_t Gest = MakeFourCC("Gest");
inline constexpr uint32_t Type = MakeFourCC("Type");
inline constexpr uint32_t Unit = MakeFourCC("Unit");
inline constexpr uint32_t Team = MakeFourCC("Team");
inline constexpr uint32_t Name = MakeFourCC("Name");
inline constexpr uint32_t Spee = MakeFourCC("Spee");
inline constexpr uint32_t FVSp = MakeFourCC("FVSp");
inline constexpr uint32_t Reso = MakeFourCC("Reso");
inline constexpr uint32_t Part = MakeFourCC("Part");
inline constexpr uint32_t Atta = MakeFourCC("Atta");
inline constexpr uint32_t Emot = MakeFourCC("Emot");
inline constexpr uint32_t Anim = MakeFourCC("Anim");
inline constexpr uint32_t Heal = MakeFourCC("Heal");
inline constexpr uint32_t Scen = MakeFourCC("Scen");
inline constexpr uint32_t VLoo = MakeFourCC("VLoo");
inline constexpr uint32_t VGes = MakeFourCC("VGes");
inline constexpr uint32_t LDir = MakeFourCC("LDir");
inline constexpr uint32_t GDir = MakeFourCC("GDir");
inline constexpr uint32_t Stop = MakeFourCC("Stop");
inline constexpr uint32_t PBln = MakeFourCC("PBln");
inline constexpr uint32_t IZon = MakeFourCC("IZon");
inline constexpr uint32_t Coyn = MakeFourCC("Coyn");
inline constexpr uint32_t Neck = MakeFourCC("Neck");
inline constexpr uint32_t NBln = MakeFourCC("NBln");
inline constexpr uint32_t Alli = MakeFourCC("Alli");
inline constexpr uint32_t Flag = MakeFourCC("Flag");
inline constexpr uint32_t Blin = MakeFourCC("Blin");
inline constexpr uint32_t Targ = MakeFourCC("Targ");
inline constexpr uint32_t Sick = MakeFourCC("Sick");
inline constexpr uint32_t Thre = MakeFourCC("Thre");
inline constexpr uint32_t Trin = MakeFourCC("Trin");
inline constexpr uint32_t KOut = MakeFourCC("KOut");
inline constexpr uint32_t Trn1 = MakeFourCC("Trn1");
inline constexpr uint32_t Trn2 = MakeFourCC("Trn2");
inline constexpr uint32_t TRad = MakeFourCC("TRad");
} // namespace PropertyCode

class TrackableValue;

class Trackable
{
public:
    // Registers the object in the next free slot after the one taken last
    // (round-robin, so a freed slot waits for the search to come round).
    // With every slot in use it is reported and left unregistered (its
    // handle stays invalid).
    Trackable();
    // Frees the object's own slot; a slot holding another object is
    // reported and left alone.
    virtual ~Trackable();
    Trackable(const Trackable&) = delete;
    Trackable& operator=(const Trackable&) = delete;

    virtual void Peek(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart) = 0;
    virtual void Poke(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart) = 0;

    TrackableHandle GetHandle() const { return m_Handle; }

    // The live trackable the handle names, or null: the invalid handle, a
    // slot past the table (reported), an empty slot (reported) or a stale
    // handle whose generation no longer matches the slot's occupant.
    static Trackable* Find(TrackableHandle Handle);
    // Registered objects.
    static uint32_t GetLiveCount();
    // Restarts the round-robin: the next object gets slot 0 with generation
    // 0. Only with no object
    // registered (else reported and refused); for tests and tools that need
    // a known starting point.
    static bool ResetRegistry();

private:
    TrackableHandle m_Handle;
};

class TrackableValue
{
public:
    enum Type : uint32_t
    {
        kt_Unset = 0,
        kt_Vector3 = 1,
        kt_Vector2 = 2,
        kt_Float32 = 3,
        kt_Int32 = 4,
        kt_Uint32 = 5,
        kt_Bool = 6,
        kt_TrackableHandle = 7,
        kt_NoComment = 8,
    };
    static constexpr uint8_t kFlag_Complete = 0x01;
    static constexpr uint8_t kFlag_NoComment = 0x02;

    TrackableValue() = default;

    void Reset()
    {
        m_uFlags = 0;
        m_eType = kt_Unset;
    }
    Type GetType() const { return m_eType; }
    bool IsComplete() const { return (m_uFlags & kFlag_Complete) != 0; }
    bool IsNoComment() const { return (m_uFlags & kFlag_NoComment) != 0; }

    // Asks the entity for the property; false when there is no such entity
    // or it declined to answer (kind kt_NoComment). A code the entity does
    // not know is reported and answers true with the kind still kt_Unset.
    bool Peek(TrackableHandle Handle, const uint32_t& uCode);
    // Hands the value set by the caller to the entity; false when there is
    // no such entity or it declined.
    bool Poke(TrackableHandle Handle, const uint32_t& uCode);

    // Setters: store the value and its kind and mark the request complete
    // (for an entity answering a peek).
    void SetVector3(float x, float y, float z);
    void SetVector2(float x, float y);
    void SetFloat32(float f);
    void SetInt32(int32_t n);
    void SetUint32(uint32_t u);
    void SetBool(bool b);
    void SetTrackableHandle(TrackableHandle h);
    void SetNoComment() { m_uFlags |= kFlag_Complete | kFlag_NoComment; }

    // Getters: report an unset value, an ignored "no comment" and a value of
    // another kind; mark the request complete (how a poke completes) and
    // return the field.
    void GetVector3(float& x, float& y, float& z);
    void GetVector2(float& x, float& y);
    float GetFloat32();
    int32_t GetInt32();
    uint32_t GetUint32();
    bool GetBool();
    TrackableHandle GetTrackableHandle();

private:
    void CheckRead(Type eExpected);

    // Zeroed, so that no stale byte of an earlier request is read.
    float m_Vector3[3] = {};
    float m_Vector2[2] = {};
    union
    {
        float f;
        int32_t n;
        uint32_t u;
        uint8_t b;
    } m_Scalar{};
    TrackableHandle m_Handle;
    Type m_eType = kt_Unset;
    uint8_t m_uFlags = 0;
};

// Convenience reads through one shared scratch value (not re-entrant).
namespace TrackableRead
{
void PeekVector3(TrackableHandle h, const uint32_t& uCode, float& x, float& y, float& z);
void PeekPos2(TrackableHandle h, float& x, float& y);
float PeekTRad(TrackableHandle h);
int32_t PeekScen(TrackableHandle h);
uint32_t PeekUint32(TrackableHandle h, const uint32_t& uCode);
void PokeScen(TrackableHandle h, int32_t nScene);
} // namespace TrackableRead
