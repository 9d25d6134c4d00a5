// The mesh toy: a mesh in the front end's scene (or a match's background)
// that moods animate. Either a mesh entity of its own, made from a resource
// name and hung on a scene node or another toy, or one of the scene meshes
// themselves ("BACKGROUND", "FOREGROUND", "INTRO"), which the toy only
// animates. An own mesh may take its resource from the front end's current
// player's team: "GRAVESTONE", "FORT" and "TRINKET" name that player's
// gravestone, fort and trinket, and the command "UpdateLook" rebuilds the
// mesh once the team's choice changed.
#pragma once

#include <cstdint>

#include "grubs/frontend/ToyMoody.h"
#include "xbase/QorPtr.h"

class BaseMesh;
class GrubResourceLoader;
struct ToyMeshData;

class ToyMesh : public ToyMoody
{
    QOR_DECLARE_TASK_CLASS(ToyMesh, XEntityClass)

public:
    enum Kind : uint32_t
    {
        kKind_Unknown = 0,
        kKind_Own = 1,
        kKind_Background = 2,
        kKind_Foreground = 3,
        kKind_Intro = 4,
    };
    // The own block: the attached flag as saved, mesh resource, resolved and
    // mapped resources, layer name, mapped path, use lighting, the single
    // and looping animation handles, attached flag, kind, draw last.
    static constexpr uint32_t kBlockSize = 1 + 4 + 4 + 4 + 4 + 4 + 1 + 4 + 4 + 1 + 4 + 1;
    static_assert(kBlockSize == 36, "the mesh toy's own snapshot block");

    ToyMesh();
    ~ToyMesh() override;

    void Shutdown() override;
    uint32_t GetDataSize() override { return kBlockSize + ToyMoody::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void PreLoad() override { m_SavedAttached = m_Attached; }
    void PostLoad() override;
    void Show(bool bRestart) override;
    void Hide(bool bRelease) override;

    HRESULT AttachParticle(BaseParticleEffect* pEffect, const char* pszLocator, bool bFlag) override;
    HRESULT AttachMesh(BaseMesh* pMesh, const char* pszLocator, bool bFlag) override;
    HRESULT AttachInstance(MeshView* pInstance, const char* pszNode, bool bFlag) override;
    HRESULT AttachToToy(ToyPositioned* pTarget, const char* pszLocator) override;
    void SetPosition(float x, float y, float z) override;
    void UpdateMovement() override;
    void Reattach() override;

    HRESULT GestureAt(const char*) override { return E_FAIL; }
    HRESULT GestureAtToy(int32_t) override { return S_OK; }
    HRESULT LookAt(const char*) override { return E_FAIL; }
    HRESULT LookAtToy(int32_t) override { return S_OK; }
    HRESULT SetVisibility(bool bVisible) override;
    bool IsVisible() override;
    HRESULT CustomCommand(const char* pszCommand, const char* pszParam) override;
    bool IsIdle() override;
    void PlayAnim(const char* pszAnim) override;
    void SetAnimTimeWeight(const char* pszAnim, float fTime, float fWeight) override;
    void PlayLoopingAnim(const char* pszAnim) override;
    void PlayEmote(const char*) override {}

    void ReadMeshData(const ToyMeshData& data);
    // The resource to show after the look keywords, and its file loaded.
    void ResolveLook();
    void LoadMappedResource(const char* pszPath, const char* pszName);
    void ReleaseMappedResource();
    // An own mesh whose look keyword now names another resource, or none.
    bool IsLookOutOfDate();
    void RemakeMesh();
    void Attach();

    uint32_t GetKind() const { return m_Kind; }
    BaseMesh* GetMesh() const;
    XString GetResolvedResource() const { return Text(m_ResolvedResource); }
    XString GetMappedResource() const { return Text(m_MappedResource); }
    bool IsAttached() const { return m_Attached != 0; }
    int32_t GetAnimHandle() const { return m_AnimHandle; }
    int32_t GetLoopingHandle() const { return m_LoopHandle; }

    // Where mapped resource files are loaded and released (the graphical
    // resource manager by default; tests count). Returns the previous one.
    static GrubResourceLoader* SetResourceLoader(GrubResourceLoader* pLoader);

private:
    void SettleKind();
    void Detach();
    const char* SceneName() const;
    bool HasTitleScene() const;
    // A scene mesh there is to animate: the kind is known, and an intro
    // scene needs the title screen (the front end's).
    bool IsSceneShown(bool* pbInGame) const;
    // What the look names now: resource, and the file's folder of its
    // record; false when the player's team or its record cannot be read.
    bool FindLook(XString* pResource, XString* pRecordPath) const;

    QorPtr<BaseMesh> m_pMesh;
    // The live attached flag before a snapshot's load.
    uint8_t m_SavedAttached = 0;
    uint32_t m_MeshResource = ~0u;
    uint32_t m_ResolvedResource = ~0u;
    uint32_t m_MappedResource = ~0u;
    uint32_t m_LayerName = ~0u;
    uint32_t m_MappedPath = ~0u;
    uint8_t m_UseLighting = 0;
    int32_t m_AnimHandle = -1;
    int32_t m_LoopHandle = -1;
    uint8_t m_Attached = 0;
    uint32_t m_Kind = kKind_Unknown;
    uint8_t m_DrawLast = 0;
    // The looping clip of a scene mesh, for "already looping": scene
    // handles are the engine's, not clip indices. Presentation only.
    uint32_t m_SceneLoopName = ~0u;
};

// The front end's current local player's team look (its stable's
// appearance), null without a signed-in player's stable.
struct UserTeamAppearance;
const UserTeamAppearance* ToyFindCurrentLook();
