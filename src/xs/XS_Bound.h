// The bound action: recomputes the bounds stored in a scene graph, bottom
// up. Every node it reaches gets its bound sphere ("Bounds"), geometry sets
// and interior nodes their "BoundBox", and the action grows a total box of
// everything reached, in the space of the root.
//
// Each method leaves the bound of what it visited as the action's current
// sphere; the container above merges or transforms it. After Apply,
// GetSphere is the root's sphere in the space of the root's parent and
// GetTotalBox the box of all geometry reached. Every core's children are
// reached (switches, selectors and traversal masks included).
#pragma once

#include <cstdint>

#include "xctr/XAction.h"
#include "xmath/XBound.h"
#include "xmath/XMatrix.h"

inline constexpr GUID CLSID_XBoundAction = {0xE485FC77, 0xD29A, 0x4FEB, {0xA7, 0x12, 0x3A, 0x9D, 0xF4, 0x56, 0x62, 0xAC}};
inline constexpr GUID IID_IXBoundAction = {0x2F7B81D4, 0x6C35, 0x4E0A, {0x9D, 0x17, 0x58, 0xC2, 0x3B, 0xE6, 0x0A, 0x91}};

class IXBoundAction : public IXAction
{
public:
    // One held object that the bound computation itself does not use.
    virtual HRESULT SetReference(IXUnknown* pObject) = 0;
    virtual IXUnknown* GetReference() = 0;
    virtual const XBoundSphere& GetSphere() = 0;
    // The box of the last geometry, in its own space.
    virtual const XBoundBox& GetBox() = 0;
    virtual const XBoundBox& GetTotalBox() = 0;
    // Current sphere := the sphere moved by the matrix (it may be the
    // current sphere itself).
    virtual HRESULT TransformSphere(const XBoundSphere& sphere, const XMatrix43f& matrix) = 0;
    // Current sphere := the sphere; local box := the box around it.
    virtual HRESULT SetSphere(const XBoundSphere& sphere) = 0;
    // Local box := the box; current sphere := the sphere around it.
    virtual HRESULT SetBox(const XBoundBox& box) = 0;
    // Total box := its union with the box.
    virtual HRESULT GrowTotalBox(const XBoundBox& box) = 0;
    virtual const XMatrix43f& GetMatrix() = 0;
    // Accumulated := matrix × accumulated (the given matrix applies first).
    virtual HRESULT MultiplyMatrix(const XMatrix43f& matrix) = 0;
    virtual HRESULT SetMatrix(const XMatrix43f& matrix) = 0;
};
QOR_DECLARE_IID(IXBoundAction, IID_IXBoundAction);

class XBoundAction : public QorActionImpl<IXBoundAction>
{
    QOR_DECLARE_CLASS_KIND(XBoundAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XBoundAction)
        QOR_INTERFACE_ENTRY(IXBoundAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    XBoundAction();
    ~XBoundAction() override;

    // A new action made through the central registry (one reference), or
    // null.
    static XBoundAction* Create();

    HRESULT Begin(XContainer* pRoot) override;
    HRESULT SetReference(IXUnknown* pObject) override;
    IXUnknown* GetReference() override { return m_pReference; }
    const XBoundSphere& GetSphere() override { return m_Sphere; }
    const XBoundBox& GetBox() override { return m_Box; }
    const XBoundBox& GetTotalBox() override { return m_TotalBox; }
    HRESULT TransformSphere(const XBoundSphere& sphere, const XMatrix43f& matrix) override;
    HRESULT SetSphere(const XBoundSphere& sphere) override;
    HRESULT SetBox(const XBoundBox& box) override;
    HRESULT GrowTotalBox(const XBoundBox& box) override;
    const XMatrix43f& GetMatrix() override { return m_Matrix; }
    HRESULT MultiplyMatrix(const XMatrix43f& matrix) override;
    HRESULT SetMatrix(const XMatrix43f& matrix) override;

    // Scales of 16-bit programmable positions (x, y, z and one unused),
    // from a shader's "deQuantValues" uniform; 1 for each otherwise.
    float m_afDequant[4] = {1.0f, 1.0f, 1.0f, 1.0f};

private:
    XBoundSphere m_Sphere;
    XBoundBox m_Box;
    XBoundBox m_TotalBox;
    XMatrix43f m_Matrix;
    IXUnknown* m_pReference = nullptr;
};
