// The toy manager: the one object that creates every toy from the toy
// groups, keeps them in a fixed table of 128, shows and hides them by layer
// or by toy ID, changes their moods for the menus, and keeps the front
// end's variable store that mood steps read and write.
//
// The front end's manager (CreateFrontEnd) loads every front-end toy group
// and has the variable store. A match's background makes an in-game manager
// (CreateInGame) named after its theme, which loads only the game toy groups
// of that theme and "ALLGAME", skips cameras and has no variable store.
//
// Every toy is a child of the manager in the game task tree as well as an
// entry of the table, so the tree updates and snapshots it.
#pragma once

#include <cstdint>

#include "grubs/framework/TaskObject.h"
#include "script/ScriptDatum.h"
#include "xbase/QorPtr.h"
#include "xbase/XString.h"
#include "xbase/XTypes.h"
#include "xmath/XVector3.h"

class SceneScript;
class ToyBase;

class ToyMan : public BaseManager
{
    QOR_DECLARE_TASK_CLASS(ToyMan, XEntityClass)

public:
    static constexpr uint32_t kMaxToys = 128;
    // The buffer that remembers the front end's last layer, and the longest
    // element of a toy ID list.
    static constexpr uint32_t kLastLayerSize = 64;
    static constexpr uint32_t kIdBufferSize = 256;
    // The own block: in-game flag, toy count, current layer, name.
    static constexpr uint32_t kBlockSize = 1 + 4 + 4 + 4;
    // The mood the scene's grubs take when a menu opens over their scene
    // (the data build checks that it exists).
    static constexpr const char* kMenuOpenedMood = "MenuOpened";

    ToyMan();
    ~ToyMan() override;
    static ToyMan* GetInstance() { return c_pTheInstance; }

    static ToyMan* CreateFrontEnd();
    static ToyMan* CreateInGame(const char* pszBackground);
    static void Destroy();

    // Loads the toys of the selected toy row.
    void Initialise() override { LoadToys(); }
    int32_t Reserved() override { return 3; }
    // A pending uniform refresh shows the toys tagged "ChangeUniformToy".
    int32_t LogicalUpdate(uint32_t uClock) override;
    int32_t GraphicalUpdate(uint32_t) override { return 0; }
    void Shutdown() override;
    uint32_t GetDataSize() override { return kBlockSize + TaskObject::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;

    void LoadToys();
    HRESULT AddToy(ToyBase* pToy);

    // The first toy in slot order matching the ID (mode 1: active ones
    // only); -1 when none.
    int32_t FindToyIndex(const char* pszId, uint32_t uMode);
    // From slot *pCursor upward, the next matching toy; the cursor is left
    // after it.
    ToyBase* FindNextToy(uint32_t* pCursor, const char* pszId, bool bActiveOnly);
    ToyBase* FindNextToyOfType(uint32_t* pCursor, uint32_t uMask, bool bActiveOnly);
    ToyBase* GetToy(uint32_t uIndex, bool bActiveOnly);
    // S_OK for an empty slot, an all-layers toy or one of the current
    // layer; S_FALSE for another layer's toy.
    HRESULT CheckToyLayer(uint32_t uIndex);
    HRESULT GetToyHandle(uint32_t uIndex, uint32_t* puHandle);
    HRESULT GetToyPosition(const char* pszId, XVector3f* pPosition);
    uint32_t GetToyCount() const { return m_ToyCount; }

    // Layers: one is shown at a time.
    void SetLayer(const char* pszName);
    void HideLayer();
    XString GetLayerName() const;
    static void ClearLastLayer();
    static const char* GetLastLayer();
    void HideForegroundToys();
    // A menu opened over the scene (a screen change that keeps the
    // region): the grubs shown there that follow moods react at once (mood
    // kMenuOpenedMood).
    void ReactToMenu();

    void RefreshToysById(const char* pszId);
    void HideToysById(const char* pszId);
    bool AreToysRunning(const char* pszId);
    bool AreMoodyToysShown(const char* pszId);
    bool AreToysInMood(const char* pszId, const char* pszMood);
    // What the menus ask: a matching toy is in the table and active; every
    // active matching moody toy is idle; layer changes are never pending.
    bool IsToyReady(const char* pszId);
    bool IsToyIdle(const char* pszId);
    bool IsBusy() const { return false; }

    // Moods by comma-separated toy ID lists. Mode 0 reaches only the toys
    // available to moods, mode 1 all of them (and interrupts them).
    HRESULT ChangeMoods(const char* pszIdList, const char* pszMood, const char* pszActivator, uint32_t uMode);
    HRESULT SetDefaultMoods(const char* pszExcludeList, const char* pszIdList, const char* pszMood);

    // The variable store (front end only).
    bool HasVariableStore() const { return m_pVariableStore != nullptr; }
    HRESULT GetVariableText(const char* pszName, XString* pValue);
    HRESULT GetVariableFloat(const char* pszName, double* pfValue);
    HRESULT CreateVariable(const char* pszName, const char* pszValue);
    HRESULT SetVariable(const char* pszName, const char* pszValue);
    HRESULT AddToVariable(const char* pszName, double fAmount);
    // The value without a report when missing (the mood steps' look-up).
    bool PeekVariableText(const char* pszName, XString* pValue) const;
    const Script::Datum* GetVariableStore() const { return m_pVariableStore; }

    // True when any component differs from the stored one.
    bool SetHighlightPosition(float x, float y, float z);
    XVector3f GetHighlightPosition() const { return m_Highlight; }
    void SetName(const char* pszName);
    XString GetName() const;
    bool IsInGame() const { return m_InGame != 0; }
    // The front end's current local player; a change refreshes the
    // uniform toys at the next step.
    void SetCurrentPeep(uint32_t uPeep);
    bool IsUniformRefreshPending() const { return m_RefreshPending != 0; }
    // A gamer's settings were loaded for the GUI user (-1: none): with a
    // front-end manager, a user other than the last load's marks the
    // uniform toys for refresh.
    static void OnGamerLoaded(int32_t nGuiUser);
    // Moves the camera of the pass "PostProcess:CombineLayers".
    static void NudgeCombineLayersCamera(float fDz, float fDx);

    // The render pipeline's scene script whose clearing passes HideLayer
    // switches on: the renderer's by default; tests give their own.
    static void SetSceneScriptSource(SceneScript* (*pfnSource)());

private:
    static ToyMan* Create(bool bInGame, const char* pszName);
    template <class Toy, class Record>
    HRESULT AddToyOfClass(uint32_t uGroup, HRESULT (*pfnRead)(uint32_t, Record*),
                          void (*pfnCopy)(Toy*, const Record&));
    int32_t FindVariable(const char* pszName, bool* pbFound) const;
    void ReleaseVariableStore();
    template <class Body>
    void ForEachListed(const char* pszList, Body&& body);

    static ToyMan* c_pTheInstance;

    uint8_t m_RefreshPending = 0;
    Script::Datum* m_pVariableStore = nullptr; // one reference
    QorPtr<ToyBase> m_pToys[kMaxToys];
    uint8_t m_InGame = 0;
    uint32_t m_ToyCount = 0;
    uint32_t m_Layer = ~0u;
    uint32_t m_Name = ~0u;
    XVector3f m_Highlight = {0.0f, 0.0f, 0.0f};
};
