// The engine base library's unit record, its class order and its modules.
#include "xbase/XBaseUnit.h"

#include "xbase/QorProcessor.h"
#include "xbase/Rezur.h"
#include "xbase/Win32Storage.h"
#include "xbase/XStartupRecord.h"
#include "xbase/XTypeConverter.h"

namespace
{
constexpr GUID c_XBaseUnitGuid = {0x8BF56F2A, 0x99C3, 0x4C44, {0x96, 0x54, 0x8E, 0x23, 0x61, 0x5B, 0x24, 0x15}};

// Strings take their blocks straight from malloc: nothing to set up or tear
// down. The module marks where the string layer starts among the modules.
int32_t XStringAllocStart()
{
    return 0;
}

int32_t XStringAllocStop()
{
    return 0;
}

// Unit shut-down releases the default storage; what is still installed at
// process exit is released then.
int32_t StorageStop()
{
    QorResetDefaultStorage();
    return 0;
}

int32_t ComponentRegistryStop()
{
    QorFreeStartupRecords();
    return 0;
}

// Reads the processor's feature flags once the units start.
int32_t CpuIdStart()
{
    return QorCpuIdInit();
}

int32_t QorClassStop()
{
    return 0;
}

int32_t BaseTypeConvertersStart()
{
    IXUnknown* pUnk = QorGetRezur()->GetSingleton(CLSID_XTypeConverter);
    // Without the class registered there is nothing to fill; the unit still
    // starts.
    if (pUnk)
        XTypeConverter::RegisterBaseConverters(static_cast<IXTypeConverter*>(pUnk));
    return S_OK;
}

int32_t BaseTypeConvertersStop()
{
    if (XTypeConverter::c_pTheInstance)
        QorGetRezur()->UnregisterSingleton(CLSID_XTypeConverter, XTypeConverter::c_pTheInstance);
    return S_OK;
}

int32_t ValueTypeStart()
{
    IXUnknown* pUnk = QorGetRezur()->GetSingleton(CLSID_XTypeConverter);
    QorSetValueTypeConverter(static_cast<IXTypeConverter*>(pUnk));
    return S_OK;
}

int32_t ValueTypeStop()
{
    QorSetValueTypeConverter(nullptr);
    return S_OK;
}

// The registry outlives the units: it goes with the class manager's
// reference, after the units have stopped.
int32_t RezurStop()
{
    return 0;
}
} // namespace

QOR_DEFINE_UNIT(XBase, c_XBaseUnitGuid, "XValidatingObjectOutputStream", "XValidatingObjectInputStream", "XNullStream",
                "XMultiStream", "XMultiStorage", "XCallbackPublisher", "XBufferedStream", "XBinaryObjectOut",
                "XBinaryObjectIn", "XTypeConverter", "StaticNullStream", "XDxFieldManager", "QorClass",
                "XRootPublisher", "XBrowseManager", "XFakeStream", "XCircularBuffer")

QOR_UNIT_MODULE(XBase, "XStringAlloc", 120, &XStringAllocStart, &XStringAllocStop)
QOR_UNIT_MODULE(XBase, "Storage", 10, nullptr, &StorageStop)
QOR_UNIT_MODULE(XBase, "ComponentRegistry", 10, nullptr, &ComponentRegistryStop)
QOR_UNIT_MODULE(XBase, "CPU_id", 0, &CpuIdStart, nullptr)
QOR_UNIT_MODULE(XBase, "QorClass", 0, nullptr, &QorClassStop)
QOR_UNIT_MODULE(XBase, "BaseTypeConverters", 0, &BaseTypeConvertersStart, &BaseTypeConvertersStop)
QOR_UNIT_MODULE(XBase, "ValueType", 0, &ValueTypeStart, &ValueTypeStop)
QOR_UNIT_MODULE(XBase, "Rezur", -100, nullptr, &RezurStop)
