// The editor's object tool: places and removes mines, barrels,
// electromagnets, physics objects, sentry guns, plug holes and grub start
// positions. It keeps a fixed pool of editor objects per kind, shows the
// object about to be placed under the cursor (or the invalid-placement
// cursor where it may not go), holds each kind to its limit, and turns its
// objects into the user landscape data and back.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/LandscapeEditor/LandEditorObject.h"
#include "xmath/XVector2.h"

class UserLandscapeData;

class LandEditorObjectTool
{
public:
    static constexpr int32_t kNumModes = kObjectMode_Num;
    static constexpr int32_t kMaxObjects[kNumModes] = {6, 4, 3, 3, 3, 3, 16, 1, 1};
    static constexpr int32_t kPoolSize = 6 + 4 + 3 + 3 + 3 + 3 + 16 + 1;
    static constexpr int32_t kNumGrubs = 16;
    // Radians a frame at full speed, and the speed's change a frame.
    static constexpr float kRotateSpeed = 0.09519978f;
    static constexpr float kRotateAcceleration = 0.003f;

    LandEditorObjectTool();
    ~LandEditorObjectTool();
    LandEditorObjectTool(const LandEditorObjectTool&) = delete;
    LandEditorObjectTool& operator=(const LandEditorObjectTool&) = delete;

    void SetActive(bool bActive);
    bool IsActive() const { return m_bActive; }
    void SetObjectMode(int32_t nMode);
    int32_t GetObjectMode() const { return m_ObjectMode; }
    // "Toggle": the next kind, from grubs round to mines.
    void NextObjectMode();
    // "Plus" and "Minus": the current kind's setting, round its range.
    void NextSetting();
    void PriorSetting();
    int32_t GetSetting(int32_t nMode) const;
    void SetSetting(int32_t nMode, int32_t nSetting);
    // The target speed ("LandEdRotateCCW" kRotateSpeed, "LandEdRotateCW"
    // its negative, 0 when neither is held); physics objects only.
    void SetRotationInput(float fTarget);
    float GetRotationSpeed() const { return m_fRotationSpeed; }
    float GetRotation() const { return m_fRotation; }
    void SetCursor(const XVector2f& v);
    // One frame while active: placements re-checked, the probe's find, the
    // held and cursor objects kept in step and moved.
    void Update();
    // "Draw": the held object placed. True when one was placed (the editor
    // keeps an undo step and sets its objects-placed flag).
    bool Place();
    // "Erase": the placed object under the probe removed. True when one was.
    bool RemoveUnderCursor();
    // After a change of the terrain: what may no longer stand there goes.
    // True when anything was removed.
    bool RemoveInvalidObjects();
    // A change of theme: the physics objects go (their meshes and shapes
    // are the theme's). True when any was placed.
    bool RemovePhysicsObjects();
    void Clear();
    void StoreToData(UserLandscapeData* pData) const;
    // From a file, an undo step or a test copy. Values the tool cannot
    // place (an alliance above 4, a polarity above 1, a mesh index of 5 or
    // more, a grub's team or slot above 3 or its slot already taken, more
    // objects than a kind holds) are reported and skipped.
    void LoadFromData(const UserLandscapeData& rData);
    int32_t CountRemaining(int32_t nMode) const;
    int32_t GetNumPlaced(int32_t nMode) const
    {
        return nMode >= 0 && nMode < kNumModes ? m_NumObjectsPlaced[nMode] : 0;
    }
    bool AnyPlaced() const;
    bool IsInvalid() const { return m_bInvalid; }
    bool IsGrubUsed(int32_t nGrub) const { return nGrub >= 0 && nGrub < kNumGrubs && m_GrubUsed[nGrub]; }
    const LandEditorObject* GetHeld() const { return m_pHeld; }
    const LandEditorObject* GetCursorObject() const { return m_pCursorObject; }
    // The placed objects of a mode, slot by slot (null past the pool or for
    // a slot not placed).
    const LandEditorObject* GetPlaced(int32_t nMode, int32_t i) const;
    // The avatars go before a test match (the editor makes them again when
    // it comes back).
    void DestroyAvatars();
    // The placed object under the cursor at the last update, or null.
    const LandEditorObject* GetProbeHit() const { return m_pProbeHit; }

private:
    LandEditorObject* Pool(int32_t nMode, int32_t i) const;
    int32_t IndexOf(const LandEditorObject* p) const { return static_cast<int32_t>(p - m_pObjects.get()); }
    bool IsPlaced(const LandEditorObject* p) const { return p && m_abPlaced[IndexOf(p)]; }
    LandEditorObject* FirstFree(int32_t nMode) const;
    void ReleaseHeldAndCursor();
    void TakeHeld();
    int32_t NextUnusedGrub(int32_t nFrom, int32_t nStep) const;
    void RemoveObject(LandEditorObject* p, int32_t nMode);
    bool OverlapsPlaced(const LandEditorObject& rObject) const;
    // Activates a pool object at a place with a setting.
    void ActivateAt(LandEditorObject* p, int32_t nMode, int32_t nSetting, const XVector2f& v);

    bool m_bMoved = false;
    bool m_bActive = false;
    int32_t m_ObjectMode = kObjectMode_Mine;
    bool m_bInvalid = false;
    float m_fRotationSpeed = 0.0f;
    float m_fRotation = 0.0f;
    int32_t m_NumObjectsPlaced[kNumModes] = {};
    int32_t m_CurrentSetting[kNumModes] = {};
    uint8_t m_GrubUsed[kNumGrubs] = {};
    std::unique_ptr<LandEditorObject[]> m_pObjects;
    LandEditorObject m_Probe;
    LandEditorObject* m_apPools[kNumModes] = {};
    LandEditorObject* m_pHeld = nullptr;
    LandEditorObject* m_pCursorObject = nullptr;
    LandEditorObject* m_pProbeHit = nullptr;
    XVector2f m_vCursor{0.0f, 0.0f};
    // Which pool objects stand placed (the held and cursor objects are
    // active too, but not placed).
    uint8_t m_abPlaced[kPoolSize] = {};
};
