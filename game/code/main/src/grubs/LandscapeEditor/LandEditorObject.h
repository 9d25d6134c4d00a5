// One object shown in the landscape editor: a placed mine, barrel,
// electromagnet, physics object, sentry gun, plug hole or grub start
// position, the invalid-placement cursor, or the object tool's probe. Each
// has a mesh to show it and a physics avatar (on the editor's sensor) whose
// landscape contacts tell whether it stands in land. Objects meet each
// other by their shapes' bounding circles: the editor's objects rest, and
// the physics step reports no intersections between resting sensors.
//
// Only the barrel and the theme's physics objects have physics
// descriptors; the others get circles sized from one table (half their
// meshes' sizes in the data). Objects live in the object tool's fixed pools
// and are activated and deactivated, never made and destroyed, while the
// editor runs.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/Physics/PhysicsAvatar.h"
#include "xmath/XVector2.h"

class HudMeshView;
class HudTextView;
class PhysicsMan;

enum eObjectMode : int32_t
{
    kObjectMode_Mine = 0,
    kObjectMode_Barrel = 1,
    kObjectMode_Magnet = 2,
    kObjectMode_PhysicsObject = 3,
    kObjectMode_SentryGun = 4,
    kObjectMode_Plughole = 5,
    kObjectMode_Grub = 6,
    kObjectMode_InvalidCursor = 7,
    kObjectMode_Probe = 8,
    kObjectMode_Num = 9,
};

class LandEditorObject
{
public:
    LandEditorObject();
    ~LandEditorObject();
    LandEditorObject(const LandEditorObject&) = delete;
    LandEditorObject& operator=(const LandEditorObject&) = delete;

    // The half extent of a mode's shape in world units (the circle's radius;
    // a descriptor's own radius for barrels and physics objects).
    static float GetShapeRadius(int32_t nMode);
    // The mesh a mode and setting show ("%sPhysObj%d" with the theme).
    static void GetMeshName(int32_t nMode, int32_t nSetting, char* pszOut, uint32_t uSize);

    // Stores the setting and the mode and makes the mode's avatar (kept
    // disabled until activated; none for the invalid-placement cursor).
    void Create(int32_t nSetting, int32_t nMode);
    // Enables the avatar, makes the mesh (and a grub's label) and marks the
    // object in use.
    void Activate();
    void Deactivate();
    // Makes the object again with another setting, where it was.
    void SetSetting(int32_t nSetting);
    int32_t GetSetting() const;
    // The setting whatever the mode (mines, barrels and plug holes have 0).
    int32_t GetStoredSetting() const { return m_nSetting; }
    int32_t GetMode() const { return m_ObjectMode; }
    bool IsActive() const { return m_Active; }
    void SetPosition(const XVector2f& v);
    XVector2f GetPosition() const;
    void SetRotation(float fRadians);
    float GetRotation() const { return m_fRotation; }
    void SetVisible(bool bVisible);

    // The placement flag: clear of every other object (the tool says
    // whether it overlaps one), a physics object touching the land and any
    // other clear of it, and the centre more than 1.1 times the shape's
    // half extent inside every edge.
    void CheckPlacement(bool bOverlapsObject);
    bool IsPlacementValid() const { return m_bPlacementValid; }
    // The shape's half extent: a descriptor's radius, or the mode's circle.
    float GetRadius() const;
    // Whether this object's shape and another's overlap (their bounding
    // circles).
    bool Overlaps(const LandEditorObject& rOther) const;
    bool TouchesLandscape() const;
    const AvatarHandle& GetAvatar() const { return m_Avatar; }
    // Releases the avatar (the editor's objects go before a test match).
    void DestroyAvatar();

private:
    bool HasAvatar() const;
    void CreateAvatar();
    void CreateMesh();
    void ReleaseMesh();

    bool m_Active = false;
    int32_t m_ObjectMode = kObjectMode_Num;
    int32_t m_nSetting = 0;
    std::unique_ptr<HudMeshView> m_Mesh;
    std::unique_ptr<HudTextView> m_Text;
    AvatarHandle m_Avatar;
    PhysicsMan* m_pAvatarMan = nullptr;
    bool m_bPlacementValid = true;
    float m_fRotation = 0.0f;
    XVector2f m_vPosition{0.0f, 0.0f};
};
