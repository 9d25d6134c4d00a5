// The interfaces of the animation players and their class and interface
// ids: the clip library that mesh instances play, the animation instance
// that binds it to a scene graph, the scheduler that plays, queues and
// cross-fades its clips, and the paper-clip player.
#pragma once

#include "xbase/IXUnknown.h"
#include "xbase/XString.h"

class XContainer;
class XAnimClipLibrary;
struct XAnimClipState;

inline constexpr GUID CLSID_XAnimClipLibrary = {0xFFC0E26A, 0x719A, 0x4819, {0x97, 0x79, 0x47, 0xCC, 0xF9, 0xBE, 0xF3, 0xB2}};
inline constexpr GUID CLSID_XAnimScheduler = {0xFC69321E, 0x4514, 0x4E4C, {0x8F, 0xD9, 0x5A, 0x20, 0xE9, 0xAE, 0xD6, 0x2F}};
inline constexpr GUID CLSID_XAnimInstance = {0xD2049281, 0x6CDC, 0x4A5D, {0xB3, 0x81, 0x00, 0xFB, 0xFA, 0xE6, 0x74, 0x94}};
inline constexpr GUID CLSID_XPaperClipInstance = {0x990D9754, 0xDEC7, 0x4EE5, {0x9A, 0xE6, 0x02, 0x5F, 0x8D, 0x70, 0x9E, 0xCA}};

inline constexpr GUID IID_IXAnimClipLibrary = {0x6B0E37C2, 0x2F4A, 0x4D8B, {0x9E, 0x11, 0x73, 0xC2, 0x5A, 0x08, 0xD1, 0x41}};
inline constexpr GUID IID_IXAnimInstance = {0x0E9A4F63, 0x81D5, 0x4C27, {0xB4, 0x3A, 0x5D, 0x62, 0x9F, 0x10, 0xE7, 0x2C}};
inline constexpr GUID IID_IXAnimScheduler = {0xA4C81D07, 0x3B6E, 0x4F92, {0x86, 0x0D, 0x2E, 0x47, 0xB9, 0x5C, 0x13, 0xF8}};
inline constexpr GUID IID_IXPaperClipInstance = {0x57D2E9B4, 0xC60A, 0x4A13, {0x9F, 0x28, 0x81, 0x3E, 0x4D, 0x76, 0xA0, 0x5B}};

// The name and counts of a clip library.
struct XAnimLibInfo
{
    XString Name;
    uint16_t m_nClipCount = 0;
    uint16_t m_nAttributeCount = 0;
};

// The name and length (in clip time) of one clip.
struct XAnimClipInfo
{
    XString Name;
    float fLength = 0.0f;
};

class IXAnimClipLibrary : public IXSerializable
{
public:
    virtual const XAnimLibInfo* GetLibraryInfo() = 0;
    // Null (after a report) past the last clip.
    virtual const XAnimClipInfo* GetClipInfo(uint32_t nClip) = 0;
};
QOR_DECLARE_IID(IXAnimClipLibrary, IID_IXAnimClipLibrary);

class IXAnimInstance : public IXTypedObject
{
public:
    virtual HRESULT SetClipLibrary(XAnimClipLibrary* pLibrary) = 0;
    virtual XAnimClipLibrary* GetClipLibrary() = 0;
    // A search action for the next Bind (kept with a reference).
    virtual HRESULT SetSearchAction(IXUnknown* pAction) = 0;
    // Binds every attribute by its node path below the root.
    virtual HRESULT Bind(XContainer* pRoot) = 0;
    // Binds every attribute to the root itself.
    virtual HRESULT BindDirect(XContainer* pRoot) = 0;
    // Evaluates the clips of nonzero weight, blends and writes the fields.
    virtual HRESULT Update() = 0;
    // Writes the final key values of one clip.
    virtual HRESULT PoseClipEnd(uint32_t nClip) = 0;
    virtual HRESULT SetTime(float fTime) = 0;
    virtual float GetTime() = 0;
    virtual XAnimClipState* GetClipState(uint32_t nClip) = 0;
    virtual HRESULT SetClipWeight(uint32_t nClip, float fWeight) = 0;
    virtual HRESULT SetClipTime(uint32_t nClip, float fOffset, float fScale) = 0;
    virtual XContainer* GetRoot() = 0;
    virtual XContainer* GetAttribute(uint32_t nAttribute) = 0;
};
QOR_DECLARE_IID(IXAnimInstance, IID_IXAnimInstance);

struct XScheduledAnim;
class XAnimInstance;

class IXAnimScheduler : public IXTypedObject
{
public:
    virtual HRESULT SetInstance(XAnimInstance* pInstance) = 0;
    // A play handle, or -1 when nothing was scheduled.
    virtual int32_t Play(uint32_t uClip, bool bLoop, bool bMode, float fDelay, float fSpeed, float fBlendTime,
                         bool bManualWeight) = 0;
    virtual XAnimInstance* GetInstance() = 0;
    virtual HRESULT Update() = 0;
    virtual void SetTime(float fTime) = 0;
    // False while something loops; the time left to play through *pfTime.
    virtual bool GetTimeToEnd(float* pfTime) = 0;
    virtual bool GetAnimTimeToEnd(int32_t nHandle, float* pfTime) = 0;
    virtual bool IsActive(int32_t nHandle) = 0;
    virtual bool IsPlaying(int32_t nHandle) = 0;
    virtual bool SetLoop(int32_t nHandle, bool bLoop) = 0;
    // -1 stops everything, -2 empties the queue, else stops one play.
    virtual bool Stop(int32_t nHandle) = 0;
    virtual XScheduledAnim* GetAnim(int32_t nHandle) = 0;
};
QOR_DECLARE_IID(IXAnimScheduler, IID_IXAnimScheduler);

class XPaperClipLibrary;
class XSimpleShader;
class XCoord3fSet;
class XTexCoord2fSet;
class XImage;
struct XMatrix43f;

class IXPaperClipInstance : public IXTypedObject
{
public:
    virtual HRESULT Initialise(XPaperClipLibrary* pLibrary, XContainer* pGraph) = 0;
    virtual HRESULT Update(float fTime) = 0;
    virtual int32_t FindNode(const char* pszName) = 0;
    virtual HRESULT GetNodeTransform(int32_t nNodeId, XMatrix43f* pMatrix) = 0;
    virtual HRESULT Play(int32_t nClip, bool bLoop) = 0;
    virtual HRESULT SetPlayTime(float fTime) = 0;
    virtual HRESULT SetSpeed(float fSpeed) = 0;
    virtual HRESULT SetAdvancing(bool bAdvancing) = 0;
    virtual HRESULT SetLooping(bool bLooping) = 0;
    virtual HRESULT IsPlaying(bool* pbPlaying) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT Reserved() = 0;
    virtual XCoord3fSet* GetCoordSet() = 0;
    virtual XTexCoord2fSet* GetTexCoordSet() = 0;
    virtual void SetTexture(XImage* pTexture) = 0;
    virtual XSimpleShader* GetShader() = 0;
    virtual void SetShader(XSimpleShader* pShader) = 0;
    virtual HRESULT SetNodeModifier(int32_t nNodeIndex, uint32_t uModifierId, float fX, float fY, float fAngle,
                                    uint32_t uColour) = 0;
    virtual HRESULT ClearModifiers() = 0;
};
QOR_DECLARE_IID(IXPaperClipInstance, IID_IXPaperClipInstance);
