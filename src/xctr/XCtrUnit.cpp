// The container unit's record, class order and modules: the shared empty
// arrays come first and go last; the action class's direct table and the
// container classes' references go before them.
#include "xctr/XCtrUnit.h"

#include "xctr/QorArray.h"
#include "xctr/XAction.h"
#include "xctr/XContainer.h"

namespace
{
constexpr GUID c_XCtrUnitGuid = {0xEA63281A, 0xFBDB, 0x4E98, {0x86, 0x19, 0xD0, 0x0E, 0x54, 0x52, 0x71, 0x1D}};

int32_t MFImplStart()
{
    QorArrayManager::CreateEmptyArrays();
    return 0;
}

int32_t MFImplStop()
{
    QorArrayManager::FreeEmptyArrays();
    return 0;
}

int32_t XActionStop()
{
    XAction::c_class.FreeDirectTable();
    return 0;
}

int32_t ContainerStop()
{
    XContainerClass::ReleaseAllClasses();
    return 0;
}
} // namespace

QOR_DEFINE_UNIT(XCtr, c_XCtrUnitGuid, "XContainer")
QOR_UNIT_MODULE(XCtr, "MFImpl", 90, &MFImplStart, &MFImplStop)
QOR_UNIT_MODULE(XCtr, "XAction", 10, nullptr, &XActionStop)
QOR_UNIT_MODULE(XCtr, "XContainer", 0, nullptr, &ContainerStop)
