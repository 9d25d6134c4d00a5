// The clip library that mesh instances play: the animated attributes
// shared by all clips, and per clip its name, length and key curves.
//
// Archives hold it in the "culled" layout: each clip keeps only the curves
// that animate something, each tagged with the attribute it drives, in
// increasing attribute order. The older "full" layout (one curve per
// attribute in every clip) is read too and culled as it is read: channels
// that do not contribute or have no keys are dropped, and a clip left with
// none is dropped whole (later clips move down one index). A library built
// in memory in the full layout is culled by Optimise before it is written.
//
// Every count, index and attribute number read from an archive is checked
// against the stream and the library before it is used; a library that
// fails a check is left empty and the read fails.
#pragma once

#include <vector>

#include "anim/IXAnim.h"
#include "anim/XAnimCurve.h"
#include "xbase/QorObject.h"

// One animated attribute (the run-time form of one XAttributeMap entry).
struct XAnimAttributeDesc
{
    XString NodePath;
    uint8_t Field = 0;
    uint8_t SubEntry = 0;
    uint16_t Flags = 0;
};

class XAnimClipLibrary : public QorObject<IXAnimClipLibrary, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XAnimClipLibrary)
    QOR_BEGIN_INTERFACE_MAP(XAnimClipLibrary)
        QOR_INTERFACE_ENTRY(IXAnimClipLibrary)
        QOR_INTERFACE_ENTRY(IXSerializable)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    // The highest component a binding can address: components are bits of
    // a 32-bit mask.
    static constexpr uint32_t kMaxComponents = 32;

    XAnimClipLibrary() = default;
    ~XAnimClipLibrary() override = default;

    // Culled layout only: E_NOTIMPL (after a report) for a library that was
    // never culled.
    HRESULT Write(IXObjectOutputStream* pStream) override;
    HRESULT Read(IXObjectInputStream* pStream) override;

    const XAnimLibInfo* GetLibraryInfo() override { return &m_LibInfo; }
    const XAnimClipInfo* GetClipInfo(uint32_t nClip) override;

    // The body of the culled layout (after the name).
    HRESULT ReadCulled(IXObjectInputStream* pStream);
    // Attributes are set before any clip exists.
    void SetAttributeCount(uint32_t n);
    void SetClipCount(uint32_t n);
    void GetName(XString* pName) const { *pName = m_LibInfo.Name; }
    void SetName(const XString& name) { m_LibInfo.Name = name; }
    XAnimAttributeDesc* GetAttribute(uint32_t nIndex);
    // Appends a clip of nCount default curves (or one per attribute); the
    // new curve array goes through ppCurves.
    void AddClipCurves(const XAnimClipInfo& info, std::vector<XAnimCurve>** ppCurves, uint32_t nCount);
    void AddClip(const XAnimClipInfo& info, std::vector<XAnimCurve>** ppCurves);
    // Sorts the attributes by path, field and component, and every clip's
    // curves with them. A reorder needs the full layout: a library whose
    // clips do not each hold one curve per attribute is refused (E_FAIL).
    HRESULT SortAttributes();
    // Sorts the clips by name.
    void SortClips();
    // Sorts, shares equal path strings and culls: ready for Write.
    HRESULT Optimise();

    bool IsCulled() const { return m_bCulled; }
    uint32_t GetClipCount() const { return static_cast<uint32_t>(m_ClipInfoArray.size()); }
    uint32_t GetAttributeCount() const { return static_cast<uint32_t>(m_Attributes.size()); }
    // The clip's curves, or null past the last clip.
    std::vector<XAnimCurve>* GetClipCurves(uint32_t nClip)
    {
        return nClip < m_ClipCurves.size() ? &m_ClipCurves[nClip] : nullptr;
    }

private:
    // The attributes, then the clip count that follows them.
    HRESULT ReadAttributes(IXObjectInputStream* pStream, uint32_t* pnClips);
    HRESULT ReadFull(IXObjectInputStream* pStream);
    void Clear();

    std::vector<XAnimAttributeDesc> m_Attributes;
    std::vector<XAnimClipInfo> m_ClipInfoArray;
    std::vector<std::vector<XAnimCurve>> m_ClipCurves;
    XAnimLibInfo m_LibInfo;
    bool m_bCulled = false;
};
