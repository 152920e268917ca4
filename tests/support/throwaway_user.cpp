// A throwaway system user for tests that need another user's files.
#include "tests/support/throwaway_user.h"

#include <pwd.h>
#include <unistd.h>

#include "tests/support/process.h"

namespace testsupport {

ThrowawayUser::ThrowawayUser() : name_("slmtest" + std::to_string(getpid())) {
    const ProcessResult r =
        run({"useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", name_});
    if (r.status != 0) return;
    if (const passwd* pw = getpwnam(name_.c_str())) uid_ = pw->pw_uid;
}

ThrowawayUser::~ThrowawayUser() {
    run({"userdel", name_});
}

} // namespace testsupport
