/*
 * Hashes a progress report field by field and turns the result of a run into one JSON object.
 */
#include "export/copy/FileCopyResult.h"

#include "model/Hasher.h"

namespace kel {

uint64_t FileCopyProgress::hash() const {
    Hasher h;
    h.feed(completed);
    h.feed(total);
    h.feed(std::string_view(currentName));
    return h.value();
}

Json FileCopyResult::toJson() const {
    auto paths = [](const std::vector<FilePath>& list) {
        // An empty list still comes out as [], since the array exists before the loop.
        Json array = Json::array();
        for (const FilePath& path : list) array.push_back(path.text());
        return array;
    };
    Json j = Json::object();
    j["copied"] = paths(copied);
    j["skipped"] = paths(skipped);
    // Failures keep their order, each as an object that pairs the source path with its reason.
    Json failed = Json::array();
    for (const Failure& failure : failures)
        failed.push_back(Json{{"source", failure.source.text()}, {"reason", failure.reason}});
    j["failures"] = failed;
    j["cancelled"] = cancelled;
    return j;
}

}  // namespace kel
