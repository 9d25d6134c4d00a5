// The login bridge: connects the game to one platform target and keeps the
// logins the target reports (the accounts signed in on this machine).
//
// Opening it chooses the target by name from the configuration's "targets"
// (the first one when no name is given and the switch says to bridge on its
// own), has the matron load that target's settings and forms (group
// "Bridge"), selects the target on the switch and then runs the open cycle.
// The group "Bridge" is dropped once the bridge has ended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xplatform/Impl/MethodImpl.h"

namespace XPlatform
{
// One signed-in account: its code, its name and the target's own page.
class LoginImpl : public ObjectImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Login;

    LoginImpl(uint64_t uCode, const char* pszName);

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || ObjectImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    uint64_t GetCode() const { return m_Code; }
    const std::string& GetName() const { return m_Name; }
    Handle<DataPageImpl> GetData() const { return m_Data; }
    void SetData(const Handle<DataPageImpl>& data) { m_Data = data; }

private:
    uint64_t m_Code;
    std::string m_Name;
    Handle<DataPageImpl> m_Data;
};

class BridgeImpl : public MethodImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Bridge;

    BridgeImpl();

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || MethodImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    // Keeps the matron, copies the target name (empty: the first target)
    // and becomes one of the matron's children.
    void Setup(MatronImpl* pMatron, const char* pszTargetName);

    // The cycle's pages, then the three login notices.
    bool Despatch(const Handle<DataPageImpl>& page) override;

    const std::string& GetTargetName() const { return m_TargetName; }
    const std::vector<Handle<LoginImpl>>& GetLogins() const { return m_Logins; }

protected:
    bool Connect() override;
    void CacheForms() override;
    void OnEnded() override;

private:
    std::string m_TargetName;
    std::vector<Handle<LoginImpl>> m_Logins;
    uint32_t m_InsertCode = 0;
    uint32_t m_UpdateCode = 0;
    uint32_t m_RemoveCode = 0;
};
} // namespace XPlatform
