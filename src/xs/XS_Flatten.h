// The flatten action: simplifies a scene graph in place for faster drawing.
//
// Option bit 1 folds the transforms of matrix cores into the vertex data
// below them: coordinates, normals, binormals and tangents are rewritten
// into new vertex sets and the folded cores are removed from their groups.
// Option bit 0 collapses chains of plain interior nodes: their children move
// up into the nearest node that must stay (the root, a group with a core, a
// bin or platform selector, a bin modifier). With both bits the graph is
// flattened twice, folding first and then collapsing the groups that lost
// their cores.
//
// Nodes that must change on the way to changed data may be shared with
// other graphs, so they are changed in shallow copies; the root is changed
// in place. The keep flag (bit 3 of a container's internal flags) on a
// matrix core or its group keeps that core, and the data below it is not
// transformed.
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/QorPtr.h"
#include "xctr/XContainer.h"
#include "xmath/XMatrix.h"
#include "xs/XS_Clone.h"
#include "xs/XS_GraphFilter.h"

inline constexpr GUID CLSID_XFlattenAction = {0x8D3A61F4, 0x0B97, 0x4E2C, {0xA5, 0x6E, 0x17, 0xC9, 0x40, 0xB8, 0x3F, 0xD2}};
inline constexpr GUID IID_IXFlattenAction = {0x4F62C0A9, 0xD815, 0x47B3, {0x9C, 0x04, 0xE1, 0x7B, 0x26, 0x5A, 0x93, 0x0E}};

enum XFlattenOptions : uint32_t
{
    kFlattenCollapse = 0x01,
    kFlattenFoldTransforms = 0x02,
};

class IXFlattenAction : public IXGraphFilterAction
{
public:
    virtual HRESULT SetFlattenOptions(uint32_t uOptions) = 0;
    virtual uint32_t GetFlattenOptions() = 0;
};
QOR_DECLARE_IID(IXFlattenAction, IID_IXFlattenAction);

class XFlattenAction : public QorActionImpl<IXFlattenAction>
{
    QOR_DECLARE_CLASS_KIND(XFlattenAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XFlattenAction)
        QOR_INTERFACE_ENTRY(IXFlattenAction)
        QOR_INTERFACE_ENTRY(IXGraphFilterAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    static XFlattenAction* Create();

    // Two passes when both option bits are set (see above), else one.
    HRESULT Apply(XContainer* pRoot) override;
    HRESULT Begin(XContainer* pRoot) override;
    HRESULT End(XContainer* pRoot) override;
    HRESULT AttachObject(IXUnknown* pObject) override;
    IXUnknown* GetAttachedObject() override { return m_pAttached.Get(); }
    HRESULT SetFlattenOptions(uint32_t uOptions) override;
    uint32_t GetFlattenOptions() override { return m_uOptions; }

    // Children collected from collapsed nodes, appended to the target's
    // children when the frame is popped.
    struct MoveFrame
    {
        std::vector<QorPtr<XContainer>> collected;
        QorPtr<XContainer> pTarget;
    };

    // The current transform and the matrix that turns directions with it
    // (the transpose of the inverse of its 3x3 part).
    XMatrix43f m_Transform{};
    XMatrix3f m_NormalMatrix{};
    void SetTransform(const XMatrix43f& transform);

    // A shallow copy of the object, or null when none could be made.
    QorPtr<XContainer> ShallowCopy(XContainer* pObject);

    uint32_t m_uOptions = 0;
    bool m_bMerged = false;
    bool m_bCoreFolded = false;
    bool m_bRoot = false;
    QorPtr<XContainer> m_pReplacement;
    std::vector<MoveFrame> m_MoveStack;

private:
    QorPtr<IXUnknown> m_pAttached;
    QorPtr<XCloneAction> m_pCloner;
};
