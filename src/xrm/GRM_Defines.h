// The graphical resource manager's shared definitions: resource types,
// capacities, archive type GUIDs, and the typed functions through which
// other code creates and checks instances and descriptors of one kind.
//
// A kind T (instance or descriptor class) gives its resource type through
// a static GetStaticResourceType (instances) or GetStaticType (descriptors).
#pragma once

#include <cstdint>

#include "qorhelp/IXGraphicalResourceManager.h"
#include "xbase/QorPtr.h"
#include "xbase/XDebug.h"

enum ResourceDescriptorType : uint32_t
{
    kRDT_Bitmap = 0,
    kRDT_Mesh = 1,
    kRDT_Custom = 2,
    kRDT_SpriteSet = 3,
    kRDT_Text = 4,
    kRDT_Null = 5,
    kRDT_Base = 6,
    kRDT_Count = 6, // kinds with instance pools
};

// Slots of the descriptor table, and resource sections (ids 0 to 199).
inline constexpr uint32_t kMaxResources = 1920;
inline constexpr uint32_t kMaxSections = 200;
// The shape bins the manager sets up on the cull-sort action it is given.
inline constexpr uint32_t kCullSortBins = 141;

// The type every descriptor of a bundle or section file is listed under.
inline constexpr GUID GUID_GraphicalResource = {
    0x6E43CC99, 0xBE6F, 0x4BF5, {0x85, 0xD2, 0xBF, 0xCD, 0xF9, 0xAE, 0x42, 0x83}};
// The type of the string tables in their archive.
inline constexpr GUID GUID_BundleStringTables = {
    0x856168EF, 0xD8F9, 0x436E, {0x8F, 0x6B, 0x0B, 0x91, 0xF9, 0x26, 0xA9, 0xA4}};

// The instance as a T, checked by resource type: a mismatch is reported and
// gives null (an object of another kind is never handed out as a T); null
// stays null.
template <class T, class I> T* GrmInstanceCast(I* pOriginalInstance)
{
    if (!pOriginalInstance)
        return nullptr;
    if (!QOR_CHECK(T::GetStaticResourceType() == pOriginalInstance->GetResourceType(),
                   "RequiredInterface::GetStaticResourceType() == pOriginalInstance->GetResourceType()"))
        return nullptr;
    return static_cast<T*>(pOriginalInstance);
}

// The descriptor as a T, checked by type as GrmInstanceCast.
template <class T, class D> T* GrmDescriptorCast(D* pOriginalDescriptor)
{
    if (!pOriginalDescriptor)
        return nullptr;
    if (!QOR_CHECK(T::GetStaticType() == pOriginalDescriptor->GetType(),
                   "RequiredDescriptor::GetStaticType() == pOriginalDescriptor->GetType()"))
        return nullptr;
    return static_cast<T*>(pOriginalDescriptor);
}

// The instance's descriptor as a T.
template <class T, class I> T* GrmGetDescriptor(I* pInstance)
{
    return pInstance ? GrmDescriptorCast<T>(pInstance->GetDescriptor()) : nullptr;
}

// The process-wide manager that the instance and descriptor kinds use (set
// by the manager's constructor, cleared by its destructor); null when none
// exists. Unlike QorGetGraphicalResourceManager it never makes one.
IXGraphicalResourceManager* GrmGetManager();

class XAttribute;
class XPsMultiTexFont;
// Puts the attribute into every page of the font's "FontPages", in order,
// as QorSetAttribute does for one shader instance: how a text applies one
// of its shared render states to all of its font. True when some page
// already held an attribute of that class and had it replaced.
bool QorSetFontPagesAttribute(XPsMultiTexFont* pFont, XAttribute* pAttribute);
