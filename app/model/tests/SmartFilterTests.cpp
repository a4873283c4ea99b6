// Smart filters: the stored form, the five built-ins, descriptions, and the
// store's keys after each change.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/model/SmartFilterStore.h"
#include "app/values/SmartFilter.h"
#include "platform/Base64.h"
#include "platform/Preferences.h"
#include "testing/Files.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using BuiltIn = SmartFilter::BuiltIn;

// A readable rule for the users' filters in these tests; its limit differs from that of the
// built-in size rule, so the two can't compare equal.
QueryFilter bigFiles() {
    return QueryFilter::predicate(ColumnID::size, QueryOperator::gt, QueryValue::integer(5000));
}

// A missing key gives a null Json, which is not equal to an empty array. Comparing with
// Json::array() therefore proves that the key was written.
Json storedArray(const Preferences& p, const char* key) {
    std::optional<std::string> data = p.data(key);
    return data ? parseJson(*data) : Json();
}

TEST(SmartFilter, BuiltInsHaveFixedIdsNamesAndRules) {
    EXPECT_EQ(SmartFilter::builtInID(BuiltIn::largerThan100MB).text(),
              "A7B00000-0000-4000-9000-000000000001");
    EXPECT_EQ(SmartFilter::builtInID(BuiltIn::modifiedThisMonth).text(),
              "A7B00000-0000-4000-9000-000000000005");
    for (BuiltIn b : SmartFilter::allBuiltIns)
        EXPECT_EQ(SmartFilter::builtInWithID(SmartFilter::builtInID(b)), b);
    // A well-formed id that differs from the built-in ones only in its last digits, so sharing
    // their prefix is not enough.
    EXPECT_FALSE(SmartFilter::builtInWithID(*Uuid::parse("A7B00000-0000-4000-9000-000000000030")));

    // Rules are compared as parsed filters, not as text, so the order of keys in these strings
    // doesn't matter. The remaining built-in, notOpened2Years, is checked by fragments of its JSON
    // below.
    const std::tuple<BuiltIn, const char*, const char*> rows[] = {
        {BuiltIn::largerThan100MB, "Larger than 100 MB",
         R"({"column":"size","op":"gt","value":100000000})"},
        {BuiltIn::photosWithoutLocation, "Photos without location",
         R"({"and":[{"kind":["image"]},{"column":"latitude","op":"isEmpty"}]})"},
        {BuiltIn::duplicatesOnly, "Duplicates only", R"({"duplicatesOnly":true})"},
        {BuiltIn::modifiedThisMonth, "Modified this month",
         R"({"column":"date","op":"gte","value":"now/m"})"},
    };
    for (const auto& [b, name, json] : rows) {
        EXPECT_EQ(SmartFilter::builtInName(b), name);
        EXPECT_EQ(SmartFilter::builtInRule(b), QueryFilter::fromJson(parseJson(json))) << name;
    }
    const std::string notOpened =
        SmartFilter::builtInRule(BuiltIn::notOpened2Years).toJson().dump();
    EXPECT_NE(notOpened.find("now-2y"), std::string::npos) << notOpened;
    EXPECT_NE(notOpened.find("\"not\""), std::string::npos) << notOpened;
    EXPECT_NE(notOpened.find("dateLastOpened"), std::string::npos) << notOpened;
}

TEST(SmartFilter, JsonRoundTripsAndRefusesAnUnknownBuiltIn) {
    // The last field is left empty, which marks a user's own filter; its JSON then has no
    // "builtIn" key at all, rather than a null one.
    SmartFilter mine{Uuid::random(), "Big", SmartFilter::kUserSymbol, bigFiles(), "x", {}};
    const Json json = mine.toJson();
    EXPECT_FALSE(json.contains("builtIn"));
    EXPECT_EQ(json["id"].get<std::string>(), mine.id.text());
    EXPECT_EQ(SmartFilter::fromJson(json), mine);

    // A filter without a rule is valid: the key is left out when writing, and its absence is
    // accepted when reading.
    SmartFilter noFilter = mine;
    noFilter.filter.reset();
    EXPECT_FALSE(noFilter.toJson().contains("filter"));
    EXPECT_EQ(SmartFilter::fromJson(noFilter.toJson()), noFilter);

    const SmartFilter builtIn = SmartFilter::defaultFilter(BuiltIn::duplicatesOnly);
    EXPECT_EQ(builtIn.toJson()["builtIn"], "duplicatesOnly");
    EXPECT_EQ(SmartFilter::fromJson(builtIn.toJson()), builtIn);

    // A "builtIn" that can't be matched must fail instead of turning into a user's filter. The
    // store tests below use such an element as the one that can't be read.
    Json unknown = builtIn.toJson();
    unknown["builtIn"] = "unknown";
    EXPECT_THROW(SmartFilter::fromJson(unknown), DecodingError);
    // Unlike "filter" and "builtIn", "search" has to be present.
    Json noSearch = mine.toJson();
    noSearch.erase("search");
    EXPECT_THROW(SmartFilter::fromJson(noSearch), std::exception);
}

