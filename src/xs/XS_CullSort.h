// The cull-sort action: one walk of a scene graph that files every drawable
// that takes part (by group flags, visibility, masks, platform and detail
// selection, distance ranges) into shape bins, then sorts the bins and
// writes one display list in which each drawable follows exactly the state
// changes it needs: projection, view, world matrix and light scope.
//
// Per frame: ResetBins, bin set-up, Apply on each scene root, then
// SortAndBuild (possibly several times, for different bins) and the draw.
// Nothing is allocated per shape once the pools and bins have grown.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "xbase/XString.h"
#include "xctr/XAction.h"
#include "xmath/XMatrix.h"

class IXCamera;
class XContainer;
class XDisplayList;
class XLightScope;
class XMatrixEntry;
class XNode;
class XPsSkinShape;

inline constexpr GUID CLSID_XCullSortAction = {0xD85FB7E0, 0xD2DE, 0x436E, {0xBE, 0x28, 0xCA, 0xB7, 0xEE, 0xE6, 0xC4, 0xB5}};
inline constexpr GUID IID_IXCullSortAction = {0x2B7E40C9, 0x58A1, 0x4D36, {0x8F, 0x0B, 0x61, 0xC4, 0x9E, 0x27, 0xA3, 0x5D}};

// Bin sort modes.
enum XBinSortMode : uint32_t
{
    kBinSortStateKey = 0,    // ascending state key (shader, then uniforms)
    kBinSortBackToFront = 1, // descending distance: blended geometry
    kBinSortFrontToBack = 2, // ascending distance
    kBinSortNone = 3,        // traversal order
    kBinSortDisabled = 4,    // the bin takes nothing
};

// Geometry classes filed by shapes: bits 1-2 of "Flags" (1 is blended).
enum XGeomClass : uint32_t
{
    kGeomClassOpaque = 0,
    kGeomClassTransparent = 1,
    kGeomClassCount = 2,
};

class IXCullSortAction : public IXAction
{
public:
    // Filtered mode: sizes the display list for 2·n entries.
    virtual HRESULT ReserveDisplayList(uint32_t n) = 0;
    // A reference to the camera is held; a bin past the count fails.
    virtual HRESULT SetBinCamera(uint32_t nBin, IXCamera* pCamera) = 0;
    virtual IXCamera* GetBinCamera(uint32_t nBin) = 0;
    // 0 filtered (an XDisplayList), any other value unfiltered.
    virtual HRESULT SetDisplayListMode(uint32_t uMode) = 0;
    // Sorts the bins marked to render and builds the display list from
    // them; the list is the action's (no reference added).
    virtual XDisplayList* SortAndBuild() = 0;
    virtual HRESULT ResetBins() = 0;
    virtual HRESULT SetBinCount(uint32_t n) = 0;
    virtual uint32_t GetBinCount() = 0;
    // Bin and class indices out of range are refused and reported: setters
    // return E_INVALIDARG (SetBinCamera E_FAIL) and change nothing; getters
    // answer null, mode 4 (disabled) or bin 0.
    virtual HRESULT SetBinSortMode(uint32_t nBin, uint32_t uMode) = 0;
    virtual uint32_t GetBinSortMode(uint32_t nBin) = 0;
    virtual HRESULT SetGeomClassBin(uint32_t eClass, uint32_t nBin) = 0;
    virtual HRESULT SetPassTag(uint32_t uTag) = 0;
    virtual HRESULT GetPassTag(uint32_t* puTag) = 0;
    virtual uint32_t GetGeomClassBin(uint32_t eClass) = 0;
    // An absolute time in seconds, handed to particle effects.
    virtual HRESULT SetTimeStep(float fSeconds) = 0;
    virtual float GetTimeStep() = 0;
    virtual HRESULT SetScenePrepFunc(uint32_t nBin, XContainer* pFunc) = 0;
    virtual HRESULT SetSceneCleanupFunc(uint32_t nBin, XContainer* pFunc) = 0;
    virtual HRESULT SetAllScenesToRender(uint8_t uFlag) = 0;
    virtual HRESULT SetSceneToRender(uint32_t nBin, uint8_t uFlag) = 0;
    virtual float GetForcedDistance() = 0;
    // Non-zero: every entry's distance is this value.
    virtual HRESULT SetForcedDistance(float fDistance) = 0;
    virtual void SetName(const char* pszName) = 0;
};
QOR_DECLARE_IID(IXCullSortAction, IID_IXCullSortAction);

