// The ledger of GL objects. Every texture, display list, program and buffer
// object made for a scene container is recorded with its kind, handle and
// owner. Textures, programmable-shader programs and display lists are bound
// to their owner through its "OpenGLHandle" data-exchange field, so the GL
// object dies with the owner (or when the owner is registered again); the
// other kinds are list-only and their users unregister them. ReleaseAll deletes everything
// and leaves every owner without a GL object, so a new context makes them
// again on first use.
#pragma once

#include <cstdint>
#include <list>

#include "qorhelp/IXOglApiResourceManager.h"
#include "xbase/QorObject.h"
#include "xbase/QorSingletonClass.h"

class XContainer;
class IXDxRefDescriptor;

enum XOglApiResourceKind : uint32_t
{
    kOglResourceTexture = 0,
    kOglResourceDisplayList = 1,
    kOglResourceNone = 2,
    kOglResourceSlProgram = 3,
    kOglResourcePsProgram = 4,
    kOglResourceBuffer = 5,
};

class XOglApiResourceManager;

// One ledger record; the owner's field holds the counted reference of an
// owner-bound record.
class XOglApiResource : public QorObject<IXUnknown, QOR::OnStack>
{
    QOR_DECLARE_OBJECT(XOglApiResource)
    QOR_BEGIN_INTERFACE_MAP(XOglApiResource)
        QOR_INTERFACE_ENTRY(IXUnknown)
    QOR_END_INTERFACE_MAP()
public:
    // Count 0: the GL object goes and the record leaves the ledger.
    void QorFinalRelease(QorClass*);

    uint32_t m_uKind = kOglResourceNone;
    uint32_t m_uHandle = 0;
    XContainer* m_pOwner = nullptr;
    XOglApiResourceManager* m_pManager = nullptr;
};

class XOglApiResourceManager : public QorObject<IXOglApiResourceManager, QOR::OnHeap>
{
    QOR_DECLARE_SINGLETON_CLASS(XOglApiResourceManager)
    QOR_BEGIN_INTERFACE_MAP(XOglApiResourceManager)
        QOR_INTERFACE_ENTRY(IXOglApiResourceManager)
    QOR_END_INTERFACE_MAP()
public:
    XOglApiResourceManager();
    ~XOglApiResourceManager() override;

    // The one ledger (the registry's singleton), with a reference for the
    // caller.
    static XOglApiResourceManager* Get();

    HRESULT RegisterTexture(XContainer* pOwner, uint32_t uHandle) override;
    HRESULT UnregisterTexture(XContainer* pOwner, uint32_t uHandle) override;
    HRESULT RegisterSlProgram(XContainer* pOwner, uint32_t uHandle) override;
    HRESULT UnregisterSlProgram(XContainer* pOwner, uint32_t uHandle) override;
    HRESULT RegisterPsProgram(XContainer* pOwner, uint32_t uHandle) override;
    HRESULT UnregisterPsProgram(XContainer* pOwner, uint32_t uHandle) override;
    HRESULT RegisterDisplayList(XContainer* pOwner, uint32_t uHandle) override;
    HRESULT UnregisterDisplayList(XContainer* pOwner, uint32_t uHandle) override;
    HRESULT RegisterBuffer(XContainer* pOwner, uint32_t uHandle) override;
    HRESULT UnregisterBuffer(XContainer* pOwner, uint32_t uHandle) override;
    HRESULT ReleaseAll() override;
    uint32_t GetHandle(XContainer* pOwner) override;

    // The handle of the owner's record of that kind (any kind, owner-bound
    // or list-only), 0 when there is none.
    uint32_t FindHandle(XContainer* pOwner, uint32_t uKind) const;
    uint32_t GetRecordCount() const { return static_cast<uint32_t>(m_Records.size()); }

    // Programs are deleted by the shader layer, which installs this.
    typedef void (*ProgramDestroyer)(uint32_t uHandle);
    static void SetProgramDestroyer(ProgramDestroyer pfn);

    // Deletes the record's GL object and removes it (the record's final
    // release).
    void Retire(XOglApiResource* pRecord);

private:
    HRESULT Register(XContainer* pOwner, uint32_t uHandle, uint32_t uKind);
    HRESULT Unregister(XContainer* pOwner, uint32_t uKind);
    void UpdateOwner(XContainer* pOwner, uint32_t uKind, uint32_t uHandle, bool bClearField);
    static void DeleteObject(uint32_t uKind, uint32_t uHandle);

    std::list<XOglApiResource> m_Records;
    IXDxRefDescriptor* m_pField = nullptr;
    IXUnknown* m_pFieldManager = nullptr;
    // The owner whose field the ledger itself is clearing (alive), or null.
    XContainer* m_pLiveOwner = nullptr;
    static ProgramDestroyer c_pfnDestroyProgram;
};