TEST(SmartFilter, Descriptions) {
    // An untouched built-in has its own wording. Once changed, even by one letter of the name, it
    // is described from its rule like a user's filter.
    SmartFilter builtIn = SmartFilter::defaultFilter(BuiltIn::largerThan100MB);
    EXPECT_TRUE(builtIn.isUnchangedBuiltIn());
    EXPECT_EQ(builtIn.description(), "Files larger than 100 MB");
    builtIn.name = "larger than 100 MB";  // letter case counts
    EXPECT_FALSE(builtIn.isUnchangedBuiltIn());
    EXPECT_EQ(builtIn.description(), "Size is larger than 100 MB");

    SmartFilter mine{Uuid::random(),
                     "Mine",
                     SmartFilter::kUserSymbol,
                     SmartFilter::builtInRule(BuiltIn::largerThan100MB),
                     "",
                     {}};
    EXPECT_EQ(mine.description(), "Size is larger than 100 MB");  // not a built-in
    // The rule comes first, then the search, joined by a comma. Either may stand alone, and with
    // both gone a fixed text takes over.
    mine.search = "x";
    EXPECT_EQ(mine.description(), "Size is larger than 100 MB, names matching \u201Cx\u201D");
    mine.filter.reset();
    EXPECT_EQ(mine.description(), "names matching \u201Cx\u201D");
    mine.search.clear();
    EXPECT_EQ(mine.description(), "Smart filter");
}

TEST(SmartFilterStore, AddMakesNamesUniqueAndRefusesBlankOnes) {
    auto prefs = Preferences::inMemory();
    SmartFilterStore store(prefs);
    ASSERT_EQ(store.visibleFilters().size(), 5u);
    // Two ways to be refused: a name that is blank once trimmed, and a good name with neither a
    // rule nor a search that isn't blank. Neither may write to the preferences.
    EXPECT_FALSE(store.add("   ", bigFiles(), ""));
    EXPECT_FALSE(store.add("Name", std::nullopt, "  \t"));
    EXPECT_EQ(prefs->writeCount(), 0);

    // The name is trimmed before it is compared, so it collides with the built-in and gets " 2".
    // The blank search is stored as empty, which is allowed here because there is a rule.
    std::optional<SmartFilter> second = store.add(" Larger than 100 MB\n", bigFiles(), "  ");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->name, "Larger than 100 MB 2");
    EXPECT_EQ(second->search, "");
    EXPECT_EQ(second->symbol, SmartFilter::kUserSymbol);
    // Names are compared without regard to letter case, but the caller's letters are kept. The
    // plain name and the one ending in 2 are both taken, so the next is 3.
    EXPECT_EQ(store.uniqueName("LARGER THAN 100 MB"), "LARGER THAN 100 MB 3");
    // Removing the built-in frees its name, even though the numbered one is still in use.
    store.remove(SmartFilter::builtInID(BuiltIn::largerThan100MB));
    EXPECT_EQ(store.uniqueName("Larger than 100 MB"), "Larger than 100 MB");
    EXPECT_EQ(store.filter(second->id), second);
    // The built-ins are not written under this key, so it holds just the added filter.
    EXPECT_EQ(storedArray(*prefs, SmartFilterStore::kSavedKey).size(), 1u);
}