// One filed drawable. The matrix index and the light index share one word
// (16 bits, then 15); both limits are checked when an entry is made.
struct XCullSortEntry
{
    XNode* pDrawable;
    uint32_t uStateKey; // shader hash << 16 | uniform hash
    float fDistance;    // set when the bin is sorted
    uint32_t uIndices;  // world matrix index (bits 0-15), light index (bits 16-30)
    float fMinDistance;
    float fMaxDistance;
    uint8_t uFlags; // kDistanceLimited

    static constexpr uint8_t kDistanceLimited = 0x01;
    uint32_t GetMatrixIndex() const { return uIndices & 0xFFFFu; }
    uint32_t GetLightIndex() const { return (uIndices >> 16) & 0x7FFFu; }
};

class XCullSortAction : public QorActionImpl<IXCullSortAction>
{
    QOR_DECLARE_CLASS_KIND(XCullSortAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XCullSortAction)
        QOR_INTERFACE_ENTRY(IXCullSortAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    static constexpr uint32_t kMaxMatrixEntries = 1u << 16;
    static constexpr uint32_t kMaxLightScopes = 1u << 15;
    static constexpr uint32_t kMatrixPoolBlock = 512;
    static constexpr uint32_t kCameraPoolBlock = 32;
    static constexpr uint32_t kArenaBlockBytes = 8192;

    XCullSortAction();
    ~XCullSortAction() override;

    HRESULT Begin(XContainer* pRoot) override;
    HRESULT End(XContainer* pRoot) override;
    HRESULT ReserveDisplayList(uint32_t n) override;
    HRESULT SetBinCamera(uint32_t nBin, IXCamera* pCamera) override;
    IXCamera* GetBinCamera(uint32_t nBin) override;
    HRESULT SetDisplayListMode(uint32_t uMode) override;
    XDisplayList* SortAndBuild() override;
    HRESULT ResetBins() override;
    HRESULT SetBinCount(uint32_t n) override;
    uint32_t GetBinCount() override { return static_cast<uint32_t>(m_ShapeBinList.size()); }
    HRESULT SetBinSortMode(uint32_t nBin, uint32_t uMode) override;
    uint32_t GetBinSortMode(uint32_t nBin) override;
    HRESULT SetGeomClassBin(uint32_t eClass, uint32_t nBin) override;
    HRESULT SetPassTag(uint32_t uTag) override;
    HRESULT GetPassTag(uint32_t* puTag) override;
    uint32_t GetGeomClassBin(uint32_t eClass) override;
    HRESULT SetTimeStep(float fSeconds) override;
    float GetTimeStep() override { return m_fTime; }
    HRESULT SetScenePrepFunc(uint32_t nBin, XContainer* pFunc) override;
    HRESULT SetSceneCleanupFunc(uint32_t nBin, XContainer* pFunc) override;
    HRESULT SetAllScenesToRender(uint8_t uFlag) override;
    HRESULT SetSceneToRender(uint32_t nBin, uint8_t uFlag) override;
    float GetForcedDistance() override { return m_fForcedDistance; }
    HRESULT SetForcedDistance(float fDistance) override;
    void SetName(const char* pszName) override;

    // Apply for one of the caller's scene roots, kept between frames under
    // the slot: when every node the walk would read (structure, group flags
    // and visibility, matrices, shape flags and shaders) reads as it did at
    // the slot's last walk, the entries and world matrices that walk filed
    // are filed again without walking; otherwise the root is walked as Apply
    // walks it and, when it holds only kinds whose filing depends on nothing
    // else, kept for the next frame. The class bins, their disabled state and
    // the light scope in force are part of what must match.
    HRESULT ApplyKept(uint32_t nSlot, XContainer* pRoot);
    // Drops every kept walk (the next ApplyKept of each slot walks).
    void ForgetKept() { m_Kept.clear(); }
    // How many ApplyKept calls filed a kept walk instead of walking.
    uint32_t GetKeptReuseCount() const { return m_nKeptReuses; }

    const XString& GetName() const { return m_strName; }
    // The entries filed in the bin this frame (sorted after SortAndBuild).
    const std::vector<XCullSortEntry*>& GetBinEntries(uint32_t nBin) const;
    // The frame's world-matrix entries, in the order they were made.
    const std::vector<XMatrixEntry*>& GetMatrixList() const { return m_MatrixList; }
    // The frame's light scopes; element 0 is the default scope.
    const std::vector<XLightScope*>& GetLights() const { return m_Lights; }
    XLightScope* GetDefaultLightScope() const { return m_pDefaultLightScope; }
    // The display list the action owns (no reference added).
    XContainer* GetDisplayList() const { return m_pDisplayList; }

    // --- The traversal's state, used by the action's methods ---------------
    const XMatrix4f& GetCurrentMatrix() const { return *m_pCurrentMatrix; }
    // Runs the current group's children with the world matrix in force
    // replaced (the caller has already composed it with the current one).
    HRESULT PushMatrix(const XMatrix4f& world);
    // Files the drawable into the bin of the geometry class (through the
    // class map). A refused entry (a limit reached) is reported once a
    // frame and leaves the drawable out.
    void AddToClass(uint32_t eClass, XNode* pDrawable);
    void AddToBin(uint32_t nBin, XNode* pDrawable);

    XLightScope* m_pCurrentLightScope = nullptr;
    uint16_t m_uShaderHash = 0;
    uint16_t m_uUniformHash = 0;
    float m_fMinDistance = -1e38f;
    float m_fMaxDistance = 1e38f;
    bool m_bDistanceLimited = false;
    bool m_bSkeletonUpdate = true;
    XContainer* m_pLastSkeleton = nullptr;
    XPsSkinShape* m_pCurrentSkinShape = nullptr;
    uint32_t m_uPassTag = 0;
    float m_fTime = 0.0f;

private:
    struct ShapeBin
    {
        std::vector<XCullSortEntry*> entries;
        uint32_t uSortMode = kBinSortStateKey;
        uint32_t uPrevSortMode = kBinSortNone;
        IXCamera* pCamera = nullptr;
        IXCamera* pPrevCamera = nullptr;
        // How many of the entries are distance limited (the only ones a
        // bin sorted by state or not at all gives distances).
        uint32_t nLimited = 0;
        // Set when entries arrive; cleared by a sort. A bin that is clean,
        // in the same mode and under the same camera is not sorted again.
        bool bDirty = false;
        // The entries and their keys before the last sort by state, and its
        // result: the same entries with the same keys sort the same way, so
        // a bin filed alike frame after frame takes the result again.
        std::vector<XCullSortEntry*> sortedFrom, sortedTo;
        std::vector<uint32_t> sortedKeys;
    };
    // Sorts the bin's entries by state key as std::sort orders them.
    static void SortByState(ShapeBin& bin);
    // Pre-built containers handed out in order and rewound every frame.
    // Each holds one permanent reference besides the pool's own, so a stray
    // release elsewhere cannot free one while the pool still hands it out.
    class ContainerPool
    {
    public:
        ContainerPool(const GUID* pClassId, uint32_t nBlock) : m_pClassId(pClassId), m_nBlock(nBlock) {}
        ~ContainerPool();
        XMatrixEntry* Take();
        void Rewind() { m_nUsed = 0; }
        XMatrixEntry* At(uint32_t n) const { return m_Items[n]; }
        uint32_t GetUsed() const { return m_nUsed; }

    private:
        const GUID* m_pClassId;
        uint32_t m_nBlock;
        uint32_t m_nUsed = 0;
        std::vector<XMatrixEntry*> m_Items;
    };

    // One node a kept walk read, in the order the walk reached it, with the
    // values its method read.
    struct KeptNode
    {
        XContainer* pNode;
        XContainer* pRef;    // a group's core, a shape's shader
        uint32_t uCount;     // children, or the shader's attributes
        uint32_t uFlags;     // a shape's flags
        uint16_t uClassId;
        uint8_t uHeader;     // a group's header flag byte
        int8_t nVisible;
        uint32_t uIndex;     // first of the children kept, or the matrix kept
        // The children's array when kept: only prefetched, never read, so
        // it may be stale.
        const void* pChildArray;
        // How the record is compared (the node's kind, or a group kept
        // together with its matrix core and its one child, a shape).
        uint8_t uKind;
        bool bCoreTransform; // the core is a transform (it may be changed)
        uint16_t uCoreClassId, uShapeClassId;
        uint32_t uShapeFlags;
        uint32_t uAttributes; // the shape's shader's
        XContainer* pShape;
        XContainer* pShader;
    };
    struct KeptLayer
    {
        KeptLayer();
        XContainer* pRoot = nullptr;
        XLightScope* pScope = nullptr;
        uint8_t aClassBins[kGeomClassCount] = {};
        uint8_t aDisabled[kGeomClassCount] = {};
        uint16_t uShaderHash = 0, uUniformHash = 0;
        bool bValid = false;
        std::vector<KeptNode> nodes;
        std::vector<XMatrix43f> coreMatrices;
        std::vector<XContainer*> children;
        // What the walk filed: world matrices in order (entries of the
        // layer's own), and per class bin the entries, whose matrix indices
        // are those of the frame that filed them last (from nBase on).
        ContainerPool worldEntries;
        uint32_t nWorlds = 0;
        uint32_t nBase = 0;
        std::vector<XCullSortEntry> entries[kGeomClassCount];
        uint32_t anLimited[kGeomClassCount] = {};
    };
    // Records the nodes below p; false when one is of a kind a kept walk
    // cannot stand for.
    bool KeepNode(KeptLayer& kept, XContainer* p, XContainer* pGroup, uint32_t nDepth);
    bool KeepChildren(KeptLayer& kept, XContainer* pGroup, uint32_t nDepth);
    bool KeepGroupShape(KeptLayer& kept, KeptNode& now, uint32_t nDepth);
    bool KeepWalk(KeptLayer& kept, XContainer* pRoot);
    // Whether the graph under the root reads as the kept walk recorded it.
    bool SameGraph(const KeptLayer& kept, XContainer* pRoot);
    bool FileKept(KeptLayer& kept);
    std::vector<std::unique_ptr<KeptLayer>> m_Kept;
    uint32_t m_nKeptReuses = 0;

    XCullSortEntry* NewEntry();
    bool BinIndexValid(uint32_t nBin, const char* pszText) const;
    void UpdateDistances(ShapeBin& bin, bool bLimitedOnly);
    void ReportLimitOnce(bool& bReported, const char* pszText);
    void ReleaseBin(ShapeBin& bin);
    HRESULT ReplaceDisplayList(uint32_t uMode);

    std::vector<ShapeBin> m_ShapeBinList;
    std::vector<XContainer*> m_pScenePrepFunc;
    std::vector<XContainer*> m_pSceneCleanupFunc;
    std::vector<uint8_t> m_ScenesToRender;
    uint8_t m_GeomClassBins[kGeomClassCount] = {0, 1};

    XMatrix4f m_Identity;
    const XMatrix4f* m_pCurrentMatrix = nullptr;
    uint32_t m_uGeneration = 0;
    uint32_t m_uLastEntryGeneration = 0xFFFFFFFFu;

    std::vector<XMatrixEntry*> m_MatrixList;
    ContainerPool m_MatrixPool;
    ContainerPool m_ProjectionPool;
    ContainerPool m_ViewPool;

    // Sort entries: blocks of kArenaBlockBytes kept for the action's life.
    std::vector<XCullSortEntry*> m_ArenaBlocks;
    uint32_t m_nArenaUsed = 0;

    std::vector<XLightScope*> m_Lights;
    XLightScope* m_pDefaultLightScope = nullptr;
    uint32_t m_nLastLightIndex = 0;

    float m_fForcedDistance = 0.0f;
    XString m_strName;
    uint32_t m_uDisplayListMode = 0;
    XContainer* m_pDisplayList = nullptr;

    bool m_bMatrixLimitReported = false;
    bool m_bLightLimitReported = false;
};
