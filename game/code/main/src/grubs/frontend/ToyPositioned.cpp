/*
 * Gives a toy its place and its one sound. Position changes in this code go through the virtual
 * SetPosition, whether they come from a poke, a locator or the cursor, so the changed flag and the
 * position-set flag stay in step with the coordinates. LogicalUpdate drives UpdateMovement for
 * movable toys only, and Hide clears the position-set flag so that the next show may read the
 * locator again. Locator nodes and the pointer are reached through one shared table of function
 * pointers, which must be installed with ToySetLinks before they find anything.
 */
#include "grubs/frontend/ToyPositioned.h"

#include <cstring>

#include "grubs/World/SoundResourceMan.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/ResourceGroupToys.h"
#include "grubs/framework/Trackable.h"
#include "grubs/frontend/ToyIds.h"
#include "grubs/frontend/ToyMan.h"
#include "sound/IXAudioManager.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(ToyPositioned, ToyBase, XEntityClass, &CLSID_ToyPositioned, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(ToyLocator, ToyPositioned, XEntityClass, &CLSID_ToyLocator, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(ToyCursor, ToyPositioned, XEntityClass, &CLSID_ToyCursor, &g_GameUnit)

namespace
{
ToyLinks g_Links;

void WriteVector(ToySnapWriter& w, const XVector3f& v)
{
    w(v.x);
    w(v.y);
    w(v.z);
}

void ReadVector(ToySnapReader& r, XVector3f& v)
{
    r(v.x);
    r(v.y);
    r(v.z);
}
} // namespace

void ToySetLinks(const ToyLinks& links)
{
    g_Links = links;
}

const ToyLinks& ToyGetLinks()
{
    return g_Links;
}

ToyPositioned::ToyPositioned()
{
    m_TypeMask |= kToyType_Positioned;
}

ToyPositioned::~ToyPositioned()
{
    ReleaseSound();
}

int32_t ToyPositioned::LogicalUpdate(uint32_t)
{
    if (m_Movable)
        UpdateMovement();
    return 33;
}

uint32_t ToyPositioned::SaveData(uint8_t* pDest)
{
    // Writes the own block first and the base's block right behind it. LoadData must read the same
    // fields in the same order and widths, and kBlockSize must match their sum (111 bytes with a
    // 64-byte layer name); a new field has to change all three. The playing sound is not part of
    // the snapshot.
    ToySnapWriter w(pDest);
    w(m_Locator);
    w(m_AttachTo);
    WriteVector(w, m_BasePosition);
    WriteVector(w, m_Position);
    w(m_PositionChanged);
    WriteVector(w, m_Scale);
    w(m_Movable);
    w(m_PositionSet);
    w.Bytes(m_szRenderLayer, kRenderLayerSize);
    return w.Size() + ToyBase::SaveData(w.Next());
}

uint32_t ToyPositioned::LoadData(const uint8_t* pSource)
{
    ToySnapReader r(pSource);
    r(m_Locator);
    r(m_AttachTo);
    ReadVector(r, m_BasePosition);
    ReadVector(r, m_Position);
    r(m_PositionChanged);
    ReadVector(r, m_Scale);
    r(m_Movable);
    r(m_PositionSet);
    r.Bytes(m_szRenderLayer, kRenderLayerSize);
    // A name from outside always ends inside its buffer.
    m_szRenderLayer[kRenderLayerSize - 1] = '\0';
    return r.Size() + ToyBase::LoadData(r.Next());
}

void ToyPositioned::Hide(bool bRelease)
{
    // A hide without release keeps the sound and its reference.
    if (bRelease)
        ReleaseSound();
    m_PositionSet = 0;
    ToyBase::Hide(bRelease);
}

void ToyPositioned::Peek(const uint32_t& uCode, TrackableValue& rValue, uint8_t)
{
    // A value that is already complete is left alone, so an earlier answer is not overwritten.
    if ((uCode == PropertyCode::Pos3 || uCode == PropertyCode::GrP3) && !rValue.IsComplete())
        rValue.SetVector3(m_Position.x, m_Position.y, m_Position.z);
}

void ToyPositioned::Poke(const uint32_t& uCode, TrackableValue& rValue, uint8_t)
{
    if (uCode == PropertyCode::Pos3 && rValue.GetType() == TrackableValue::kt_Vector3)
    {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        rValue.GetVector3(x, y, z);
        SetPosition(x, y, z);
    }
}

bool ToyPositioned::ConsumePositionChanged()
{
    // Reading clears the flag, so one change is reported to a single caller; a second consumer
    // would miss it.
    const bool bChanged = m_PositionChanged != 0;
    m_PositionChanged = 0;
    return bChanged;
}

void ToyPositioned::SetPosition(float x, float y, float z)
{
    // Setting the same coordinates again does not raise the changed flag. A first placement at the
    // origin therefore sets m_PositionSet but reports no change.
    if (x != m_Position.x || y != m_Position.y || z != m_Position.z)
    {
        m_Position = {x, y, z};
        m_PositionChanged = 1;
    }
    m_PositionSet = 1;
}

void ToyPositioned::ReadPositionData(const ToyPositionData& data)
{
    ReadBaseData(data);
    m_AttachTo = Id(data.AttachTo);
    m_Locator = Id(data.Locator);
    m_BasePosition = data.Position;
    m_Scale = data.Scale;
    m_Movable = data.Movable ? 1 : 0;
    // Lets the next show place the toy from its locator. m_Position is not touched here, so the
    // base position does not become the current one by itself.
    m_PositionSet = 0;
}

