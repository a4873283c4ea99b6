// kelprobe: the developers' inspection tool. Each subcommand prints what the
// libraries produce as JSON so behaviour can be checked from outside.
#include <clocale>

#include "cli/CommandRegistry.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    return kel::cli::dispatch("kelprobe", argc, argv);
}
