/*
 * Pins the C locale, then hands the command line to dispatch.
 */
#include <clocale>

#include "cli/CommandRegistry.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    return kel::cli::dispatch("kelvane", argc, argv, KELVANE_VERSION);
}
