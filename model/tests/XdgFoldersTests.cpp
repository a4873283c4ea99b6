/*
 * Checks how folders are derived from the XDG environment variables and HOME. Each case sets its
 * variables through guard objects, calls xdgUserFolder for a folder or xdgValue for the plain
 * value, and the guards restore the environment before the next case. The environment is shared by
 * the whole process, so no other thread may read or change it meanwhile.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "model/XdgFolders.h"

namespace kel {
namespace {

// Sets (or, given nothing, unsets) an environment variable for the scope and
// puts back what it was.
class XdgTestVariable {
  public:
    XdgTestVariable(const char* name, const char* value) : name_(name) {
        // The old value is copied before the change, because setenv may invalidate the pointer
        // that getenv returned.
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~XdgTestVariable() {
        if (saved_)
            ::setenv(name_, saved_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // A copy would restore the variable a second time, possibly over a newer value.
    XdgTestVariable(const XdgTestVariable&) = delete;
    XdgTestVariable& operator=(const XdgTestVariable&) = delete;

  private:
    // Only the pointer is kept, so the name must outlive the guard; the tests pass string
    // literals.
    const char* name_;
    // Empty means the variable was unset, which is different from being set to an empty text.
    std::optional<std::string> saved_;
};

// Unset, empty and relative values fall back to the place below HOME, and a missing or empty HOME
// counts as the root, giving "/.local/share". An absolute value keeps its trailing slash.
// runtimeDir and dataDirs have no place below HOME and give an empty path even when set.
TEST(XdgFolders, UserFoldersTakeAnAbsoluteValueElseTheirPlaceBelowHome) {
    struct Case {
        XdgVariable variable;
        const char* name;
        const char* value;  // nullptr: unset
        const char* home;   // nullptr: unset
        const char* folder;
    } cases[] = {
        {XdgVariable::dataHome, "XDG_DATA_HOME", "/d/share", "/home/me", "/d/share"},
        {XdgVariable::dataHome, "XDG_DATA_HOME", nullptr, "/home/me", "/home/me/.local/share"},
        {XdgVariable::dataHome, "XDG_DATA_HOME", "", "/home/me/", "/home/me/.local/share"},
        {XdgVariable::dataHome, "XDG_DATA_HOME", "relative", "/home/me", "/home/me/.local/share"},
        {XdgVariable::dataHome, "XDG_DATA_HOME", nullptr, nullptr, "/.local/share"},
        {XdgVariable::dataHome, "XDG_DATA_HOME", nullptr, "", "/.local/share"},
        {XdgVariable::configHome, "XDG_CONFIG_HOME", "/c/", "/home/me", "/c/"},
        {XdgVariable::configHome, "XDG_CONFIG_HOME", "c", "/home/me", "/home/me/.config"},
        {XdgVariable::configHome, "XDG_CONFIG_HOME", nullptr, nullptr, "/.config"},
        {XdgVariable::cacheHome, "XDG_CACHE_HOME", "/k", "/home/me", "/k"},
        {XdgVariable::cacheHome, "XDG_CACHE_HOME", "", "/home/me", "/home/me/.cache"},
        {XdgVariable::runtimeDir, "XDG_RUNTIME_DIR", "/run/user/7", "/home/me", ""},
        {XdgVariable::dataDirs, "XDG_DATA_DIRS", "/usr/share", "/home/me", ""},
    };
    for (const Case& c : cases) {
        XdgTestVariable variable(c.name, c.value);
        XdgTestVariable home("HOME", c.home);
        EXPECT_EQ(xdgUserFolder(c.variable).bytes(), c.folder)
            << c.name << "=" << (c.value ? c.value : "(unset)")
            << " HOME=" << (c.home ? c.home : "(unset)");
    }
}

// Unlike xdgUserFolder, xdgValue also returns relative values and lists.
TEST(XdgFolders, TheValueIsTakenAsItIsWhenSetAndNotEmpty) {
    struct Case {
        XdgVariable variable;
        const char* name;
        const char* value;
        std::optional<std::string> expected;
    } cases[] = {
        {XdgVariable::dataHome, "XDG_DATA_HOME", "relative/share", "relative/share"},
        {XdgVariable::configHome, "XDG_CONFIG_HOME", "/c/", "/c/"},
        {XdgVariable::cacheHome, "XDG_CACHE_HOME", "", std::nullopt},
        {XdgVariable::runtimeDir, "XDG_RUNTIME_DIR", nullptr, std::nullopt},
        {XdgVariable::runtimeDir, "XDG_RUNTIME_DIR", "/run/user/7", "/run/user/7"},
        {XdgVariable::dataDirs, "XDG_DATA_DIRS", "/a:/b/", "/a:/b/"},
    };
    for (const Case& c : cases) {
        XdgTestVariable variable(c.name, c.value);
        EXPECT_EQ(xdgValue(c.variable), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace kel
