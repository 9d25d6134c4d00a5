// The externalise action: prepares a graph to be written without its
// texture images. Each texture map's image is replaced by an external
// reference named after the image (which keeps the image as its resolved
// target), and the targets of external references can be dropped.
#pragma once

#include <cstdint>

#include "xbase/QorPtr.h"
#include "xs/XS_GraphFilter.h"

inline constexpr GUID CLSID_XExternalizeAction = {0xB2F85E19, 0x6D03, 0x4A8C, {0x87, 0x4E, 0x1F, 0xA9, 0x52, 0x3C, 0xE0, 0x7D}};
inline constexpr GUID IID_IXExternalizeAction = {0x17C4A39E, 0xE2B5, 0x4063, {0xBD, 0x91, 0x68, 0x0C, 0xF4, 0x3A, 0x25, 0xB8}};

enum XExternalizeOptions : uint32_t
{
    // Texture maps get external references in place of their images.
    kExternalizeTextures = 0x01,
    // External references met in the walk drop their resolved targets.
    kExternalizeClearTargets = 0x02,
};

class IXExternalizeAction : public IXGraphFilterAction
{
public:
    virtual HRESULT SetExternalizeOptions(uint32_t uOptions) = 0;
};
QOR_DECLARE_IID(IXExternalizeAction, IID_IXExternalizeAction);

class XExternalizeAction : public QorActionImpl<IXExternalizeAction>
{
    QOR_DECLARE_CLASS_KIND(XExternalizeAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XExternalizeAction)
        QOR_INTERFACE_ENTRY(IXExternalizeAction)
        QOR_INTERFACE_ENTRY(IXGraphFilterAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    static XExternalizeAction* Create();

    HRESULT AttachObject(IXUnknown* pObject) override;
    IXUnknown* GetAttachedObject() override { return m_pAttached.Get(); }
    HRESULT SetExternalizeOptions(uint32_t uOptions) override;

    uint32_t m_uOptions = kExternalizeTextures;

private:
    QorPtr<IXUnknown> m_pAttached;
};
