#include "grubs/framework/Trackable.h"

#include "xbase/XDebug.h"

namespace
{
// The search for a free slot starts after the slot taken last, so a freed
// slot is taken again only after the search has come round to it, by which
// time the generation has moved on and the old handles no longer match. The
// first search starts from the last slot and wraps to slot 0 with
// generation 0.
constexpr uint32_t kStartIndex = kMaxTrackables - 1;
constexpr uint32_t kStartGeneration = 0u - 0x10000u;

Trackable* g_Array[kMaxTrackables] = {};
uint32_t g_Index = kStartIndex;
// The wrap count, kept pre-shifted into bits 16-23 of a handle.
uint32_t g_Generation = kStartGeneration;
uint32_t g_LiveCount = 0;
} // namespace

Trackable::Trackable()
{
    uint32_t a = g_Index;
    uint32_t b = g_Generation;
    for (uint32_t n = 0; n < kMaxTrackables; ++n)
    {
        if (++a == kMaxTrackables)
        {
            a = 0;
            b += 0x10000;
        }
        if (!g_Array[a])
            break;
    }
    g_Index = a;
    g_Generation = b;
    // A full registry refuses: the object stays unregistered and its handle
    // invalid, and no live entry is ever overwritten.
    if (!QOR_CHECK(g_Array[a] == nullptr, "g_Array[g_Index] == 0"))
        return;
    g_Array[a] = this;
    ++g_LiveCount;
    m_Handle = TrackableHandle((a | b) & TrackableHandle::kHandleMask);
}

Trackable::~Trackable()
{
    if (!m_Handle.IsValid())
        return; // never registered
    const uint32_t uIndex = m_Handle.GetSlot();
    if (!QOR_CHECK(uIndex < kMaxTrackables && g_Array[uIndex] == this, "g_Array[uIndex] == this"))
        return;
    g_Array[uIndex] = nullptr;
    --g_LiveCount;
}

Trackable* Trackable::Find(TrackableHandle Handle)
{
    if (!Handle.IsValid())
        return nullptr;
    const uint32_t uIndex = Handle.GetSlot();
    if (!QOR_CHECK(uIndex < kMaxTrackables, "uIndex < kMaxTrackables"))
        return nullptr;
    Trackable* pObj = g_Array[uIndex];
    if (!QOR_CHECK(pObj != nullptr, "g_Array[uIndex] != NULL"))
        return nullptr;
    // A stale handle: the slot now holds a later object.
    if (pObj->m_Handle.GetHandle() != Handle.GetHandle())
        return nullptr;
    return pObj;
}

uint32_t Trackable::GetLiveCount()
{
    return g_LiveCount;
}

bool Trackable::ResetRegistry()
{
    if (!QOR_CHECK(g_LiveCount == 0, "Trackable::ResetRegistry with live trackables"))
        return false;
    g_Index = kStartIndex;
    g_Generation = kStartGeneration;
    return true;
}

bool TrackableValue::Peek(TrackableHandle Handle, const uint32_t& uCode)
{
    m_uFlags = 0;
    m_eType = kt_Unset;
    Trackable* pObj = Trackable::Find(Handle);
    if (!pObj)
    {
        QOR_CHECK(false, "PeekPokePanic: Attempting to peek an invalid trackablehandle!");
        return false;
    }
    pObj->Peek(uCode, *this, Handle.GetPart());
    QOR_CHECK(IsComplete(), "PeekPokePanic: Peek failed (Trackable didn't recognise FourCC)");
    if (IsNoComment())
    {
        m_eType = kt_NoComment;
        return false;
    }
    return true;
}

bool TrackableValue::Poke(TrackableHandle Handle, const uint32_t& uCode)
{
    // The kind and value set by the caller stay; both answer flags start
    // clear, so a "no comment" of an earlier request does not fail this one.
    m_uFlags = 0;
    Trackable* pObj = Trackable::Find(Handle);
    if (!pObj)
    {
        QOR_CHECK(false, "PeekPokePanic: Attempting to poke an invalid trackablehandle!");
        return false;
    }
    pObj->Poke(uCode, *this, Handle.GetPart());
    QOR_CHECK(IsComplete(), "PeekPokePanic: Poke failed (Trackable didn't recognise FourCC)");
    return !IsNoComment();
}

