/*
 * Builds each automation error together with the finished sentence the user reads, so a caller
 * only picks a case and, for five of them, hands over a name. The constructor is private, so code
 * elsewhere makes new errors through these factories. The cases with a name quote it inside the
 * sentence and also keep it bare for name() and for equality. The others store an empty name, so
 * two of them are equal whenever their kinds are.
 */
#include "usecases/AutomationError.h"

namespace kel {
namespace {

// The typographic quotation marks around a name.
std::string inQuotationMarks(const std::string& name) {
    return "\u201C" + name + "\u201D";
}

}  // namespace

AutomationError AutomationError::notConnected(std::string name) {
    // The sentence is built before the return statement moves name away; quoting it afterwards
    // could leave the quotation marks empty.
    std::string text = inQuotationMarks(name) + " isn\u2019t connected.";
    return {Kind::notConnected, std::move(name), text};
}

AutomationError AutomationError::noAccess(std::string name) {
    std::string text = "Kelvane doesn\u2019t have access to " + inQuotationMarks(name) +
                       " any more. Scan it once from the app to give it access again.";
    return {Kind::noAccess, std::move(name), text};
}

AutomationError AutomationError::noChecksums(std::string name) {
    std::string text = inQuotationMarks(name) +
                       " has no checksums. Scan it with a profile that calculates them, such as "
                       "Full audit.";
    return {Kind::noChecksums, std::move(name), text};
}

AutomationError AutomationError::noPreviousScan(std::string name) {
    std::string text =
        inQuotationMarks(name) + " has only one scan, so there is nothing to compare yet.";
    return {Kind::noPreviousScan, std::move(name), text};
}

AutomationError AutomationError::scanRunning() {
    return {Kind::scanRunning, {}, "Kelvane is already scanning. Try again when that scan ends."};
}

AutomationError AutomationError::scanStopped() {
    return {Kind::scanStopped, {}, "The scan was stopped before it finished."};
}

AutomationError AutomationError::compacting() {
    return {Kind::compacting, {}, "The library is being compacted. Try again when it ends."};
}

AutomationError AutomationError::notAFolder() {
    return {Kind::notAFolder, {}, "Choose a folder to scan."};
}

AutomationError AutomationError::notFound() {
    return {Kind::notFound, {}, "That folder or list isn\u2019t in your library any more."};
}

AutomationError AutomationError::noSuchItem(std::string name) {
    std::string text = "No list or folder " + inQuotationMarks(name) + " in the library.";
    return {Kind::noSuchItem, std::move(name), text};
}

}  // namespace kel
