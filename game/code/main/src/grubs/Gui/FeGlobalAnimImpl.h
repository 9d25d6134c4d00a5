// The base of the front end's pop-ups (dialogs, pick lists): one animated
// mesh whose clip moves a locator; while the clip plays the locator's place
// is copied onto the pop-up's item every pump and all GUI input is locked,
// so nobody presses a button that is still flying in or out. Beside it,
// the front end's screen stack entries for pop-ups.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "xbase/XString.h"
#include "xmath/XMatrix.h"

// What a pop-up animates through: a mesh instance in the GUI's post-process
// layer. The engine's by default; tests install fakes with fixed clips.
class FeAnimGraphics
{
public:
    virtual ~FeAnimGraphics() = default;
    // Starts the clip once at normal speed; false (and no handle) without a
    // clip of that name.
    virtual bool PlayAnim(const char* pszClip, int32_t* pnHandle) = 0;
    virtual void StopAnims(int32_t nHandle) = 0;
    virtual bool IsPlaying(int32_t nHandle) = 0;
    // The locator node's world placement; false without that node.
    virtual bool GetLocator(const char* pszLocator, Gui::Transform* pOut) = 0;
    // The same as a 3-D placement (by default the plane's placement).
    virtual bool GetLocatorMatrix(const char* pszLocator, XMatrix43f* pOut);
};

// Null when the mesh cannot be made.
using FeAnimGraphicsFactory = FeAnimGraphics* (*)(const char* pszMesh);
// Null: the engine's mesh instances.
void FeSetAnimGraphicsFactory(FeAnimGraphicsFactory pfnFactory);

class FeGlobalAnimImpl
{
public:
    static constexpr int32_t kNoAnim = -1;

    FeGlobalAnimImpl(const char* pszMesh, const char* pszLocator);
    virtual ~FeGlobalAnimImpl();
    FeGlobalAnimImpl(const FeGlobalAnimImpl&) = delete;
    FeGlobalAnimImpl& operator=(const FeGlobalAnimImpl&) = delete;

    // True while the clip plays. A clip still running is reported and
    // stopped first; the mesh is made on first use (false when it cannot
    // be). A started clip locks every user's input until it ends.
    bool PlayAnim(const char* pszClip, const Gui::BaseItem& screenItem);
    // True while the clip plays: the item is pumped again and placed at the
    // locator. At the end (or without the locator) the item's placement is
    // cleared and input unlocked. False with no clip.
    bool Update(const Gui::BaseItem& screenItem);
    // Stops a running clip at once and unlocks input.
    void StopAnim();
    // Stops the clip and lets the mesh go (it is made again on first use):
    // a pop-up that outlives the front end holds no instance of the
    // resources the front end leaves.
    void ReleaseMesh();
    bool IsAnimPlaying() const { return m_AnimId != kNoAnim; }
    bool HasMesh() const { return m_AnimMesh != nullptr; }

    // The 32-bit word a pop-up's item carries to find its owner again; the
    // word of a pop-up that has gone finds nothing.
    uint32_t GetUserData() const { return m_UserData; }
    static FeGlobalAnimImpl* FromUserData(uint32_t uUserData);

protected:
    FeAnimGraphics* m_AnimMesh = nullptr; // owned
    int32_t m_AnimId = kNoAnim;
    XString m_MeshName;
    XString m_LocatorName;

private:
    uint32_t m_UserData = 0;
};

// The front end's screen stack as far as pop-ups use it (the front end's
// through FeFrontEndHooks, else a list of their own): the parent's child
// of that name goes on top (32 entries at most, more is reported).
void FePushPopupScreen(const Gui::ListItem& parent, Gui::Hash name);
// Removes the top entry when it is the item of that name.
void FePopPopupScreen(Gui::Hash name);
uint32_t FeGetScreenDepth();
Gui::BaseItemImpl* FeGetScreen(uint32_t uIndex);