TEST(SmartFilterStore, TheThreeKeysFollowEachChange) {
    auto prefs = Preferences::inMemory();
    SmartFilterStore store(prefs);
    const Uuid big = SmartFilter::builtInID(BuiltIn::largerThan100MB);
    const Uuid dup = SmartFilter::builtInID(BuiltIn::duplicatesOnly);

    store.rename(big, "Huge");
    EXPECT_TRUE(store.isEdited(big));
    // The saved key is written even with no user filters, as an empty array, while the removed key
    // stays absent when there is nothing to list.
    EXPECT_EQ(storedArray(*prefs, SmartFilterStore::kSavedKey), Json::array());
    EXPECT_EQ(storedArray(*prefs, SmartFilterStore::kEditsKey)[0]["name"], "Huge");
    EXPECT_FALSE(prefs->contains(SmartFilterStore::kRemovedKey));

    store.setFilter(dup, std::nullopt);  // an override with no filter
    const Json edits = storedArray(*prefs, SmartFilterStore::kEditsKey);
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0]["name"], "Duplicates only");  // sorted by name
    EXPECT_FALSE(edits[0].contains("filter"));
    EXPECT_EQ(edits[1]["name"], "Huge");

    store.rename(big, "Larger than 100 MB");  // back to the default: no override
    EXPECT_FALSE(store.isEdited(big));
    // This drops the last override, and the edits key then disappears instead of holding an empty
    // array.
    store.restoreOriginal(dup);
    EXPECT_FALSE(prefs->contains(SmartFilterStore::kEditsKey));
    EXPECT_FALSE(store.hasBuiltInChanges());

    // Gives `dup` an override again, so that its removal has an edit to drop.
    store.rename(dup, "Twins");
    store.remove(dup);
    store.remove(big);
    EXPECT_FALSE(prefs->contains(SmartFilterStore::kEditsKey));  // removal drops the edit
    const std::optional<PreferenceValue::Array> removed =
        prefs->array(SmartFilterStore::kRemovedKey);
    ASSERT_TRUE(removed);
    ASSERT_EQ(removed->size(), 2u);
    // `dup` was removed first but is listed second, so the stored order is not the order of
    // removal.
    EXPECT_EQ(*(*removed)[0].text(), big.text());
    EXPECT_EQ(*(*removed)[1].text(), dup.text());

    // A removed built-in or an unknown id changes and saves nothing.
    const int64_t writes = prefs->writeCount();
    // Three calls that must come to nothing: a removed built-in, an id that no filter has, and a
    // blank name for another removed built-in. The write count would show even a save of unchanged
    // data.
    store.rename(dup, "Again");
    store.setFilter(Uuid::random(), bigFiles());
    store.rename(big, "  ");
    EXPECT_EQ(prefs->writeCount(), writes);
    EXPECT_FALSE(store.filter(dup));

    // Restoring every built-in is the caller's two assignments and a save.
    store.setOverrides({});
    store.setRemovedBuiltIns({});
    store.saveSmartFilters();
    EXPECT_FALSE(prefs->contains(SmartFilterStore::kRemovedKey));
    EXPECT_EQ(store.filter(dup), SmartFilter::defaultFilter(BuiltIn::duplicatesOnly));

    // A second store built from the same preferences must show the same filters, so nothing the
    // first one shows lives in its memory alone.
    SmartFilterStore reread(prefs);
    EXPECT_EQ(reread.visibleFilters(), store.visibleFilters());
}

TEST(SmartFilterStore, AnUnreadableElementIsKeptAndWrittenBack) {
    auto prefs = Preferences::inMemory();
    // `a` has a rule and no search, `b` a search and no rule, so both valid shapes surround the
    // element that can't be read.
    SmartFilter a{Uuid::random(), "A", SmartFilter::kUserSymbol, bigFiles(), "", {}};
    SmartFilter b{Uuid::random(), "B", SmartFilter::kUserSymbol, std::nullopt, "b", {}};
    // Complete except for its "builtIn" value, so that value alone makes fromJson throw.
    Json odd = SmartFilter::defaultFilter(BuiltIn::duplicatesOnly).toJson();
    odd["builtIn"] = "unknown";
    Json array = Json::array({a.toJson(), odd, b.toJson()});
    prefs->set(SmartFilterStore::kSavedKey, PreferenceValue::data(array.dump()));

    SmartFilterStore store(prefs);
    // One bad element doesn't cost its neighbours: both are loaded, in their stored order.
    EXPECT_EQ(store.saved(), (std::vector<SmartFilter>{a, b}));
    EXPECT_EQ(SmartFilterStore::loadSaved(*prefs), (std::vector<SmartFilter>{a, b}));
    ASSERT_TRUE(store.add("C", bigFiles(), ""));
    Json stored = storedArray(*prefs, SmartFilterStore::kSavedKey);
    // Three elements from before, the unread one included, plus the new "C".
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_TRUE(std::find(stored.begin(), stored.end(), odd) != stored.end());

    SmartFilter moved = a;
    moved.name = "A again";
    // Works on the preferences directly, without the store. The element is found by its id, so the
    // count stays at four, and the renamed filter ends up last instead of in its old place.
    SmartFilterStore::upsertSaved(moved, *prefs);
    stored = storedArray(*prefs, SmartFilterStore::kSavedKey);
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored.back(), moved.toJson());
    EXPECT_TRUE(std::find(stored.begin(), stored.end(), odd) != stored.end());
}

