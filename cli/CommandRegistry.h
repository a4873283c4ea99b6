// Subcommands of a command-line tool register themselves from their own
// source files, so each command lives in one file and the dispatcher never
// changes when a command is added.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace kel::cli {

using Arguments = std::vector<std::string>;

struct Command {
    std::string_view name;
    std::string_view usage;    // arguments after the name, e.g. "DB LIST"
    std::string_view summary;  // one line for the help text
    int (*run)(const Arguments& args);
};

// One registry per executable (the tool and the probe each link their own).
inline std::vector<Command>& commands() {
    static std::vector<Command> all;
    return all;
}

struct Registration {
    explicit Registration(Command command) { commands().push_back(command); }
};

inline void printUsage(std::string_view tool, FILE* out) {
    std::vector<Command> sorted = commands();
    std::sort(sorted.begin(), sorted.end(),
              [](const Command& a, const Command& b) { return a.name < b.name; });
    std::fprintf(out, "usage: %.*s COMMAND [ARGS]\n\ncommands:\n", int(tool.size()), tool.data());
    for (const Command& c : sorted)
        std::fprintf(out, "  %.*s %.*s\n      %.*s\n", int(c.name.size()), c.name.data(),
                     int(c.usage.size()), c.usage.data(), int(c.summary.size()), c.summary.data());
}

// Runs the command named by argv[1]; 2 for a usage error.
inline int dispatch(std::string_view tool, int argc, char** argv) {
    if (argc < 2 || std::string_view(argv[1]) == "help" || std::string_view(argv[1]) == "--help") {
        printUsage(tool, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    for (const Command& c : commands()) {
        if (c.name == argv[1]) {
            Arguments args(argv + 2, argv + argc);
            return c.run(args);
        }
    }
    std::fprintf(stderr, "%.*s: unknown command '%s'\n", int(tool.size()), tool.data(), argv[1]);
    printUsage(tool, stderr);
    return 2;
}

}  // namespace kel::cli
