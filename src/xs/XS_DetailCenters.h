// The update-detail-centres action: recomputes the "Center" of every detail
// switch from the geometry below it. The bounds of the whole graph are
// brought up to date first; then each switch gets the root-space centre of
// the bound sphere of the last shape visited below it, less the translation
// of the switch's own place: a centre in a frame parallel to the root's,
// placed at the switch's node.
#pragma once

#include "xctr/XAction.h"
#include "xmath/XMatrix.h"
#include "xmath/XVector3.h"

inline constexpr GUID CLSID_XUpdateDetailCentersAction = {0x2A86E4C1, 0x57DF, 0x4B30, {0x91, 0x0E, 0x6C, 0xB2, 0x48, 0x3D, 0xF5, 0x17}};
inline constexpr GUID IID_IXUpdateDetailCenters = {0xD06B3F72, 0x1C8E, 0x4A59, {0xB7, 0x43, 0x05, 0xE9, 0x9A, 0x6F, 0x21, 0xC8}};

class IXUpdateDetailCenters : public IXAction
{
};
QOR_DECLARE_IID(IXUpdateDetailCenters, IID_IXUpdateDetailCenters);

class XUpdateDetailCentersAction : public QorActionImpl<IXUpdateDetailCenters>
{
    QOR_DECLARE_CLASS_KIND(XUpdateDetailCentersAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XUpdateDetailCentersAction)
        QOR_INTERFACE_ENTRY(IXUpdateDetailCenters)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    static XUpdateDetailCentersAction* Create();

    // Updates the bounds of the graph, then starts from the identity.
    HRESULT Begin(XContainer* pRoot) override;

    // From the visited node's coordinates to the root's.
    XMatrix43f m_Transform{};
    // Root-space centre of the last shape visited; a new action has none
    // (the origin), and a switch with no shape below it gets the centre of
    // the shape visited before it.
    XVector3f m_LastCenter{};
};
