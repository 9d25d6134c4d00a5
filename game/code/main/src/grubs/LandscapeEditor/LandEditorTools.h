// The editing tools as the editor session runs them: each turns the
// session's input flags and cursor into its tool's steps (LandEditorTool),
// and after every change of the terrain or the water the placed objects are
// checked again, the meter follows and one undo step is kept. The makers
// are registered with the editor at start-up.
//
// Paint: the brush paints from the previous to the current cursor every
// step while "Draw" or "Erase" is held (one undo step a stroke). Line: one
// stroke from where the button went down to where it came up. Fill: a fill
// when the button comes up. Water: a box dragged with "Draw" (add) or
// "Erase" (delete). Objects: "Draw" places, "Erase" removes, "Toggle"
// switches the kind, "Plus" and "Minus" its setting, the rotation channels
// turn a physics object.
#pragma once

#include <cstdint>

#include "grubs/LandscapeEditor/LandEditorBrush.h"
#include "grubs/LandscapeEditor/LandEditorObjectTool.h"
#include "grubs/LandscapeEditor/LandEditorTool.h"
#include "grubs/LandscapeEditor/LandscapeEditor.h"

// The object tool behind the editor's placer interface.
class LandEditorObjectToolView final : public LandEditorObjectPlacer
{
public:
    void Activate(LandscapeEditor& rEditor, const LandEditorToolArgs& args) override;
    void Update(LandscapeEditor& rEditor) override;
    void Leave(LandscapeEditor& rEditor) override;
    void StoreToData(UserLandscapeData* pData) const override { m_Tool.StoreToData(pData); }
    void LoadFromData(const UserLandscapeData& rData) override { m_Tool.LoadFromData(rData); }
    uint32_t GetNumPlaced(uint32_t uMode) const override
    {
        return static_cast<uint32_t>(m_Tool.GetNumPlaced(static_cast<int32_t>(uMode)));
    }
    uint32_t GetMaxObjects(uint32_t uMode) const override
    {
        return uMode < kNumModes ? static_cast<uint32_t>(LandEditorObjectTool::kMaxObjects[uMode]) : 0u;
    }
    void Clear() override { m_Tool.Clear(); }
    void DestroyAvatars() override { m_Tool.DestroyAvatars(); }
    // The avatars are made again as the objects are taken up again.
    void CreatePool() override {}
    void DropPhysicsObjects() override { m_Tool.RemovePhysicsObjects(); }
    LandEditorObjectTool& GetTool() { return m_Tool; }

private:
    LandEditorObjectTool m_Tool;
    LandEditorInput m_Was;
};

namespace LandEditorTools
{
// After a change of the terrain or the water: the objects that may no
// longer stand are removed, the meter follows, one undo step is kept.
void AfterChange(LandscapeEditor& rEditor, bool bTerrain);
// The session's object tool, when it is this library's.
LandEditorObjectTool* GetObjectTool(LandscapeEditor& rEditor);
// Puts the tools' and the meter's makers in the editor's table.
void FillMakers(LandEditorToolMakers& rMakers);
} // namespace LandEditorTools
