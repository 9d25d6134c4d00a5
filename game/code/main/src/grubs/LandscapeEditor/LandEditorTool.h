// The editing tools as the editor manager sees them. The manager owns one of
// each (the paint and line tools share the brush, the meter shows what is
// left), creates them when a session starts and deletes them when it ends,
// and drives the current one through this small interface:
//
// - Activate: the tool's own steps after the manager has shown the tool
//   overlay and set the detail camera (the menu's choice comes in the
//   arguments: a brush's size index and shape, an object mode and setting);
// - Update: once per logic step while the tool is current, before the
//   camera;
// - UpdateState: the manager's main state while the tool is current (a
//   fill waiting for its release, a water box being dragged);
// - Draw: once per logic step after the camera, so that cursors and
//   outlines follow the view the player sees;
// - Leave: back to the menus (hide the cursor, stop a stroke);
// - Reset: the landscape was generated, cleared or loaded anew.
//
// An override (SetToolOverride) runs instead of the current tool's Update
// for as long as it is set.
//
// The tools' own files make them; each kind registers its maker once
// (LandEditorToolMakers), so the manager never names a tool class. A kind
// without a maker is simply absent: its menu entries close the sub-menu and
// show the tool overlay.
#pragma once

#include <cstdint>

class LandscapeEditor;
class UserLandscapeData;

enum class LandEditorToolId : uint32_t
{
    Paint = 0,
    Line = 1,
    Fill = 2,
    Water = 3,
    Object = 4,
    Count = 5,
};

struct LandEditorToolArgs
{
    // Brushes: the size index 0..10 (-1 keeps the size) and the shape
    // (0 square, 2 round).
    int32_t nSizeIndex = -1;
    int32_t nShape = 0;
    // Objects: the mode (0 mines ... 6 grubs) and its setting (-1 none).
    int32_t nObjectMode = 0;
    int32_t nSetting = -1;
};

class LandEditorTool
{
public:
    virtual ~LandEditorTool() = default;
    virtual void Activate(LandscapeEditor& rEditor, const LandEditorToolArgs& args) {}
    virtual void Update(LandscapeEditor& rEditor) {}
    virtual void UpdateState(LandscapeEditor& rEditor) {}
    virtual void Draw(LandscapeEditor& rEditor) {}
    virtual void Leave(LandscapeEditor& rEditor) {}
    virtual void Reset(LandscapeEditor& rEditor) {}
    // The "Cavern" setting: an island keeps its margins untouched.
    virtual void SetCavern(bool bCavern) {}
    // A brush's size in pixels (2 to 22) and shape; false for other tools.
    virtual bool GetBrush(int32_t* pnSize, int32_t* pnShape) const { return false; }
};

// The object tool as the manager, the undo and the themes see it: the
// placed objects in and out of a user landscape's records, the counts the
// menus show, and the avatars a theme change rebuilds.
class LandEditorObjectPlacer : public LandEditorTool
{
public:
    static constexpr uint32_t kNumModes = 9;

    virtual void StoreToData(UserLandscapeData* pData) const = 0;
    virtual void LoadFromData(const UserLandscapeData& rData) = 0;
    virtual uint32_t GetNumPlaced(uint32_t uMode) const = 0;
    virtual uint32_t GetMaxObjects(uint32_t uMode) const = 0;
    // Deactivates every pooled object and zeroes the counts.
    virtual void Clear() = 0;
    // Before the theme's physics manager goes: every pooled object's avatar
    // destroyed; after the new one exists: the pool made again.
    virtual void DestroyAvatars() = 0;
    virtual void CreatePool() = 0;
    // Placed physics objects never survive a theme change.
    virtual void DropPhysicsObjects() = 0;
    bool AnyPlaced() const
    {
        for (uint32_t u = 0; u < kNumModes; ++u)
            if (GetNumPlaced(u) > 0)
                return true;
        return false;
    }
};

// The water and land meter.
class LandEditorMeterView
{
public:
    virtual ~LandEditorMeterView() = default;
    // The land's share of the span nodes the map may hold (0..1).
    virtual void SetLandValue(float fValue) {}
    virtual void ShowLandState() {}
    virtual void Hide() {}
    // Once per logic step.
    virtual void Update() {}
};

// Where the tools, the meter and the file and test flows come from. Every
// entry may be null: the editor then runs without that part.
struct LandEditorToolMakers
{
    LandEditorTool* (*pfnMake[static_cast<uint32_t>(LandEditorToolId::Count)])(LandscapeEditor& rEditor) = {};
    // Placed at (x, y) in pixels with the two sizes.
    LandEditorMeterView* (*pfnMakeMeter)(float x, float y, float fWidth, float fHeight) = nullptr;

    // The menu's "Save", "Load" and "Test" (the flows set the editor's
    // overlay or main state themselves).
    void (*pfnOpenSaveScreen)(LandscapeEditor& rEditor) = nullptr;
    void (*pfnOpenLoadScreen)(LandscapeEditor& rEditor) = nullptr;
    void (*pfnStartTest)(LandscapeEditor& rEditor) = nullptr;
    // The firing range's copy of the landscape: whether it is held (a
    // session resuming after a test), bringing it back into the editor, and
    // letting its images go.
    bool (*pfnIsTestCopyHeld)() = nullptr;
    void (*pfnRestoreTestCopy)(LandscapeEditor& rEditor) = nullptr;
    void (*pfnFreeTestCopy)() = nullptr;
};

// The makers in use. A tool file fills its own entries once at start-up
// (through a LandEditorToolRegistrar); tests may replace the whole record.
LandEditorToolMakers& GetLandEditorToolMakers();

// Fills entries at static initialisation: a tool file defines one of these
// with a function that writes its own entries.
struct LandEditorToolRegistrar
{
    explicit LandEditorToolRegistrar(void (*pfnFill)(LandEditorToolMakers& rMakers))
    {
        pfnFill(GetLandEditorToolMakers());
    }
};
