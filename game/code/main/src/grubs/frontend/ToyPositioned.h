// Toys with a place in the scene: a base position and scale from their
// description, a current position that moves, an attachment target and a
// locator (a named node of the scene mesh) that can place them, and one
// sound that plays at their position. ToyLocator only marks a place and
// follows its locator; ToyCursor follows the pointer or the highlighted
// menu item. Every other scene toy derives from ToyPositioned.
#pragma once

#include <cstdint>

#include "grubs/frontend/ToyBase.h"
#include "xbase/XTypes.h"
#include "xmath/XVector3.h"

class BaseMesh;
class BaseParticleEffect;
class IXSoundInstance;
class MeshView;
class XMeshInstance;
struct ToyPositionData;
struct ToyCursorData;

class ToyPositioned : public ToyBase
{
    QOR_DECLARE_TASK_CLASS(ToyPositioned, XEntityClass)

public:
    static constexpr uint32_t kRenderLayerSize = 64;
    // The own block: locator, attach-to, base position, current position,
    // changed flag, scale, movable, position set, render layer name.
    static constexpr uint32_t kBlockSize = 4 + 4 + 12 + 12 + 1 + 12 + 1 + 1 + kRenderLayerSize;

    ToyPositioned();
    ~ToyPositioned() override;

    int32_t LogicalUpdate(uint32_t uClock) override;
    uint32_t GetDataSize() override { return kBlockSize + ToyBase::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void Hide(bool bRelease) override;

    // "Pos3" and "GrP3" without a value are answered with the current
    // position; a poke of "Pos3" with a value moves the toy.
    void Peek(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart) override;
    void Poke(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart) override;

    // The position-changed flag, cleared.
    virtual bool ConsumePositionChanged();
    virtual HRESULT AttachParticle(BaseParticleEffect* pEffect, const char* pszLocator, bool bFlag) { return E_FAIL; }
    virtual HRESULT AttachMesh(BaseMesh* pMesh, const char* pszLocator, bool bFlag) { return E_FAIL; }
    virtual HRESULT AttachInstance(MeshView* pInstance, const char* pszNode, bool bFlag) { return E_FAIL; }
    virtual HRESULT AttachToToy(ToyPositioned* pTarget, const char* pszLocator) { return E_FAIL; }
    // Any component different (exact) moves the toy and raises the changed
    // flag; every call marks the position set.
    virtual void SetPosition(float x, float y, float z);
    virtual void UpdateMovement() {}
    // Hangs a shown toy on its scene again (the scene's meshes were made
    // anew); toys that hang on nothing do nothing.
    virtual void Reattach() {}

    void ReadPositionData(const ToyPositionData& data);
    XString GetAttachToName() const { return Text(m_AttachTo); }
    XString GetLocatorName() const { return Text(m_Locator); }
    XVector3f GetBasePosition() const { return m_BasePosition; }
    XVector3f GetCurrentPosition() const { return m_Position; }
    XVector3f GetScale() const { return m_Scale; }
    bool IsMovable() const { return m_Movable != 0; }
    bool IsPositionSet() const { return m_PositionSet != 0; }
    bool IsForeground() const;
    // The world position of the toy's locator; a second read before the
    // toy is hidden again is refused for a toy that does not move.
    HRESULT GetLocatorPosition(XVector3f* pPosition);

    // The sound event at the point, replacing the toy's sound.
    void PlaySound(const char* pszEvent, float x, float y, float z);
    void StopSound();
    // "Volume" sets the event's volume, any other name the event parameter.
    void SetSoundParam(const char* pszName, float fValue);
    IXSoundInstance* GetSound() const { return m_SoundSample; }
    void SetRenderLayerName(const char* pszName);
    const char* GetRenderLayerName() const { return m_szRenderLayer; }

protected:
    void ReleaseSound();

    IXSoundInstance* m_SoundSample = nullptr; // one reference
    uint32_t m_Locator = ~0u;
    uint32_t m_AttachTo = ~0u;
    XVector3f m_BasePosition = {0.0f, 0.0f, 0.0f};
    XVector3f m_Position = {0.0f, 0.0f, 0.0f};
    uint8_t m_PositionChanged = 0;
    XVector3f m_Scale = {0.0f, 0.0f, 0.0f};
    uint8_t m_Movable = 0;
    uint8_t m_PositionSet = 0;
    char m_szRenderLayer[kRenderLayerSize] = {};
};

class ToyLocator : public ToyPositioned
{
    QOR_DECLARE_TASK_CLASS(ToyLocator, XEntityClass)

public:
    ToyLocator() { m_TypeMask |= kToyType_Locator; }
    // The locator's position taken at the first show after a hide.
    void Show(bool bRestart) override;
    // A movable locator follows an animated scene node.
    void UpdateMovement() override;
};

class ToyCursor : public ToyPositioned
{
    QOR_DECLARE_TASK_CLASS(ToyCursor, XEntityClass)

public:
    enum Mode : uint32_t
    {
        kMode_Mouse = 0,
        kMode_Highlight = 1,
    };
    static constexpr uint32_t kBlockSize = 4;
    // The pointer's units to the scene's, and the cursor's depth.
    static constexpr float kPointerScale = 20.0f;
    static constexpr float kPointerDepth = 100.0f;

    ToyCursor() { m_TypeMask |= kToyType_Cursor; }
    uint32_t GetDataSize() override { return kBlockSize + ToyPositioned::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void UpdateMovement() override;

    void ReadCursorData(const ToyCursorData& data);
    uint32_t GetMode() const { return m_Mode; }

private:
    uint32_t m_Mode = kMode_Mouse;
};

// Where toys find what lies outside the toy system: the locator nodes of
// the scene (the front end's scene mesh, or the match's background) and
// the pointer of the GUI's first user. The front end installs the engine's;
// tests install their own. Null entries find nothing.
struct ToyLinks
{
    // The world position of the scene node; false without one.
    bool (*pfnFindLocator)(bool bInGame, const char* pszNode, XVector3f* pPosition) = nullptr;
    // The pointer of the GUI's first user.
    bool (*pfnGetPointer)(float* pfX, float* pfY) = nullptr;
    // Attaches an effect to a scene's node ("FOREGROUND", "BACKGROUND" or
    // "INTRO"); false when it is not attached. Whether the title screen's
    // intro scene exists.
    bool (*pfnAttachEffect)(bool bInGame, const char* pszScene, const char* pszNode, BaseParticleEffect* pEffect,
                            bool bLighting) = nullptr;
    bool (*pfnHasTitle)() = nullptr;
    // The scene mesh toys hang on and whose clips they play: in the front
    // end the region's mesh holding the node (either for an empty node) for
    // "BACKGROUND" and "FOREGROUND", the title screen's intro scene for
    // "INTRO"; in a match the background's main mesh, or its foreground
    // mesh for "FOREGROUND". Null when there is none.
    MeshView* (*pfnGetSceneView)(bool bInGame, const char* pszScene, const char* pszNode) = nullptr;
    // A clip of that scene started once or looping: its handle, -1 when it
    // cannot play. Stopped by handle; done when it ended or never started.
    int32_t (*pfnPlaySceneClip)(bool bInGame, const char* pszScene, const char* pszClip, bool bLoop) = nullptr;
    void (*pfnStopSceneClip)(bool bInGame, const char* pszScene, int32_t nHandle) = nullptr;
    bool (*pfnIsSceneClipDone)(bool bInGame, const char* pszScene, int32_t nHandle) = nullptr;
};
void ToySetLinks(const ToyLinks& links);
const ToyLinks& ToyGetLinks();
