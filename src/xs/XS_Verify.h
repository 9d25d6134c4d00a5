// The verify action: walks a scene graph and writes a plain-text report of
// structural faults to a stream. It changes nothing, and a verification
// always visits the whole graph and returns 0.
//
// Reported: an object listed twice in an interior node's children (plain
// groups excepted) or in a simple shader's attributes, two attributes of
// the same or related classes in one shader, shapes without geometry or
// shader, skinned shapes without bones. Addresses are printed as the low
// 32 bits of the object's address, eight hexadecimal digits.
#pragma once

#include <cstdint>

#include "xbase/IXStream.h"
#include "xbase/QorPtr.h"
#include "xctr/XAction.h"

inline constexpr GUID CLSID_XVerifyAction = {0x9C57A2E3, 0x16B4, 0x4F0D, {0x8A, 0x39, 0xE2, 0x70, 0x5D, 0xC1, 0x84, 0x6B}};
inline constexpr GUID IID_IXVerifyAction = {0x2D41F8B6, 0x5E07, 0x4A93, {0xB8, 0x1C, 0x67, 0xA3, 0x0E, 0x52, 0xF9, 0xD4}};

class IXVerifyAction : public IXAction
{
public:
    // Holds a reference to the stream that receives the report.
    virtual HRESULT SetOutputStream(IXStream* pStream) = 0;
    virtual IXStream* GetOutputStream() = 0;
    // Two counters zeroed by every Begin; no check counts anything yet.
    virtual uint32_t GetFirstCounter() = 0;
    virtual uint32_t GetSecondCounter() = 0;
};
QOR_DECLARE_IID(IXVerifyAction, IID_IXVerifyAction);

class XVerifyAction : public QorActionImpl<IXVerifyAction>
{
    QOR_DECLARE_CLASS_KIND(XVerifyAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XVerifyAction)
        QOR_INTERFACE_ENTRY(IXVerifyAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    static XVerifyAction* Create();

    HRESULT Begin(XContainer* pRoot) override;
    HRESULT SetOutputStream(IXStream* pStream) override;
    IXStream* GetOutputStream() override { return m_pStream.Get(); }
    uint32_t GetFirstCounter() override { return m_nFirstCounter; }
    uint32_t GetSecondCounter() override { return m_nSecondCounter; }

    // Formats one report line (printf-style, at most 1023 characters) and
    // writes it to the stream without a terminator.
    void Report(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));

private:
    QorPtr<IXStream> m_pStream;
    uint32_t m_nFirstCounter = 0;
    uint32_t m_nSecondCounter = 0;
};
