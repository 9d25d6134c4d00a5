#include "grubs/Online/NetDots.h"

namespace NetDots
{
namespace
{
// Draws nothing (replaced by the resource managers' instances).
class NullBackend final : public NetDotsBackend
{
public:
    bool Create() override { return true; }
    void Release() override {}
    std::string LookupText(const char*) override { return {}; }
    void SetText(const std::string&) override {}
    float GetTextWidth() override { return 0.0f; }
    void SetVisible(bool) override {}
    void SetTextColours(uint32_t, uint32_t) override {}
    void SetDot(uint32_t, float, float, uint32_t) override {}
};
} // namespace

NetDotsBackend& GetDefaultBackend()
{
    static NullBackend s_Backend;
    return s_Backend;
}
} // namespace NetDots
