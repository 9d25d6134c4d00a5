// The XML archive unit: its record, its class order and its one module,
// which reads whether the writer tags instances.
#include "xml/XXmlUnit.h"

#include "xbase/XConfigDb.h"
#include "xml/XXmlInstanceTag.h"

bool g_bXXmlTaggingEnabled = false;

namespace
{
constexpr GUID c_XXmlUnitGuid = {0x7D83E996, 0x0376, 0x45D6, {0xA3, 0xF4, 0x65, 0x7D, 0x98, 0xEC, 0x0D, 0x4D}};

int32_t TaggingStart()
{
    int32_t nEnabled = 0;
    XConfigDb::GetInt("XXml.TaggingEnabled", &nEnabled);
    g_bXXmlTaggingEnabled = nEnabled != 0;
    return 0;
}
} // namespace

QOR_DEFINE_UNIT(XXml, c_XXmlUnitGuid, "XXmlObjectOut", "XXmlObjectIn")
QOR_UNIT_MODULE(XXml, "XXml_tagging", 0, &TaggingStart, nullptr)

namespace XXml
{
QOR_IMPLEMENT_UNIT_LOG_GETTERS(&g_XXmlUnit)
}
