// The generated platform files read as the game reads them, with the
// data root's "commondata" as "scripts:": the bridge's configuration loads,
// and a matron opened on "AppletConfig.txt" finds its matron, switch and
// target files and runs with the local target.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "script/ScriptDatum.h"
#include "support/ScriptsRoot.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Impl/MatronImpl.h"
#include "xplatform/Impl/SwitchImpl.h"

namespace
{
TEST(GeneratedPlatformFiles, TheMatronOpensOnThem)
{
    ScriptsRoot root(std::string(QOR_DATA_ROOT) + "/commondata");
    Script::Datum::Init();
    const int32_t nPages = XPlatform::DataPageImpl::GetLiveCount();
    Script::Datum* pConfig = Script::Datum::Load("scripts:/Platform.txt");
    ASSERT_NE(pConfig, nullptr);
    pConfig->Release();
    {
        XPlatform::Handle<XPlatform::MatronImpl> matron(new XPlatform::MatronImpl);
        matron->SetFileName("scripts:/AppletConfig.txt");
        matron->Open();
        auto PumpUntil = [&](auto done) {
            for (int i = 0; i < 5000 && !done(); ++i)
            {
                matron->Pump();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return done();
        };
        ASSERT_TRUE(PumpUntil([&] { return matron->GetResult() != XPlatform::kResult_Pending; }));
        EXPECT_EQ(matron->GetResult(), XPlatform::kResult_Running);
        ASSERT_TRUE(matron->GetSwitch());
        EXPECT_TRUE(matron->IsAutoBridge());
        EXPECT_TRUE(matron->CreatePage("InviteCheck")) << "the switch file's forms";
        EXPECT_TRUE(matron->CreatePage("VkInputOpenReq")) << "the matron file's forms";
        EXPECT_TRUE(matron->CreatePage("XPlatformSaveReq")) << "the applet file's forms";
        matron->Kill();
        EXPECT_TRUE(PumpUntil([&] { return matron->IsEnded(); }));
    }
    EXPECT_EQ(XPlatform::DataPageImpl::GetLiveCount(), nPages);
    Script::Datum::Term();
}
} // namespace