bool ToyPositioned::IsForeground() const
{
    // The unset id is ruled out before its text is looked up.
    return m_AttachTo != ~0u && GetAttachToName() == "FOREGROUND";
}

HRESULT ToyPositioned::GetLocatorPosition(XVector3f* pPosition)
{
    // A fixed toy whose position is already set fails here, so callers test m_PositionSet first,
    // as ToyLocator::Show does. A movable toy may ask on every update.
    if (!QOR_CHECK(!m_PositionSet || m_Movable, "Don't call this more than once"))
        return E_FAIL;
    ToyMan* pMan = ToyMan::GetInstance();
    if (m_Locator == ~0u || !pMan || !g_Links.pfnFindLocator)
        return E_FAIL;
    const XString locator = GetLocatorName();
    return g_Links.pfnFindLocator(pMan->IsInGame(), locator, pPosition) ? S_OK : E_FAIL;
}

void ToyPositioned::ReleaseSound()
{
    if (m_SoundSample)
    {
        m_SoundSample->Release();
        m_SoundSample = nullptr;
    }
}

void ToyPositioned::PlaySound(const char* pszEvent, float x, float y, float z)
{
    IXSoundInstance* pSound = nullptr;
    // The new instance is made before the old one is released, so an event that cannot be created
    // leaves the current sound as it was.
    if (XFAILED(SoundResourceMan::CreateSoundInstance(pszEvent, &pSound)) || !pSound)
        return;
    ReleaseSound();
    // Takes over the reference that ReleaseSound later gives back.
    m_SoundSample = pSound;
    const XVector3f position = {x, y, z};
    m_SoundSample->SetPosition(&position);
    m_SoundSample->Start();
}

void ToyPositioned::StopSound()
{
    // The reference is kept after stopping, so SetSoundParam still finds a sample.
    if (m_SoundSample)
        m_SoundSample->StopImmediate();
}

void ToyPositioned::SetSoundParam(const char* pszName, float fValue)
{
    if (!QOR_CHECK(m_SoundSample != nullptr, "No sound sample is available"))
        return;
    // The match is exact, including case; "volume" would go to the event as a parameter.
    if (std::strcmp(pszName, "Volume") == 0)
        m_SoundSample->SetEventProperty1(fValue, true);
    else
        m_SoundSample->SetParameter(pszName, fValue);
}

void ToyPositioned::SetRenderLayerName(const char* pszName)
{
    const char* psz = pszName ? pszName : "";
    QOR_CHECK(std::strlen(psz) < kRenderLayerSize, "Toy layer name exceeds buffer size");
    // Copies at most 63 characters and leaves the last byte for the terminator, so a 70-character
    // name is cut to its first 63.
    std::strncpy(m_szRenderLayer, psz, kRenderLayerSize - 1);
    m_szRenderLayer[kRenderLayerSize - 1] = '\0';
}

// --- Locators ----------------------------------------------------------------

void ToyLocator::Show(bool bRestart)
{
    XVector3f position;
    // Showing a placed locator again skips the read, which GetLocatorPosition would refuse for a
    // fixed one. If the node is not found, the flag stays clear and the next show tries again.
    if (!m_PositionSet && GetLocatorPosition(&position) == S_OK)
        SetPosition(position.x, position.y, position.z);
    ToyPositioned::Show(bRestart);
}

void ToyLocator::UpdateMovement()
{
    XVector3f position;
    if (GetLocatorPosition(&position) == S_OK)
        SetPosition(position.x, position.y, position.z);
}

// --- The cursor ----------------------------------------------------------------

uint32_t ToyCursor::SaveData(uint8_t* pDest)
{
    ToySnapWriter w(pDest);
    w(m_Mode);
    return w.Size() + ToyPositioned::SaveData(w.Next());
}

uint32_t ToyCursor::LoadData(const uint8_t* pSource)
{
    ToySnapReader r(pSource);
    r(m_Mode);
    return r.Size() + ToyPositioned::LoadData(r.Next());
}

void ToyCursor::ReadCursorData(const ToyCursorData& data)
{
    // Any kind other than the highlight falls back to the mouse.
    m_Mode = data.CursorKind == ToyCursorData::kCursor_Highlight ? kMode_Highlight : kMode_Mouse;
    ReadPositionData(data);
}

void ToyCursor::UpdateMovement()
{
    if (m_Mode == kMode_Mouse)
    {
        float x = 0.0f, y = 0.0f;
        // Without a pointer the cursor stays where it was.
        if (!g_Links.pfnGetPointer || !g_Links.pfnGetPointer(&x, &y))
            return;
        // With a base x of 5 and a pointer x of 0.5, the cursor lands at 5 + 20 * 0.5 = 15. Depth
        // does not depend on the pointer.
        SetPosition(m_BasePosition.x + kPointerScale * x, m_BasePosition.y + kPointerScale * y,
                    m_BasePosition.z + kPointerDepth);
        return;
    }
    // Without a toy manager the offset stays zero and the cursor rests at its base position.
    XVector3f highlight = {0.0f, 0.0f, 0.0f};
    if (ToyMan* pMan = ToyMan::GetInstance())
        highlight = pMan->GetHighlightPosition();
    SetPosition(m_BasePosition.x + highlight.x, m_BasePosition.y + highlight.y, m_BasePosition.z + highlight.z);
}