// The preferences file as another version of the program may have left
// it: an element of "SmartFilters" this one can't read survives adding a
// filter, and a "SmartFilters" that is no array reads as none.
TEST(SmartFilterStore, APreferencesFileWithAnUnknownBuiltInKeepsIt) {
    testing::TemporaryFolder folder;
    const FilePath file = folder.file("preferences.json");
    const SmartFilter a{Uuid::random(), "A", SmartFilter::kUserSymbol, bigFiles(), "", {}};
    const SmartFilter b{Uuid::random(), "B", SmartFilter::kUserSymbol, std::nullopt, "b", {}};
    Json odd = SmartFilter::defaultFilter(BuiltIn::duplicatesOnly).toJson();
    odd["builtIn"] = "unknown";
    // Writes the file by hand in its stored form: a data value is an object whose "$data" holds
    // the bytes in base64. Taking plain text lets the loop below store contents that aren't JSON.
    auto writePrefs = [&](const std::string& smartFilters) {
        Json prefs = Json::object();
        prefs[SmartFilterStore::kSavedKey] = Json{{"$data", base64Encoded(smartFilters)}};
        testing::writeFile(file, prefs.dump());
    };

    writePrefs(Json::array({a.toJson(), odd, b.toJson()}).dump());
    {
        // The block ends this store's life before the file is opened again, so the checks after it
        // rest on what reached the file.
        SmartFilterStore store(Preferences::open(file));
        EXPECT_EQ(store.saved(), (std::vector<SmartFilter>{a, b}));
        ASSERT_TRUE(store.add("C", bigFiles(), ""));
    }
    const Json stored = storedArray(*Preferences::open(file), SmartFilterStore::kSavedKey);
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_TRUE(std::find(stored.begin(), stored.end(), odd) != stored.end());
    // Four elements are stored but three can be read: `a`, `b` and "C".
    EXPECT_EQ(SmartFilterStore(Preferences::open(file)).saved().size(), 3u);

    // An object, a string, a number and text that doesn't parse. Each leaves the user's filters
    // empty and must not disturb the five built-ins.
    for (const char* notAnArray : {R"({"id": "x"})", R"("text")", "12", "not json"}) {
        writePrefs(notAnArray);
        SmartFilterStore store(Preferences::open(file));
        EXPECT_TRUE(store.saved().empty()) << notAnArray;
        EXPECT_EQ(store.visibleFilters().size(), 5u) << notAnArray;
    }
}

TEST(SmartFilterStore, KeysOfTheWrongShapeReadAsEmpty) {
    auto prefs = Preferences::inMemory();
    prefs->set(SmartFilterStore::kSavedKey, PreferenceValue::data(R"({"not":"an array"})"));
    prefs->set(SmartFilterStore::kEditsKey, PreferenceValue::data("garbage"));
    // A proper edit of a built-in, used further down once the malformed keys have been checked.
    const SmartFilter edit = [] {
        SmartFilter f = SmartFilter::defaultFilter(BuiltIn::largerThan100MB);
        f.name = "First";
        return f;
    }();
    // The bad entry is skipped and the valid id after it still counts: one removal, which leaves
    // four of the five built-ins visible.
    PreferenceValue::Array removed{
        PreferenceValue("nonsense"),
        PreferenceValue(SmartFilter::builtInID(BuiltIn::duplicatesOnly).text())};
    prefs->set(SmartFilterStore::kRemovedKey, PreferenceValue(removed));
    SmartFilterStore store(prefs);
    EXPECT_TRUE(store.saved().empty());
    EXPECT_TRUE(store.overrides().empty());
    EXPECT_EQ(store.removedBuiltIns().size(), 1u);
    EXPECT_EQ(store.visibleFilters().size(), 4u);

    // The same id twice among the edits: the first wins.
    SmartFilter later = edit;
    // Changes the name and keeps the id, so the two edits compete for the same built-in.
    later.name = "Second";
    prefs->set(SmartFilterStore::kEditsKey,
               PreferenceValue::data(Json::array({edit.toJson(), later.toJson()}).dump()));
    // A new store is needed to read the replaced key. The removals are still in the preferences,
    // but they name another built-in, so this one can be looked up.
    SmartFilterStore again(prefs);
    EXPECT_EQ(again.filter(edit.id)->name, "First");
}

}  // namespace
}  // namespace kel
