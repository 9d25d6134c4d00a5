// The transparency actions: they keep the transparency mode of drawable
// objects consistent, so that the cull-sort files each shape in the right
// bin. The mode is the 2-bit value in bits 1 and 2 of "Flags" of shaders,
// images, geometry sets, fonts and shapes: 0 opaque, 1 blended, 2
// alpha-tested.
//
// XUpdateTransparencyAction computes the modes bottom-up (image alpha,
// vertex colour alpha, blend modes) and re-points each simple-shaded shape
// to a variant of its shader whose mode matches the shape. Variants are
// made once per shader and application: entry i of the opaque, alpha-tested
// and blended lists are the three variants of one shader.
//
// XInitTransparencyAction gives each simple shader the render states its
// mode needs: alpha blending without depth writes when blended, an alpha
// test when alpha-tested. The attributes it sets are shared through the
// resource manager's attribute pool when there is one.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "xs/XS_GraphFilter.h"

class XAttribute;
class XSimpleShader;

inline constexpr GUID CLSID_XUpdateTransparencyAction = {
    0x763F5DE8, 0x42FC, 0x4F6E, {0x93, 0x3F, 0x5C, 0x6E, 0x22, 0x83, 0xA7, 0xE7}};
inline constexpr GUID IID_IXUpdateTransparencyAction = {
    0x4195D5EA, 0xCC8F, 0x436D, {0xA2, 0xEE, 0xF2, 0x5B, 0x5D, 0xDB, 0x8B, 0x8E}};
inline constexpr GUID CLSID_XInitTransparencyAction = {
    0xA95D417A, 0x95FE, 0x4F9A, {0x9B, 0x44, 0x4C, 0x3B, 0x5C, 0xD4, 0x0F, 0xF0}};
inline constexpr GUID IID_IXInitTransparencyAction = {
    0x0549A7D8, 0x070D, 0x4B8C, {0x8F, 0x77, 0x5C, 0x14, 0x85, 0xEC, 0xAD, 0x57}};

class IXUpdateTransparencyAction : public IXGraphFilterAction
{
public:
    // Marks every shader, geometry set, font and shape blended.
    virtual HRESULT SetForceBlended(uint8_t bForce) = 0;
    virtual uint8_t GetForceBlended() = 0;
};
QOR_DECLARE_IID(IXUpdateTransparencyAction, IID_IXUpdateTransparencyAction);

class IXInitTransparencyAction : public IXGraphFilterAction
{
};
QOR_DECLARE_IID(IXInitTransparencyAction, IID_IXInitTransparencyAction);

class XUpdateTransparencyAction : public QorGraphFilterActionImpl<IXUpdateTransparencyAction>
{
    QOR_DECLARE_CLASS_KIND(XUpdateTransparencyAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XUpdateTransparencyAction)
        QOR_INTERFACE_ENTRY(IXUpdateTransparencyAction)
        QOR_INTERFACE_ENTRY(IXGraphFilterAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    ~XUpdateTransparencyAction() override;

    // Both empty the variant lists.
    HRESULT Begin(XContainer* pRoot) override;
    HRESULT End(XContainer* pRoot) override;
    HRESULT SetForceBlended(uint8_t bForce) override;
    uint8_t GetForceBlended() override { return m_bForceBlended; }

    // The variant list of a mode (0, 1 or 2), for inspection.
    const std::vector<XSimpleShader*>& GetVariants(uint32_t uMode) const { return m_Variants[ListOf(uMode)]; }

    // Traversal state of the methods.
    uint32_t m_uMode = 0;
    uint8_t m_bForceBlended = 0;

    // The variant of the shader (stored mode uFrom) with mode uTo: found
    // through the list of uFrom, else made with its two siblings.
    XSimpleShader* GetVariant(XSimpleShader* pShader, uint32_t uFrom, uint32_t uTo);

private:
    // The lists are kept in the order opaque, alpha-tested, blended.
    static uint32_t ListOf(uint32_t uMode) { return uMode == 0 ? 0 : (uMode == 2 ? 1 : 2); }
    void ClearVariants();

    std::vector<XSimpleShader*> m_Variants[3]; // one reference each
    // Where each shader first stands in each list: lookups stay cheap on
    // scenes with many shaders. Only looked up, never walked.
    std::unordered_map<XSimpleShader*, uint32_t> m_Index[3];
};

class XInitTransparencyAction : public QorGraphFilterActionImpl<IXInitTransparencyAction>
{
    QOR_DECLARE_CLASS_KIND(XInitTransparencyAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XInitTransparencyAction)
        QOR_INTERFACE_ENTRY(IXInitTransparencyAction)
        QOR_INTERFACE_ENTRY(IXGraphFilterAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    XInitTransparencyAction();
    ~XInitTransparencyAction() override;

    enum SharedAttribute : uint32_t
    {
        kBlend,
        kOpaqueBlend,
        kNoDepthWrite,
        kSoftAlphaTest,
        kHardAlphaTest,
        kSharedCount,
    };
    XAttribute* GetShared(SharedAttribute e) const { return m_apShared[e]; }

    uint32_t m_uMode = 0;

private:
    XAttribute* m_apShared[kSharedCount] = {}; // one reference each
    XUpdateTransparencyAction* m_pUpdate = nullptr;
};
