// The background manager: owns the scene light and the shadow-map camera
// (a scene camera in the group "shadowMapGrp" on the landscape's layer,
// whose transform aims the shadow manager's light cameras), builds the
// theme's background when the theme changes, raises the water level step
// by step towards its target while an activity holds the turn, plays the
// theme's water splashes and forwards requests to the current background.
//
// The record m_Ld is the snapshot image. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/World/BackgroundHooks.h"
#include "grubs/framework/TaskObject.h"
#include "grubs/framework/Trackable.h"
#include "xbase/QorPtr.h"

class BaseBackground;
class BackgroundMeshes;
class BaseMesh;
class BaseParticleEffect;
class MeshView;
class XDirectionalLight;
class XGroup;
class XInteriorNode;
struct XMatrix43f;

class BackgroundMan : public BaseManager, public Trackable
{
    QOR_DECLARE_TASK_CLASS(BackgroundMan, XEntityClass)

public:
    static constexpr int32_t kInvalidActivityHandle = -1;
    static constexpr float kRiseStep = 0.25f;

    enum SplashKind : uint32_t
    {
        kSplash_Default = 0, // small, or the background variant behind the landscape
        kSplash_Small = 1,
        kSplash_Large = 2,
        kSplash_Bullet = 3,
    };

    struct Data
    {
        int32_t RaiseWaterEffect;
        int32_t RaiseWaterActiveID;
    };
    static_assert(sizeof(Data) == 8);
    static constexpr uint32_t kSnapshotSize = sizeof(Data) + 1;

    // The scene light's three colours.
    struct Light
    {
        float Colours[3][3];
    };
    static constexpr const char* kShadowMapGroupName = "shadowMapGrp";
    static constexpr const char* kShadowMapLayer = "Main:Landscape";

    BackgroundMan();
    ~BackgroundMan() override;
    static BackgroundMan* GetInstance() { return c_pTheInstance; }

    static BackgroundHooks& GetHooks();
    // Every hook back to its default (tests).
    static void ResetHooks();

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uNow) override;
    void Shutdown() override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;

    // The manager owns the rising water's activity and has no properties:
    // whoever asks for one (the cameras look at the owners of busy
    // activities) is told there is nothing to look at.
    void Peek(const uint32_t&, TrackableValue& rValue, uint8_t) override { rValue.SetNoComment(); }
    void Poke(const uint32_t&, TrackableValue&, uint8_t) override {}

    void PlaySplash(uint32_t uKind, const float* pPosition);
    void RaiseWater(float fAmount);
    void OnEvent(uint32_t uType);
    void StartSuddenDeath();

    // Forwarders to the current background; the flag picks its second mesh.
    int32_t FindAnim(const char* pszClip, bool bSecond);
    void PlayAnim(const char* pszClip, bool bLoop, bool bSecond);
    void StopAnim(int32_t nClip, bool bSecond);
    void SetAnimPose(int32_t nClip, float fTime, bool bSecond);
    bool IsAnimPlaying(int32_t nClip, bool bSecond);
    HRESULT AttachMesh(const char* pszLocator, BaseMesh* pMesh, bool bSecond);
    HRESULT AttachEffect(const char* pszLocator, BaseParticleEffect* pEffect, bool bSecond);
    void SetVisible(bool bVisible);
    bool IsVisible();
    void SetSecondVisible(bool bVisible);
    // Whether the current background has the second mesh (the front end's
    // scenery; the match's backgrounds have none). Asks without a report.
    bool HasSecondMesh() const;
    void SetForegroundVisible(bool bVisible);
    // The view of the current background's main or second mesh, asked
    // without a report: null when there is none (toys hang on it and read
    // its locators).
    MeshView* GetSceneView(bool bSecond) const;

    BaseBackground* GetBackground() const { return m_pBackground.Get(); }
    const Data& GetData() const { return m_Ld; }
    Light& GetLight() { return m_Light; }
    // The scene light lit meshes add to their instances; its diffuse,
    // specular and ambient colours are the light's three colours.
    XDirectionalLight* GetSceneLight() const { return m_pSceneLight; }
    // Adds the scene light to a lit mesh's instance; false when it cannot
    // take it.
    bool AddThemeLight(MeshView& rView);
    // Hands the light's colours to the scene light.
    void ApplyLightColours();
    uint32_t GetThemeId() const { return m_ThemeId; }

    // The shadow-map camera group: its transform places the camera, which
    // looks along the group's negative z axis. By position and Euler
    // angles (radians, x then y then z), or by a whole transform (a light
    // locator's).
    XGroup* GetShadowMapGroup() const { return m_pShadowMapGroup; }
    void SetShadowCamera(const float* pfPosition, const float* pfAngles);
    void SetShadowCameraTransform(const XMatrix43f& transform);
    // Puts the group under the landscape layer of the render manager's
    // current scene script (moving it from an earlier script's layer); does
    // nothing when it is there already or there is no such layer yet.
    void AttachShadowMapGroup();

private:
    int32_t BackgroundMesh(bool bSecond);
    BackgroundMeshes& Meshes() const;
    // Ends the rise's activity and its drown effect.
    void EndRise();
    void ReleaseRaiseWaterEffect();
    void CreateShadowMapGroup();
    void ReleaseShadowMapGroup();

    static BackgroundMan* c_pTheInstance;
    Data m_Ld = {};
    Light m_Light = {};
    XDirectionalLight* m_pSceneLight = nullptr;
    XGroup* m_pShadowMapGroup = nullptr;        // one reference
    XInteriorNode* m_pShadowMapLayer = nullptr; // the layer node holding it, one reference
    QorPtr<BaseBackground> m_pBackground;
    uint32_t m_ThemeId = 0;
};
