// The grub that a grub toy shows: the grub poser core (mesh, attachments,
// face, gaze and acting) with what the scene's toys need besides: hanging
// the grub on a scene node, another toy or a mesh, taking meshes and
// effects on its own nodes, showing and hiding it with its attachments, a
// looping clip, and the electrocuted look, in which the grub's electrocuted
// twin plays its "Electrocuted" clip in step with the grub.
//
// One poser serves one grub class and is lent to one shown grub toy at a
// time (ToyGrub.h). The toy drives it: the task walk's own updates of the
// poser do nothing, so that a poser lent to no toy stands still.
#pragma once

#include <cstdint>

#include "grubs/Grubs/GrubPoserCore.h"
#include "xmath/XVector3.h"

class BaseMesh;
class BaseParticleEffect;
class ToyPositioned;

class ToyGrubPoser : public GrubPoserCore
{
    QOR_DECLARE_TASK_CLASS(ToyGrubPoser, XEntityClass)

public:
    // The own block: class, looping clip's slot, electrocution start,
    // electrocute request and three zero bytes.
    static constexpr uint32_t kBlockSize = 16;
    static_assert(kBlockSize + GrubPoserCore::kSnapshotSize == 497, "a grub toy's poser snapshot");

    ToyGrubPoser() = default;

    uint32_t GetDataSize() override { return kBlockSize + GrubPoserCore::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;

    HRESULT CreateGrubMesh(const char* pszClass, const char* pszLayers);
    void SetVisibility(bool bVisible);
    void SetScale(float x, float y, float z);
    void SetPosition(float x, float y, float z);
    // The mesh's world position raised to the grub's eye level.
    HRESULT GetPosition(XVector3f* pOut);
    void Detach();
    HRESULT AttachMeshTo(MeshView* pParent, const char* pszNode, bool bShareLighting);
    HRESULT AttachToScene(const char* pszNode, bool bShareLighting, bool bForeground);
    HRESULT AttachToToy(const char* pszLocator, bool bShareLighting, ToyPositioned* pTarget);
    HRESULT AttachInstance(MeshView* pInstance, const char* pszNode, bool bShareLighting);
    HRESULT AttachMesh(BaseMesh* pMesh, const char* pszNode, bool bShareLighting);
    HRESULT AttachParticle(BaseParticleEffect* pEffect, const char* pszNode, bool bShareLighting);
    XString GetClassName() const;
    // Null, "" or "NONE" stops the loop; the clip already looping goes on.
    void PlayLoopingAnim(const char* pszAnim);
    int32_t GetLoopingSlot() const { return m_LoopSlot; }
    bool IsBusy() const;
    bool IsAnimDone() const;
    bool IsElectrocuted() const { return m_ElectroStart != 0 || m_ElectroRequest != 0; }
    void RequestElectrocution() { m_ElectroRequest = 1; }
    void StopElectrocution();
    uint32_t GetElectrocutionLength() const { return m_ElectroLength; }
    uint32_t GetElectrocutionStart() const { return m_ElectroStart; }
    bool IsAttached() const;

    // The toy's logical step (t: the game clock) and frame.
    void UpdateToyPose(uint32_t t);
    void CatchUpToyPose();

private:
    uint32_t m_ElectroLength = 0;
    int32_t m_nTwinElectroClip = -1;
    int32_t m_nElectroClip = -1;
    uint32_t m_Class = ~0u;
    int32_t m_LoopSlot = -1;
    uint32_t m_ElectroStart = 0;
    uint8_t m_ElectroRequest = 0;
    // The grub mesh's scale, for its eye level. Set with every show.
    XVector3f m_Scale = {1.0f, 1.0f, 1.0f};
    // Where the toy last placed the mesh (its world position when the mesh
    // cannot say).
    XVector3f m_Placed = {0.0f, 0.0f, 0.0f};
};