void TrackableValue::SetVector3(float x, float y, float z)
{
    m_Vector3[0] = x;
    m_Vector3[1] = y;
    m_Vector3[2] = z;
    m_eType = kt_Vector3;
    m_uFlags |= kFlag_Complete;
}

void TrackableValue::SetVector2(float x, float y)
{
    m_Vector2[0] = x;
    m_Vector2[1] = y;
    m_eType = kt_Vector2;
    m_uFlags |= kFlag_Complete;
}

void TrackableValue::SetFloat32(float f)
{
    m_Scalar.u = 0;
    m_Scalar.f = f;
    m_eType = kt_Float32;
    m_uFlags |= kFlag_Complete;
}

void TrackableValue::SetInt32(int32_t n)
{
    m_Scalar.n = n;
    m_eType = kt_Int32;
    m_uFlags |= kFlag_Complete;
}

void TrackableValue::SetUint32(uint32_t u)
{
    m_Scalar.u = u;
    m_eType = kt_Uint32;
    m_uFlags |= kFlag_Complete;
}

void TrackableValue::SetBool(bool b)
{
    m_Scalar.u = 0;
    m_Scalar.b = b ? 1 : 0;
    m_eType = kt_Bool;
    m_uFlags |= kFlag_Complete;
}

void TrackableValue::SetTrackableHandle(TrackableHandle h)
{
    m_Handle = h;
    m_eType = kt_TrackableHandle;
    m_uFlags |= kFlag_Complete;
}

void TrackableValue::CheckRead(Type eExpected)
{
    if (m_eType == kt_Unset)
        QOR_CHECK(false, "PeekPokePanic: Attempting to read unset data.");
    else if (m_eType == kt_NoComment)
        QOR_CHECK(false, "PeekPokePanic: 'No Comment' response has been ignored.");
    else if (m_eType != eExpected)
        QOR_CHECK(false, "PeekPokePanic: Attempting to read incorrectly formatted data.");
    m_uFlags |= kFlag_Complete;
}

void TrackableValue::GetVector3(float& x, float& y, float& z)
{
    CheckRead(kt_Vector3);
    x = m_Vector3[0];
    y = m_Vector3[1];
    z = m_Vector3[2];
}

void TrackableValue::GetVector2(float& x, float& y)
{
    CheckRead(kt_Vector2);
    x = m_Vector2[0];
    y = m_Vector2[1];
}

float TrackableValue::GetFloat32()
{
    CheckRead(kt_Float32);
    return m_Scalar.f;
}

int32_t TrackableValue::GetInt32()
{
    CheckRead(kt_Int32);
    return m_Scalar.n;
}

uint32_t TrackableValue::GetUint32()
{
    CheckRead(kt_Uint32);
    return m_Scalar.u;
}

bool TrackableValue::GetBool()
{
    CheckRead(kt_Bool);
    return m_Scalar.b != 0;
}

TrackableHandle TrackableValue::GetTrackableHandle()
{
    CheckRead(kt_TrackableHandle);
    return m_Handle;
}

namespace TrackableRead
{
namespace
{
TrackableValue g_Scratch;
}

void PeekVector3(TrackableHandle h, const uint32_t& uCode, float& x, float& y, float& z)
{
    g_Scratch.Peek(h, uCode);
    g_Scratch.GetVector3(x, y, z);
}

void PeekPos2(TrackableHandle h, float& x, float& y)
{
    g_Scratch.Peek(h, PropertyCode::Pos2);
    g_Scratch.GetVector2(x, y);
}

float PeekTRad(TrackableHandle h)
{
    g_Scratch.Peek(h, PropertyCode::TRad);
    return g_Scratch.GetFloat32();
}

int32_t PeekScen(TrackableHandle h)
{
    g_Scratch.Peek(h, PropertyCode::Scen);
    return g_Scratch.GetInt32();
}

uint32_t PeekUint32(TrackableHandle h, const uint32_t& uCode)
{
    g_Scratch.Peek(h, uCode);
    return g_Scratch.GetUint32();
}

void PokeScen(TrackableHandle h, int32_t nScene)
{
    TrackableValue value;
    value.SetInt32(nScene);
    value.Poke(h, PropertyCode::Scen);
}
} // namespace TrackableRead
