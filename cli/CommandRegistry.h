// Subcommands of a command-line tool register themselves from their own
// source files, so each command lives in one file and the dispatcher never
// changes when a command is added.
//
// The dispatcher also gives every command the same help and the same
// answer to a mistyped name: `help`, `help CMD`, `CMD --help` and `CMD -h`
// print to stdout with exit 0; an unknown command or option is one sentence
// with the nearest valid names on stderr, exit 2. A command's options are
// read from its help text, so an option that help doesn't list is refused
// before the command runs (and cannot be left out of the help), and every
// option that takes a value takes it as "--name VALUE" or "--name=VALUE".
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/NameSuggestion.h"

namespace kel::cli {

using Arguments = std::vector<std::string>;

struct Command {
    std::string_view name;
    std::string_view usage;    // arguments after the name, e.g. "DB LIST"
    std::string_view summary;  // one line for the help text
    int (*run)(const Arguments& args);
    // The command's help after its usage and summary: an "options:" block,
    // one option a line as "  --name VALUE  what it does (default)", then
    // examples. Empty for a command whose options aren't checked here.
    std::string_view help = {};
};

// One registry per executable (the tool and the probe each link their own).
inline std::vector<Command>& commands() {
    static std::vector<Command> all;
    return all;
}

struct Registration {
    explicit Registration(Command command) { commands().push_back(command); }
};

inline std::vector<Command> sortedCommands() {
    std::vector<Command> sorted = commands();
    std::sort(sorted.begin(), sorted.end(),
              [](const Command& a, const Command& b) { return a.name < b.name; });
    return sorted;
}

inline const Command* commandNamed(std::string_view name) {
    for (const Command& c : commands())
        if (c.name == name) return &c;
    return nullptr;
}

inline std::vector<std::string> commandNames() {
    std::vector<std::string> names;
    for (const Command& c : sortedCommands()) names.emplace_back(c.name);
    return names;
}

// An option a command's help lists: its names ("-o", "--output") and
// whether a value follows it.
struct ListedOption {
    std::vector<std::string> names;
    bool takesValue = false;
};

// The options listed in a help text: every line that starts with two
// spaces and a dash, up to the first double space, e.g.
// "  -o, --output FILE  Where the export goes."
inline std::vector<ListedOption> optionsOfHelp(std::string_view help) {
    std::vector<ListedOption> options;
    size_t start = 0;
    while (start < help.size()) {
        size_t end = help.find('\n', start);
        if (end == std::string_view::npos) end = help.size();
        std::string_view line = help.substr(start, end - start);
        start = end + 1;
        if (!line.starts_with("  -")) continue;
        line.remove_prefix(2);
        line = line.substr(0, line.find("  "));
        ListedOption option;
        size_t at = 0;
        while (at < line.size()) {
            size_t space = line.find(' ', at);
            if (space == std::string_view::npos) space = line.size();
            std::string_view word = line.substr(at, space - at);
            at = space + 1;
            if (word.ends_with(',')) word.remove_suffix(1);
            if (word.starts_with('-'))
                option.names.emplace_back(word);
            else if (!word.empty())
                option.takesValue = true;
        }
        if (!option.names.empty()) options.push_back(option);
    }
    return options;
}

// The help of one command, as `help CMD`, `CMD --help` and `CMD -h` print it.
inline void printCommandHelp(std::string_view tool, const Command& c, FILE* out) {
    std::fprintf(out, "usage: %.*s %.*s %.*s\n\n%.*s\n", int(tool.size()), tool.data(),
                 int(c.name.size()), c.name.data(), int(c.usage.size()), c.usage.data(),
                 int(c.summary.size()), c.summary.data());
    if (!c.help.empty()) std::fprintf(out, "\n%.*s", int(c.help.size()), c.help.data());
}

inline void printUsage(std::string_view tool, FILE* out) {
    std::fprintf(out, "usage: %.*s COMMAND [ARGS]\n\ncommands:\n", int(tool.size()), tool.data());
    size_t width = 0;
    for (const Command& c : commands()) width = std::max(width, c.name.size());
    for (const Command& c : sortedCommands())
        std::fprintf(out, "  %-*.*s  %.*s\n", int(width), int(c.name.size()), c.name.data(),
                     int(c.summary.size()), c.summary.data());
    std::fprintf(out,
                 "\n'%.*s help COMMAND' or '%.*s COMMAND --help' prints a command's options and "
                 "examples; '%.*s --version' prints the version.\n",
                 int(tool.size()), tool.data(), int(tool.size()), tool.data(), int(tool.size()),
                 tool.data());
}

// Checks the arguments against the options the command's help lists and
// reads them as getopt_long does: true when the command should run, with
// *normalized holding the arguments the command reads; otherwise its help
// was asked for (printed, *status 0) or an option is unknown or misused
// (said, *status 2).
//
// In *normalized, "--name=value" of an option that takes a value is split
// into "--name" and "value", and the options (each with its value) come
// first in the order given, then the operands in theirs; "--" ends the
// options (every later argument is an operand), and stands before the
// operands when one of them starts with "-". An option value may start with
// "-" ("--search -draft"). A command without a help text gets the arguments
// as they are.
inline bool checkOptions(std::string_view tool, const Command& c, const Arguments& args,
                         int* status, Arguments* normalized) {
    if (c.help.empty()) {
        *normalized = args;
        return true;
    }
    const std::vector<ListedOption> options = optionsOfHelp(c.help);
    std::vector<std::string> known;
    for (const ListedOption& option : options)
        for (const std::string& name : option.names) known.push_back(name);
    auto refuse = [&](const std::string& sentence) {
        std::fprintf(stderr, "%.*s %.*s: %s\nusage: %.*s %.*s %.*s\n", int(tool.size()),
                     tool.data(), int(c.name.size()), c.name.data(), sentence.c_str(),
                     int(tool.size()), tool.data(), int(c.name.size()), c.name.data(),
                     int(c.usage.size()), c.usage.data());
        *status = 2;
        return false;
    };
    Arguments taken, operands;
    bool dashOperand = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            for (++i; i < args.size(); ++i) {
                dashOperand = dashOperand || args[i].starts_with('-');
                operands.push_back(args[i]);
            }
            break;
        }
        if (a == "--help" || a == "-h") {
            printCommandHelp(tool, c, stdout);
            *status = 0;
            return false;
        }
        // "-" alone names standard input or output; "-5" is a number.
        if (a.size() < 2 || a[0] != '-' || (a[1] >= '0' && a[1] <= '9')) {
            operands.push_back(a);
            continue;
        }
        // "--name=value": the option is the part before the first "=".
        const size_t equals = a.starts_with("--") ? a.find('=') : std::string::npos;
        const std::string name = a.substr(0, equals);
        const ListedOption* found = nullptr;
        for (const ListedOption& option : options)
            if (std::find(option.names.begin(), option.names.end(), name) != option.names.end())
                found = &option;
        if (!found) return refuse("unknown option '" + name + "'." + didYouMean(name, known));
        taken.push_back(name);
        if (equals != std::string::npos) {
            if (!found->takesValue) return refuse(name + " takes no value");
            taken.push_back(a.substr(equals + 1));
        } else if (found->takesValue && i + 1 < args.size()) {
            // Left for the command to say when the value is missing.
            taken.push_back(args[++i]);
        }
    }
    if (dashOperand) taken.emplace_back("--");
    taken.insert(taken.end(), operands.begin(), operands.end());
    *normalized = std::move(taken);
    return true;
}

