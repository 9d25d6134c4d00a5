/*
 * Gives access to an actor's properties by code. One table maps each code to a kind and a byte
 * offset, and Get, Set, Clear and IsKnown all look codes up there; an unknown code returns false
 * and changes nothing. Reset holds the defaults, and Clear copies from a freshly reset object, so
 * the two cannot drift apart. A new property needs a table entry and a default in Reset, and a new
 * kind also needs its cases in Get and Set and the right size in Clear.
 */
#include "grubs/Grubs/ActorProperties.h"

#include <cstddef>
#include <initializer_list>

#include "xbase/XDebug.h"

namespace
{
namespace PC = PropertyCode;

// Decides how the bytes at a field's offset are read and written. Token and Bits are handled
// alike, as one unsigned word; Vector covers three consecutive floats.
enum class Kind : uint8_t
{
    Int,
    Handle,
    Token,
    Vector,
    Float,
    Bits,
    Bit,
};

struct Field
{
    uint32_t uCode;
    Kind eKind;
    size_t nOffset; // of the field (Bit: of "Flag")
    // Applied as a mask, not as a bit number; it is 0 for the other kinds.
    uint32_t uBit;  // Bit: the "Flag" bit
};

// The kind has to match the member's real type, because At casts the address unchecked: Float on
// an integer member would reinterpret its bits.
#define ACTOR_FIELD(code, kind, member)                                                                                \
    {                                                                                                                  \
        PC::code, Kind::kind, offsetof(ActorProperties, member), 0                                                     \
    }
#define ACTOR_BIT(code, bit)                                                                                           \
    {                                                                                                                  \
        PC::code, Kind::Bit, offsetof(ActorProperties, Flag), ActorProperties::bit                                     \
    }

// A full-volume line ("FVSp") is a line to say like any other: both codes
// answer the one field the poser drains, or a scene's loud lines (a turn's
// start, a big hit, a victory) would wait there unheard.
const Field c_aFields[] = {
    ACTOR_FIELD(Unit, Int, Unit),    ACTOR_FIELD(Team, Int, Team),    ACTOR_FIELD(Type, Int, Type),
    ACTOR_FIELD(Focu, Handle, Focu), ACTOR_FIELD(Gest, Handle, Gest), ACTOR_FIELD(Name, Token, Name),
    ACTOR_FIELD(Spee, Token, Spee),  ACTOR_FIELD(FVSp, Token, Spee),  ACTOR_FIELD(Reso, Token, Reso),
    ACTOR_FIELD(Part, Token, Part),  ACTOR_FIELD(Atta, Token, Atta),  ACTOR_FIELD(Emot, Token, Emot),
    ACTOR_FIELD(Anim, Token, Anim),  ACTOR_FIELD(VLoo, Vector, VLoo), ACTOR_FIELD(VGes, Vector, VGes),
    ACTOR_FIELD(LDir, Vector, LDir), ACTOR_FIELD(Stop, Float, Stop),  ACTOR_FIELD(PBln, Float, PBln),
    ACTOR_FIELD(IZon, Float, IZon),  ACTOR_FIELD(Coyn, Float, Coyn),  ACTOR_FIELD(Neck, Float, Neck),
    ACTOR_FIELD(NBln, Float, NBln),  ACTOR_FIELD(Heal, Int, Heal),    ACTOR_FIELD(Flag, Bits, Flag),
    ACTOR_FIELD(Scen, Int, Scen),    ACTOR_FIELD(Alli, Int, Alli),    ACTOR_BIT(Blin, kFlag_Blink),
    ACTOR_BIT(Targ, kFlag_Targeted), ACTOR_BIT(Sick, kFlag_Sick),     ACTOR_BIT(KOut, kFlag_KnockedOut),
    ACTOR_BIT(Trn1, kFlag_Trinket1), ACTOR_BIT(Trn2, kFlag_Trinket2), ACTOR_BIT(Thre, kFlag_Threat),
};

#undef ACTOR_FIELD
#undef ACTOR_BIT

const Field* FindField(uint32_t uCode)
{
    for (const Field& f : c_aFields)
        if (f.uCode == uCode)
            return &f;
    return nullptr;
}

// A poked number of any numeric kind as a float, and as an integer.
float AsFloat(TrackableValue& rValue)
{
    switch (rValue.GetType())
    {
    case TrackableValue::kt_Float32:
        return rValue.GetFloat32();
    case TrackableValue::kt_Int32:
        return static_cast<float>(rValue.GetInt32());
    case TrackableValue::kt_Uint32:
        return static_cast<float>(rValue.GetUint32());
    case TrackableValue::kt_Bool:
        return rValue.GetBool() ? 1.0f : 0.0f;
    default:
        return rValue.GetFloat32(); // reports the kind
    }
}

uint32_t AsUint(TrackableValue& rValue)
{
    switch (rValue.GetType())
    {
    case TrackableValue::kt_Int32:
        return static_cast<uint32_t>(rValue.GetInt32());
    case TrackableValue::kt_Bool:
        return rValue.GetBool() ? 1u : 0u;
    case TrackableValue::kt_Float32:
        // Goes through a signed integer because converting a negative float straight to unsigned
        // is undefined. -1.0 becomes 0xFFFFFFFF, just as the integer -1 does, and 2.9 becomes 2.
        return static_cast<uint32_t>(static_cast<int32_t>(rValue.GetFloat32()));
    case TrackableValue::kt_TrackableHandle:
        return rValue.GetTrackableHandle().m_uValue;
    default:
        return rValue.GetUint32(); // reports any other kind
    }
}

template <class T>
T& At(ActorProperties& r, size_t nOffset)
{
    // nOffset counts bytes from the start of the object, hence the byte pointer; T must be the
    // type actually stored there.
    return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(&r) + nOffset);
}
template <class T>
const T& At(const ActorProperties& r, size_t nOffset)
{
    return *reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(&r) + nOffset);
}
} // namespace

