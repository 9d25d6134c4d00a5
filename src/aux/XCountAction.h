// The count action: counts the nodes and triangles of a scene graph.
// Interior nodes, group cores and leaf nodes count as nodes (shapes do not);
// triangle lists and strips, indexed or not, add their triangles.
#pragma once

#include <cstdint>

#include "xctr/XAction.h"

inline constexpr GUID CLSID_XCountAction = {0x41D7B0E8, 0x8C23, 0x4F6A, {0xAE, 0x15, 0x93, 0x6B, 0x2C, 0xD0, 0x7E, 0x58}};
inline constexpr GUID IID_IXCountAction = {0xE5902C6B, 0x3A1D, 0x48F7, {0x96, 0xC8, 0x0D, 0x54, 0xE7, 0x21, 0xB3, 0x8A}};

class IXCountAction : public IXAction
{
public:
    // Interior nodes, cores and leaf nodes of the last application.
    virtual uint32_t GetNodeCount() = 0;
    virtual uint32_t GetTriangleCount() = 0;
};
QOR_DECLARE_IID(IXCountAction, IID_IXCountAction);

class XCountAction : public QorActionImpl<IXCountAction>
{
    QOR_DECLARE_CLASS_KIND(XCountAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XCountAction)
        QOR_INTERFACE_ENTRY(IXCountAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    static XCountAction* Create();

    HRESULT Begin(XContainer* pRoot) override;
    uint32_t GetNodeCount() override { return m_nInteriorNodes + m_nCores + m_nLeafNodes; }
    uint32_t GetTriangleCount() override { return m_nTriangles; }

    uint32_t m_nInteriorNodes = 0;
    uint32_t m_nCores = 0;
    uint32_t m_nLeafNodes = 0;
    uint32_t m_nTriangles = 0;
};
