// The mesh entities of a background, addressed by small ids this object
// hands out: each one a BaseMesh made a child of the owner in the task
// tree, so snapshots and restores carry its place, visibility and clips
// like any other game state. Also keeps the water shader's vector values
// ("WaterReflect") the render set-up hands to the shader.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "xbase/QorPtr.h"
#include "xmath/XMatrix.h"

class BaseMesh;
class BaseParticleEffect;
class TaskObject;

class BackgroundMeshes
{
public:
    BackgroundMeshes();
    ~BackgroundMeshes();
    BackgroundMeshes(const BackgroundMeshes&) = delete;
    BackgroundMeshes& operator=(const BackgroundMeshes&) = delete;

    // The task object the meshes hang under (not owned).
    void SetOwner(TaskObject* pOwner) { m_pOwner = pOwner; }

    // Whether a mesh resource of the name exists.
    static bool HasResource(const char* pszName);
    // A mesh entity showing the resource on the layer list: its id, -1 when
    // none could be made.
    int32_t Create(const char* pszResource, const char* pszLayers);
    // Takes the entity out of the task tree and drops it; the id is not
    // handed out again.
    void Release(int32_t nId);
    void ReleaseAll();
    void SetPosition(int32_t nId, float x, float y, float z);
    // The mesh's position; false when it has none to give.
    bool GetPosition(int32_t nId, float* pfXYZ) const;
    void SetScale(int32_t nId, float x, float y, float z);
    void SetRotationZ(int32_t nId, float fAngle);
    void SetVisible(int32_t nId, bool bVisible);
    void SetSuspended(int32_t nId, bool bSuspended);
    bool HasInstance(int32_t nId) const;
    // Clips: found by name (-1 none), played from the start (looping or
    // not), stopped (all with -1), posed, asked whether they play.
    int32_t FindAnim(int32_t nId, const char* pszClip);
    void PlayAnim(int32_t nId, const char* pszClip, bool bLoop);
    void StopAnim(int32_t nId, int32_t nClip);
    void SetAnimPose(int32_t nId, int32_t nClip, float fTime);
    bool IsAnimPlaying(int32_t nId, int32_t nClip) const;
    // The speed and the second flag of the channel that plays the clip.
    void SetChannelValues(int32_t nId, const char* pszClip, float fSpeed, bool bFlag);
    // A locator's transform; false when it is missing or its transform is
    // the identity.
    bool GetLocator(int32_t nId, const char* pszLocator, XMatrix43f* pTransform);
    // Hangs another mesh entity or a particle effect at the locator.
    bool AttachMesh(int32_t nId, const char* pszLocator, BaseMesh* pMesh);
    bool AttachEffect(int32_t nId, const char* pszLocator, BaseParticleEffect* pEffect);
    // A vector value of the water shader; GetUniform answers null for a
    // value never set.
    void SetUniform(const char* pszName, const float* pfValue4);
    const float* GetUniform(const char* pszName) const;
    // The mesh whose shader of that name draws with the values: each value
    // set (and every one set before) goes to the shader's parameter of the
    // same name, which the sea's program turns its waves by.
    void SetUniformTarget(int32_t nId, const char* pszShader);

    // The entity of an id (null for a released or unknown one).
    BaseMesh* Get(int32_t nId) const;
    uint32_t GetCount() const { return static_cast<uint32_t>(m_Meshes.size()); }

private:
    TaskObject* m_pOwner = nullptr;
    std::vector<QorPtr<BaseMesh>> m_Meshes;
    std::map<std::string, std::array<float, 4>> m_Uniforms;
    int32_t m_nUniformTarget = -1;
    std::string m_strUniformShader;
};
