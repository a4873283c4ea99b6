/*
 * Runs two functions over tables of cases: parseLaunchArguments, which turns the command line into
 * launch options or refuses it, and hasGraphicalDisplay, which decides from the environment
 * whether windows can be shown. An empty optional stands for a refused command line. Both get
 * their surroundings as parameters, the current folder as a path and the environment as a lookup
 * function, so the process's own folder and variables stay out of the folder and display cases.
 */
#include <gtest/gtest.h>

#include <map>

#include "app/shell/LaunchOptions.h"

namespace kel {
namespace {

TEST(LaunchOptions, ArgumentsAreTheLoginFlagOrFolders) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<bool> atLogin;  // nothing: refused
    };
    const Case cases[] = {
        {{}, false},
        {{"--login"}, true},
        {{"--login", "--login"}, true},
        {{"--help"}, std::nullopt},
        {{"login"}, false},  // a folder named "login"
        {{"--login", "/tmp"}, std::nullopt},
        {{"--version"}, std::nullopt},
        {{""}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<LaunchOptions> options = parseLaunchArguments(c.arguments);
        // Has to stop the test on a mismatch: the next line reads c.atLogin whenever options were
        // returned, and that optional is empty for a refused case.
        ASSERT_EQ(options.has_value(), c.atLogin.has_value())
            << ::testing::PrintToString(c.arguments);
        if (options) EXPECT_EQ(options->atLogin, *c.atLogin);
    }
}

// The folders a file manager hands over (%F), or typed: absolute, in
// order, a relative one from the current folder; after "--" a name may
// start with "-".
TEST(LaunchOptions, FoldersAreTakenAsAbsolutePathsInOrder) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> paths;
    };
    // With /work as the current folder, "./a/../b" becomes /work/b, and a trailing slash is
    // dropped. After "--" even "--login" is a folder, which is why atLogin stays false below. The
    // last name isn't valid UTF-8 and must come through byte for byte.
    const Case cases[] = {
        {{"/home/u/Photos"}, {"/home/u/Photos"}},
        {{"/home/u/Photos/", "Music", "./a/../b"}, {"/home/u/Photos", "/work/Music", "/work/b"}},
        {{"--", "-odd", "--login"}, {"/work/-odd", "/work/--login"}},
        {{"/home/u/caf\xc3\xa9 \xff"}, {"/home/u/caf\xc3\xa9 \xff"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        std::optional<LaunchOptions> options = parseLaunchArguments(c.arguments, FilePath("/work"));
        ASSERT_TRUE(options);
        EXPECT_FALSE(options->atLogin);
        std::vector<std::string> paths;
        for (const FilePath& path : options->paths) paths.push_back(path.bytes());
        EXPECT_EQ(paths, c.paths);
    }
}

TEST(LaunchOptions, ADisplayIsAnyOfThePlatformVariablesSetAndNotEmpty) {
    using Environment = std::map<std::string, std::string>;
    struct Case {
        Environment environment;
        bool hasDisplay;
    };
    const Case cases[] = {
        {{}, false},
        {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, false},
        {{{"DISPLAY", ":0"}}, true},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, true},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, true},
        {{{"HOME", "/root"}, {"XDG_RUNTIME_DIR", "/run/user/0"}}, false},
    };
    for (const Case& c : cases) {
        // Keeps an unset variable (nothing) apart from one set to the empty text, so the table can
        // show that both count as no display.
        auto lookup = [&](const char* name) -> std::optional<std::string> {
            auto found = c.environment.find(name);
            if (found == c.environment.end()) return std::nullopt;
            return found->second;
        };
        EXPECT_EQ(hasGraphicalDisplay(lookup), c.hasDisplay) << c.environment.size();
    }
}

}  // namespace
}  // namespace kel
