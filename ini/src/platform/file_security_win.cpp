// Windows: a save's new file takes the target's security descriptor (DACL,
// owner, group) before its rename, where the process may set them; the SACL,
// which needs a privilege a saver does not hold, stays the folder's.
#include <cwchar>

#include <windows.h>

#include <aclapi.h>

#include "platform/file_security_win.h"

namespace qxini::platform {

void takeTargetSecurity(const WidePath &to, const WidePath &target) {
    PSID owner = nullptr;
    PSID group = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    constexpr SECURITY_INFORMATION wanted =
        DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION;
    if (::GetNamedSecurityInfoW(target.text, SE_FILE_OBJECT, wanted, &owner, &group, &dacl, nullptr, &descriptor) !=
        ERROR_SUCCESS)
        return;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    const bool isProtected =
        ::GetSecurityDescriptorControl(descriptor, &control, &revision) && (control & SE_DACL_PROTECTED) != 0;
    const SECURITY_INFORMATION daclInfo =
        DACL_SECURITY_INFORMATION |
        (isProtected ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
    wchar_t name[widePathRoom];
    std::wmemcpy(name, to.text, std::wcslen(to.text) + 1);
    // The DACL first: an owner given away takes the right to set it along.
    if (dacl != nullptr) ::SetNamedSecurityInfoW(name, SE_FILE_OBJECT, daclInfo, nullptr, nullptr, dacl, nullptr);
    ::SetNamedSecurityInfoW(name, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, owner, group,
                            nullptr, nullptr);
    ::LocalFree(descriptor);
}

}  // namespace qxini::platform
