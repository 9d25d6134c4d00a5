// The convert-to-paper-animation action: turns a graph of flat textured
// cut-outs into a paper-clip library. Every locator group, and the first
// shape of every other group, becomes a paper piece with its positions and
// texture coordinates; the graph's images are packed into one texture page
// "PaperAnimTexPage" with a frame rectangle each; the library gets a shader
// that draws the page blended, and goes to the caller's collector under the
// name "PaperClipLibrary".
//
// One Apply runs three walks: the first widens 24-bit images to 32 bits
// (laying their levels out again), the second collects the images and packs
// the page, the third collects the pieces and builds the library. A graph
// of more pieces than the paper-clip player takes (64) is refused: no
// library is built and Apply fails. Images beyond 32, and beyond 8 per
// piece, are reported and left out.
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/QorPtr.h"
#include "xctr/XAction.h"

class XContainer;
class XGroup;
class XImage;
class XShape;
class XPaperClipLibrary;
class XPaperNode;

inline constexpr GUID CLSID_XConvertToPaperAnimAction = {
    0xB59AF8BC, 0xAAF7, 0x4D10, {0xA2, 0x73, 0x86, 0x23, 0x25, 0xF8, 0x53, 0xC1}};
inline constexpr GUID IID_IXConvertToPaperAnimAction = {
    0x0BDCB712, 0xF74B, 0x43AA, {0xB3, 0x9F, 0x8D, 0x05, 0x41, 0x66, 0x1B, 0xA0}};
// The type under which the finished library is handed to the collector.
inline constexpr GUID QOR_TYPE_PaperClipLibrary = {
    0x598307F6, 0x0657, 0x4054, {0x95, 0xD5, 0x0E, 0x18, 0x7D, 0xB1, 0xBA, 0x94}};
inline constexpr GUID IID_IXObjectCollector = {
    0x6C1F0E2B, 0x8A47, 0x4F3D, {0x9B, 0x52, 0x1E, 0x73, 0xC4, 0x08, 0xD6, 0x95}};

// Receives objects made by a conversion, each with a type and a name.
class IXObjectCollector : public IXUnknown
{
public:
    virtual HRESULT AddObject(const GUID& type, IXUnknown* pObject, const char* pszName) = 0;
};
QOR_DECLARE_IID(IXObjectCollector, IID_IXObjectCollector);

class IXConvertToPaperAnimAction : public IXAction
{
public:
    virtual HRESULT SetPageWidth(uint32_t uWidth) = 0;
    virtual HRESULT SetPageHeight(uint32_t uHeight) = 0;
    virtual HRESULT SetBorder(uint32_t uBorder) = 0;
    virtual HRESULT SetCollector(IXObjectCollector* pCollector) = 0;
};
QOR_DECLARE_IID(IXConvertToPaperAnimAction, IID_IXConvertToPaperAnimAction);

class XConvertToPaperAnimAction : public QorActionImpl<IXConvertToPaperAnimAction>
{
    QOR_DECLARE_CLASS_KIND(XConvertToPaperAnimAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XConvertToPaperAnimAction)
        QOR_INTERFACE_ENTRY(IXConvertToPaperAnimAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    static constexpr uint32_t kMaxImages = 32;
    static constexpr uint32_t kMaxSubTextures = 32;
    static constexpr uint32_t kMaxImagesPerNode = 8;

    XConvertToPaperAnimAction();
    ~XConvertToPaperAnimAction() override;

    HRESULT Apply(XContainer* pRoot) override;
    HRESULT Begin(XContainer* pRoot) override;
    HRESULT SetPageWidth(uint32_t uWidth) override;
    HRESULT SetPageHeight(uint32_t uHeight) override;
    HRESULT SetBorder(uint32_t uBorder) override;
    HRESULT SetCollector(IXObjectCollector* pCollector) override;

    uint32_t GetPageWidth() const { return m_uPageWidth; }
    uint32_t GetPageHeight() const { return m_uPageHeight; }
    XImage* GetPageImage() const { return m_pPageImage.Get(); }
    XPaperClipLibrary* GetLibrary() const { return m_pLibrary.Get(); }

    // The methods' work (see the action's method list).
    void VisitImage(XImage* pImage);
    void VisitGroup(XGroup* pGroup);
    void VisitShape(XShape* pShape);

private:
    struct SubTexture
    {
        uint32_t x, y;
        QorPtr<XImage> pImage;
    };
    struct NodeRecord
    {
        QorPtr<XGroup> pGroup;
        QorPtr<XShape> pShape;
        std::vector<QorPtr<XImage>> images;
    };

    void Pack();
    bool Place(XImage* pImage, std::vector<uint8_t>& grid);
    void BuildPage();
    void BuildLibrary();
    QorPtr<XPaperNode> BuildNode(const NodeRecord& record);
    void StartRecord(XGroup* pGroup, XShape* pShape);

    uint32_t m_uPageWidth = 64, m_uPageHeight = 128, m_uBorder = 2;
    QorPtr<IXObjectCollector> m_pCollector;
    uint32_t m_uPass = 0;
    XContainer* m_pRoot = nullptr;
    std::vector<QorPtr<XImage>> m_Images;
    std::vector<SubTexture> m_SubTextures;
    QorPtr<XImage> m_pPageImage;
    std::vector<NodeRecord> m_Nodes;
    NodeRecord* m_pCurrent = nullptr;
    QorPtr<XGroup> m_pPlainGroup;
    bool m_bPlainGroupHasRecord = false;
    bool m_bTooManyNodes = false;
    uint32_t m_eAxis = 0;
    QorPtr<XPaperClipLibrary> m_pLibrary;
};
