// What the two object movers (telekinesis and the saucer) share: the four
// meshes that show a scenery object being carried (a ghost that follows the
// cursor, a copy left at the old place, and a locator at each end that plays
// the vanish and appear animations), taking hold of the object's avatar,
// hiding it while it travels and giving it back its look and mass.
//
// The meshes are task children of the owning gadget; the object is named by
// its avatar's index and key, which the gadget keeps in its snapshot block.
// Only physics objects of the scenery can be carried: another entity behind
// an avatar is refused, so nothing is hidden that could not be shown again.
// Main thread.
#pragma once

#include <cstdint>

#include "xbase/QorPtr.h"

class BaseMesh;
class TaskObject;

class CarriedObject
{
public:
    // The locator resource and the node the carried meshes hang on.
    static constexpr const char* kLocatorName = "TelekinesisLocator";
    static constexpr const char* kLocatorNode = "locator1";
    // Where a mesh waits out of sight.
    static constexpr float kParked = -999.0f;

    struct Taken
    {
        float m_X, m_Y;
        float m_Angle;
        float m_InverseMass;
    };

    CarriedObject();
    ~CarriedObject();
    CarriedObject(const CarriedObject&) = delete;
    CarriedObject& operator=(const CarriedObject&) = delete;

    // Makes the four meshes as children of the gadget, hidden.
    void Create(TaskObject* pOwner);
    void Release();

    // Whether the avatar belongs to a physics object of the scenery.
    static bool IsCarriable(uint16_t Index, uint32_t Key);
    // The object's place, angle and inverse mass; false (nothing written)
    // unless it can be carried.
    static bool Read(uint16_t Index, uint32_t Key, Taken* pOut);
    // The object's mesh resource ("" when it has none).
    static const char* GetMeshName(uint16_t Index, uint32_t Key);

    // Loads the locator resource into both locators, hidden.
    void LoadLocators();
    // Loads the object's mesh into the ghost and the copy; the ghost goes to
    // (x, y, z) unturned, the copy is hidden. False when the object has no
    // mesh (it is then carried without them).
    bool LoadObjectMeshes(uint16_t Index, uint32_t Key, float x, float y, float z);
    void PlaceGhost(float x, float y, float z);
    void TurnGhost(float fAngle);
    void SetGhostNum(float f);
    void ShowGhost(bool bShow);
    void ShowCopy(bool bShow);
    void PlaceLocatorA(float x, float y);

    // The copy hung on locator B at the old place, turned to the pickup
    // angle, and shown.
    void HangCopy(float x, float y, float fPickupAngle);
    // The ghost hung on locator A at the new place, turned to the rotation.
    void HangGhost(float x, float y, float fRotation);
    // Plays the clip once on a locator; the clip's length in ms (the mesh's
    // default length when the clip is missing).
    uint32_t PlayOnLocatorB(const char* pszClip);
    uint32_t PlayOnLocatorA(const char* pszClip);

    // Locators hidden with their animations stopped, the ghost and copy
    // taken off them and unloaded.
    void Clear();

    // Hides the object and puts its avatar at the place with the angle,
    // immovable while it travels; the entity is switched off as well when
    // bDisable.
    static void Vanish(uint16_t Index, uint32_t Key, float x, float y, float fAngle, bool bDisable);
    // Shows the object again (and switches it on when bEnable) and gives it
    // back its mass: an object pinned to the ground stays pinned (its own
    // kept mass frees it later); any other gets the saved inverse mass.
    static void Restore(uint16_t Index, uint32_t Key, float fSavedInverseMass, bool bEnable);
    // Turns the object's avatar to the angle (radians).
    static void Turn(uint16_t Index, uint32_t Key, float fAngle);

    BaseMesh* GetGhost() const { return m_Ghost.Get(); }
    BaseMesh* GetCopy() const { return m_Copy.Get(); }
    BaseMesh* GetLocatorA() const { return m_LocatorA.Get(); }
    BaseMesh* GetLocatorB() const { return m_LocatorB.Get(); }

private:
    static void HangOn(BaseMesh* pLocator, BaseMesh* pMesh, float x, float y, float fAngle);
    static uint32_t PlayOnce(BaseMesh* pLocator, const char* pszClip);

    QorPtr<BaseMesh> m_Ghost;
    QorPtr<BaseMesh> m_LocatorA;
    QorPtr<BaseMesh> m_Copy;
    QorPtr<BaseMesh> m_LocatorB;
};