void ActorProperties::Reset()
{
    Unit = Team = Type = -1;
    Focu = Gest = kHandleUnchanged;
    Name = Spee = FVSp = Reso = Part = Atta = Emot = Anim = kNoToken;
    for (float* p : {VLoo, VGes, LDir})
    {
        p[0] = p[1] = 0.0f;
        // The default vectors are (0, 0, 1), so they have unit length rather than zero.
        p[2] = 1.0f;
    }
    Stop = IZon = Coyn = 0.0f;
    PBln = 0.3f;
    Neck = 2.0f;
    NBln = 6.0f;
    Heal = -1;
    Flag = kFlag_Blink;
    Scen = -1;
    Alli = -1;
}

bool ActorProperties::IsKnown(uint32_t uCode)
{
    return FindField(uCode) != nullptr;
}

bool ActorProperties::Get(uint32_t uCode, TrackableValue& rValue) const
{
    const Field* f = FindField(uCode);
    if (!f)
        return false;
    switch (f->eKind)
    {
    case Kind::Int:
        // The threat flag masks the stored type on reading only; Type itself is untouched and
        // shows again once the flag is cleared.
        if (uCode == PropertyCode::Type && (Flag & kFlag_Threat))
            rValue.SetInt32(kType_Threat);
        else
            rValue.SetInt32(At<int32_t>(*this, f->nOffset));
        break;
    case Kind::Handle:
    {
        const uint32_t u = At<uint32_t>(*this, f->nOffset);
        // The internal "unchanged" marker is reported as a default handle, so callers do not
        // receive it as if it named an object.
        rValue.SetTrackableHandle(u == kHandleUnchanged ? TrackableHandle() : TrackableHandle(u));
        break;
    }
    case Kind::Token:
    case Kind::Bits:
        rValue.SetUint32(At<uint32_t>(*this, f->nOffset));
        break;
    case Kind::Vector:
    {
        const float* p = &At<float>(*this, f->nOffset);
        rValue.SetVector3(p[0], p[1], p[2]);
        break;
    }
    case Kind::Float:
        rValue.SetFloat32(At<float>(*this, f->nOffset));
        break;
    case Kind::Bit:
        rValue.SetBool((Flag & f->uBit) != 0);
        break;
    }
    return true;
}

bool ActorProperties::Set(uint32_t uCode, TrackableValue& rValue)
{
    const Field* f = FindField(uCode);
    if (!f)
        return false;
    switch (f->eKind)
    {
    case Kind::Int:
        // The cast back to signed restores negative numbers: -1 passes through AsUint as
        // 0xFFFFFFFF and is stored as -1.
        At<int32_t>(*this, f->nOffset) = static_cast<int32_t>(AsUint(rValue));
        break;
    case Kind::Handle:
        // A handle keeps its part number; the clear handle asks for none.
        At<uint32_t>(*this, f->nOffset) = rValue.GetType() == TrackableValue::kt_TrackableHandle
                                              ? rValue.GetTrackableHandle().m_uValue
                                              : AsUint(rValue);
        break;
    case Kind::Token:
    case Kind::Bits:
        At<uint32_t>(*this, f->nOffset) = AsUint(rValue);
        break;
    case Kind::Vector:
    {
        float* p = &At<float>(*this, f->nOffset);
        rValue.GetVector3(p[0], p[1], p[2]);
        break;
    }
    case Kind::Float:
        At<float>(*this, f->nOffset) = AsFloat(rValue);
        break;
    case Kind::Bit:
        // A float loses its fraction in AsUint, so 0.5 clears the bit and 1.0 sets it.
        if (AsUint(rValue) != 0)
            Flag |= f->uBit;
        else
            Flag &= ~f->uBit;
        break;
    }
    return true;
}

bool ActorProperties::Clear(uint32_t uCode)
{
    const Field* f = FindField(uCode);
    if (!f)
        return false;
    ActorProperties fresh;
    fresh.Reset();
    if (f->eKind == Kind::Bit)
    {
        // Takes this one bit from the default flags and keeps the rest. Clearing Blin therefore
        // turns blinking on, since Reset sets that bit, while clearing Sick turns it off.
        Flag = (Flag & ~f->uBit) | (fresh.Flag & f->uBit);
        return true;
    }
    // Kinds other than Vector and Bit occupy four bytes; a vector takes 3 * 4 = 12.
    const size_t n = f->eKind == Kind::Vector ? 3 * sizeof(float) : sizeof(uint32_t);
    // The same offset is used on both sides. Spee and FVSp share one, so clearing either code
    // resets the same line.
    const uint8_t* pFrom = reinterpret_cast<const uint8_t*>(&fresh) + f->nOffset;
    uint8_t* pTo = reinterpret_cast<uint8_t*>(this) + f->nOffset;
    for (size_t i = 0; i < n; ++i)
        pTo[i] = pFrom[i];
    return true;
}
