#include <gtest/gtest.h>

#include <map>

#include "app/shell/LaunchOptions.h"

namespace kel {
namespace {

TEST(LaunchOptions, ArgumentsAreOnlyTheLoginFlag) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<bool> atLogin;  // nothing: refused
    };
    const Case cases[] = {
        {{}, false},
        {{"--login"}, true},
        {{"--login", "--login"}, true},
        {{"--help"}, std::nullopt},
        {{"login"}, std::nullopt},
        {{"--login", "/tmp"}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<LaunchOptions> options = parseLaunchArguments(c.arguments);
        ASSERT_EQ(options.has_value(), c.atLogin.has_value())
            << ::testing::PrintToString(c.arguments);
        if (options) EXPECT_EQ(options->atLogin, *c.atLogin);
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
