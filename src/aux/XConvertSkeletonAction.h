// The convert-skeleton action: a graph-filter action that callers create by
// class. It binds no methods of its own, so applying it walks a graph with
// the standard traversal and changes nothing; Begin resets its working
// storage (one empty bone record, an index stack holding 0).
#pragma once

#include <cstdint>
#include <vector>

#include "aux/XAuxFilterAction.h"

inline constexpr GUID CLSID_XConvertSkeletonAction = {
    0x3F94CBA9, 0x0B55, 0x45E3, {0xAF, 0x24, 0xC4, 0x01, 0xCD, 0xC3, 0x1F, 0x7E}};
inline constexpr GUID IID_IXConvertSkeletonAction = {
    0x657A5DDD, 0x0793, 0x4D63, {0x85, 0x87, 0x5F, 0x70, 0x22, 0xA6, 0x27, 0x20}};

class IXConvertSkeletonAction : public IXGraphFilterAction
{
};
QOR_DECLARE_IID(IXConvertSkeletonAction, IID_IXConvertSkeletonAction);

class XConvertSkeletonAction : public XAuxFilterActionImpl<IXConvertSkeletonAction>
{
    QOR_DECLARE_CLASS_KIND(XConvertSkeletonAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XConvertSkeletonAction)
        QOR_INTERFACE_ENTRY(IXConvertSkeletonAction)
        QOR_INTERFACE_ENTRY(IXGraphFilterAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    HRESULT Begin(XContainer* pRoot) override;

    struct BoneRecord
    {
        XContainer* pBone = nullptr;
        uint32_t nParent = 0;
    };
    const std::vector<BoneRecord>& GetBoneRecords() const { return m_Bones; }
    const std::vector<uint32_t>& GetIndexStack() const { return m_IndexStack; }

private:
    std::vector<BoneRecord> m_Bones;
    std::vector<uint32_t> m_IndexStack;
    bool m_bInSkin = false, m_bInSkinShape = false;
};
