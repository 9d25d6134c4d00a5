// The icon item: one frame of a sprite-set resource (an image atlas), tinted
// and stretched over the item's size: icons, pictures, panel backgrounds.
// Its instance is made at the first layout after it shows or changes and
// let go when it hides.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiRecordFields.h"
#include "grubs/Gui/GuiTextEditItemImpl.h"

class XSpriteSetInstance;

namespace Gui
{
// The fields an icon's record adds to the base item's, for the reader and
// the layout writer alike.
struct IconItemRecord
{
    Text imageName;
    float fScaleX = 1.0f, fScaleY = 1.0f;
    uint32_t uFrame = 0;
    uint8_t aColour[4] = {255, 255, 255, 255};

    template <class V>
    void Fields(V&& v)
    {
        v("image", imageName);
        v("scaleX", fScaleX);
        v("scaleY", fScaleY);
        v("frame", uFrame);
        v("colour", AsColour(aColour));
    }
    void Read(Data& reader);
    void Write(RecordWriter& writer) const;
};

class IconItemImpl : public BaseItemImpl
{
public:
    static constexpr uint32_t g_TypeId = Hash::Of("IconItemImpl");

    // Without a record: frame 0, scale 1, white.
    IconItemImpl();
    explicit IconItemImpl(Data& reader);
    ~IconItemImpl() override;
    bool IsKindOf(uint32_t uTypeId) const override { return uTypeId == g_TypeId || BaseItemImpl::IsKindOf(uTypeId); }
    uint32_t GetTypeId() const override { return g_TypeId; }

    void CreateResources() override;
    int32_t Layout(int32_t nDrawOrder, const Transform& world) override;
    void FreeResources() override;

    // Each rebuilds the instance at the next layout.
    void SetImageName(const Text& name);
    void SetImage(const Text& name, uint32_t uFrame);
    void SetFrame(uint32_t uFrame);
    void SetColour(const Colour& colour);
    const Text& GetImageName() const { return m_ImageName; }
    uint32_t GetFrame() const { return m_Frame; }
    Colour GetColour() const { return m_Colour; }
    XSpriteSetInstance* GetInstance() const { return m_Instance; }

private:
    void Changed();
    void NameAsText(bool bKeepHelp);

    uint32_t m_Frame = 0;
    float m_ScaleX = 1.0f;
    float m_ScaleY = 1.0f;
    Text m_ImageName;
    XSpriteSetInstance* m_Instance = nullptr; // one reference
    Colour m_Colour = {255, 255, 255, 255};
};


class IconItem : public HandleOf<IconItemImpl>
{
public:
    using HandleOf<IconItemImpl>::HandleOf;
    using HandleOf<IconItemImpl>::operator=;
    void SetImageName(const char* pszName) const;
    void SetImage(const char* pszName, uint32_t uFrame) const;
    void SetFrame(uint32_t uFrame) const;
    void SetColour(const Colour& colour) const;
    Text GetImageName() const;
    uint32_t GetFrame() const;
    Colour GetColour() const;
};
} // namespace Gui
