/*
 * Routes the search field to whichever model is showing. Reading and editing test the comparison
 * first and the list second; the order must stay the same in both, or the field would show one
 * model's text and change the other's.
 */
#include "app/window/SearchBinding.h"

namespace kel {

std::string searchPrompt(const AppModel& app) {
    return app.comparison() ? "Search paths" : "Search names";
}

std::string searchFieldText(const AppModel& app) {
    if (ComparisonModel* comparison = app.comparison()) return comparison->search();
    if (ListViewModel* list = app.openList()) return list->searchText();
    return {};
}

void editSearchField(AppModel& app, std::string text) {
    if (ComparisonModel* comparison = app.comparison())
        comparison->setSearch(std::move(text));
    else if (ListViewModel* list = app.openList())
        list->setSearchText(std::move(text));
}

}  // namespace kel
