// The render-state manager: decides which render-state attributes reach the
// graphics API and when.
//
// Every attribute class has a kind (its attribute index) from the attribute
// kind map (XS_Attributes.h). For each kind the process keeps one default
// attribute (XStateManagerSingleton); a draw action's XStateManager keeps,
// per kind, its default (the process-wide one, or an override composed in)
// and the attribute it last applied. A shape's attributes are applied only
// when they are not the one last applied for their kind or have been edited
// since (their changed bit); every kind the shape leaves out gets its
// default back, again only when needed. Texture stages are tracked the same
// way, one entry per stage.
//
// Identity decides, not value: two attribute objects with equal fields are
// both applied. Attributes are applied through the draw action's dispatch
// method for their class, so this code never touches the graphics API.
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/QorSingletonClass.h"
#include "xbase/sigslot.h"
#include "xs/IXStateManager.h"

class IXAction;
class QorClass;
class XActionBase;
class XAttribute;
class XContainer;
class XTextureStage;

// The process-wide part: one default attribute per kind and one default
// texture stage. Defaults are made when their kind is first needed after a
// container class was added, never on the draw path otherwise.
class XStateManagerSingleton : public sigslot::has_slots<>
{
public:
    // Internal flag bits the manager uses: defaults are marked; an
    // attribute marked absent is skipped as if the shape had not set it.
    static constexpr uint8_t kFlagDefault = 0x01;
    static constexpr uint8_t kFlagAbsent = 0x04;

    // The one instance, made on first use.
    static XStateManagerSingleton* Get();
    // Ends the instance: its defaults are released (the unit's stop).
    static void Destroy();

    // The number of kinds in use, kind 0 included.
    static uint32_t c_nAttributeCount;

    // The kind of a container class (the kind map's answer).
    static uint8_t GetAttributeIndex(uint32_t nCtrId);
    // The default of a kind; null for kind 0 and, reported
    // ("nAttrId < m_Default.size()"), for a kind past the table.
    XAttribute* GetDefaultState(uint32_t nAttrId);
    XTextureStage* GetDefaultStage() const { return m_pDefaultStage; }

    // Makes the defaults of kinds handed out since the last call and grows
    // every manager's tables to match; does nothing when no class was
    // added since.
    void Sync();

private:
    XStateManagerSingleton();
    ~XStateManagerSingleton() override;
    void OnClassAdded(uint32_t nCtrId);
    void OnIdsChanged();

    std::vector<XAttribute*> m_Default; // one reference each; entry 0 empty
    XTextureStage* m_pDefaultStage = nullptr;
    bool m_bStale = true;
};

inline constexpr GUID CLSID_XStateManager = {0x94EE9F3E, 0x30B5, 0x4D3D, {0x9B, 0x5F, 0x4F, 0xAC, 0x86, 0x69, 0x65, 0xAD}};

// The cache one draw action uses (a registry singleton).
class XStateManager : public QorObject<IXStateManager, QOR::OnHeap>
{
    QOR_DECLARE_SINGLETON_CLASS(XStateManager)
    QOR_BEGIN_INTERFACE_MAP(XStateManager)
        QOR_INTERFACE_ENTRY(IXStateManager)
    QOR_END_INTERFACE_MAP()

public:
    // The per-call mask has one bit per kind.
    static constexpr uint32_t kMaxAttributeCount = 32;

    XStateManager();
    ~XStateManager() override;

    // Binds the manager to a draw action: its dispatch part applies
    // attributes and stages. Takes the process-wide defaults, one stage.
    HRESULT SetAction(IXAction* pAction, XActionBase* pActionBase);
    // n stages, each defaulting to the default stage; stages already
    // applied are kept.
    HRESULT ResizeStageStates(uint32_t nStages);
    // The defaults become the process-wide ones overridden by the given
    // attributes (a later one of the same kind wins). What was applied is
    // left alone: the new defaults arrive with the next shape that leaves
    // their kind out.
    HRESULT ComposeStates(XAttribute* const* ppAttributes, uint32_t nCount) override;
    // The defaults as composed, one per kind (entry 0 empty): the draw
    // action's state set.
    XAttribute* const* GetStateSet(uint32_t* pnCount) override;
    // Applies one shape's attributes and puts back the defaults of the
    // kinds it leaves out, each only when needed. Dispatch results are not
    // examined.
    HRESULT ApplyStates(XAttribute* const* ppAttributes, uint32_t nCount);
    // Applies one stage attribute when it is not the one applied; its
    // dispatch result, else 0. A stage past the count does nothing.
    HRESULT SetStageState(XTextureStage* pStage, uint32_t nStage);
    HRESULT InvalidateFirstStage();
    // The next attribute of the class is applied even if it is the one
    // applied before (API state was changed behind the manager's back).
    HRESULT Invalidate(QorClass* pClass);
    // Puts every default back; the first negative dispatch result stops it.
    HRESULT RestoreDefaults();
    // Forgets what was applied for every kind (API state was changed behind
    // the manager's back), so the next apply of each kind reaches the API.
    void ForgetApiStates();
    // The draw action the manager is bound to (null: none).
    IXAction* GetAction() const { return m_pAction; }
    // Advances with every dispatch and with every change to what the
    // manager holds as applied or default: equal epochs mean applying the
    // same attributes again changes nothing.
    uint32_t GetEpoch() const { return m_uEpoch; }

    // What was last applied for a kind / a stage (null: apply again).
    XContainer* GetApiState(uint32_t nAttrId) const;
    XContainer* GetApiStageState(uint32_t nStage) const;
    uint32_t GetStageCount() const { return static_cast<uint32_t>(m_DefaultStageState.size()); }

    // Grows the kind tables to n entries (new defaults taken, applied state
    // empty); called by the singleton when kinds are added.
    void GrowTables(uint32_t nCount);
    // Empties every entry: the process-wide defaults are going away, and
    // what was applied is unknown from now on.
    void ForgetDefaults();
    XStateManager* GetNext() const { return m_pNext; }
    static XStateManager* GetFirst() { return c_pFirst; }

private:
    HRESULT Dispatch(XContainer* pAttribute);

    IXAction* m_pAction = nullptr;
    XActionBase* m_pActionBase = nullptr;
    XStateManager* m_pNext = nullptr;
    std::vector<XAttribute*> m_DefaultState;
    std::vector<XTextureStage*> m_DefaultStageState;
    std::vector<XAttribute*> m_ApiState;
    std::vector<XTextureStage*> m_ApiStageState;
    uint32_t m_uEpoch = 0;

    static XStateManager* c_pFirst;
};

// The registry's state manager (made on first request); no reference added.
XStateManager* QorGetStateManager();
