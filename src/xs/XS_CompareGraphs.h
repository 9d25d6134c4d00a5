// The compare-graphs action: whether the graph it is applied to equals a
// reference graph, walked in lock-step field by field.
//
//     XCompareGraphsAction* pCompare = XCompareGraphsAction::Create();
//     pCompare->SetReferenceGraph(pOther);
//     bool bEqual = pCompare->Apply(pRoot) == 0;
//     pCompare->Release();
//
// Deep mode follows references and compares what they point to; shallow
// mode wants references to the very same objects. Fields that are not
// archived never make two objects different, and disabled depth, stencil
// and (shareable) alpha tests are equal whatever their other settings.
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/QorPtr.h"
#include "xctr/XAction.h"
#include "xctr/XContainer.h"

inline constexpr GUID CLSID_XCompareGraphsAction = {0x0970CDCA, 0xE0E8, 0x4EC2, {0x96, 0x4B, 0xFB, 0xFE, 0x2B, 0x9B, 0xDD, 0x1F}};
inline constexpr GUID IID_IXCompareGraphsAction = {0x3B9E62D1, 0x7A04, 0x4C58, {0xA1, 0x6D, 0x52, 0xE8, 0x0F, 0x93, 0xB4, 0x27}};

enum XCompareMode : int32_t
{
    kCompareDeep = 0,
    kCompareShallow = 1,
};

class IXCompareGraphsAction : public IXAction
{
public:
    // Holds a reference to the root to compare against.
    virtual HRESULT SetReferenceGraph(XContainer* pRoot) = 0;
    virtual HRESULT SetCompareMode(int32_t nMode) = 0;
    virtual int32_t GetCompareMode() = 0;
};
QOR_DECLARE_IID(IXCompareGraphsAction, IID_IXCompareGraphsAction);

class XCompareGraphsAction : public QorActionImpl<IXCompareGraphsAction>
{
    QOR_DECLARE_CLASS_KIND(XCompareGraphsAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XCompareGraphsAction)
        QOR_INTERFACE_ENTRY(IXCompareGraphsAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    static XCompareGraphsAction* Create();

    // 0 equal, 1 different, or a negative failure (no reference graph:
    // E_POINTER).
    HRESULT Begin(XContainer* pRoot) override;
    HRESULT SetReferenceGraph(XContainer* pRoot) override;
    HRESULT SetCompareMode(int32_t nMode) override;
    int32_t GetCompareMode() override { return m_nMode; }

    // Compares the object with its counterpart, the top of the reference
    // stack.
    HRESULT CompareWithReference(XContainer* pObject);

    QorPtr<XContainer> m_pReference;
    int32_t m_nMode = kCompareDeep;
    // The objects of the reference graph and of the applied graph being
    // compared, from the roots down.
    std::vector<XContainer*> m_ReferenceStack;
    std::vector<XContainer*> m_VisitStack;
};
