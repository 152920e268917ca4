// A system user made for one test and removed after it: the owner of files that are "another
// user's" to the program under test.
#pragma once

#include <string>
#include <sys/types.h>

namespace testsupport {

class ThrowawayUser {
  public:
    // useradd of a user without a home or a login shell; uid() is -1 when that failed.
    ThrowawayUser();
    ~ThrowawayUser(); // userdel
    ThrowawayUser(const ThrowawayUser&) = delete;
    ThrowawayUser& operator=(const ThrowawayUser&) = delete;

    uid_t uid() const { return uid_; }
    const std::string& name() const { return name_; }

  private:
    std::string name_;
    uid_t uid_ = static_cast<uid_t>(-1);
};

} // namespace testsupport