// Runs the command named by argv[1]; 2 for a usage error.
inline int dispatch(std::string_view tool, int argc, char** argv, std::string_view version = {}) {
    if (argc < 2) {
        printUsage(tool, stderr);
        return 2;
    }
    const std::string_view first = argv[1];
    if (first == "--version" && !version.empty()) {
        std::printf("%.*s %.*s\n", int(tool.size()), tool.data(), int(version.size()),
                    version.data());
        return 0;
    }
    if (first == "help" || first == "--help" || first == "-h") {
        if (argc < 3 || first != "help" || std::string_view(argv[2]) == "help") {
            printUsage(tool, stdout);
            return 0;
        }
        if (const Command* c = commandNamed(argv[2])) {
            printCommandHelp(tool, *c, stdout);
            return 0;
        }
        std::fprintf(stderr, "%.*s help: there is no command '%s'.%s\n", int(tool.size()),
                     tool.data(), argv[2], didYouMean(argv[2], commandNames()).c_str());
        return 2;
    }
    if (const Command* c = commandNamed(first)) {
        const Arguments given(argv + 2, argv + argc);
        Arguments args;
        int status = 0;
        if (!checkOptions(tool, *c, given, &status, &args)) return status;
        return c->run(args);
    }
    std::fprintf(stderr, "%.*s: unknown command '%s'.%s\n'%.*s help' lists the commands.\n",
                 int(tool.size()), tool.data(), argv[1],
                 didYouMean(argv[1], commandNames()).c_str(), int(tool.size()), tool.data());
    return 2;
}

}  // namespace kel::cli
