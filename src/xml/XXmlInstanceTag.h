// Instance tags: the id an object should get in an XML archive.
//
// A tag is not reference counted: AddRef does nothing, Release destroys it,
// and whoever releases it frees it. The writer asks its tag source for an
// object's tag while tagging is on (the "XXml.TaggingEnabled" key).
#pragma once

#include <map>

#include "xbase/IXUnknown.h"
#include "xbase/QorObject.h"
#include "xbase/XString.h"
#include "xml/XXmlObjectOut.h"

class XmlInstanceTag : public IXUnknown
{
public:
    XmlInstanceTag() = default;
    explicit XmlInstanceTag(const XString& strTag) : m_strTag(strTag) {}

    HRESULT QueryInterface(REFGUID, void** ppv) override
    {
        if (ppv)
            *ppv = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return 0; }
    uint32_t Release() override
    {
        delete this;
        return 0;
    }

    XString m_strTag;
};

// A tag source that keeps one tag per object: attach with SetTag, and hand
// it to the writer with XXmlObjectOut::SetTagSource. It owns its tags.
class XXmlTagMap : public QorObject<IXXmlTagSource, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(XXmlTagMap)
    QOR_BEGIN_INTERFACE_MAP(XXmlTagMap)
        QOR_INTERFACE_ENTRY(IXXmlTagSource)
    QOR_END_INTERFACE_MAP()

public:
    ~XXmlTagMap() override;
    // Replaces (and releases) the object's previous tag.
    void SetTag(IXSerializable* pObject, const XString& strTag);
    XmlInstanceTag* GetInstanceTag(IXSerializable* pObject) override;

private:
    std::map<IXSerializable*, XmlInstanceTag*> m_Tags;
};

// The switch that the "XXml_tagging" module sets when the unit starts.
extern bool g_bXXmlTaggingEnabled;
