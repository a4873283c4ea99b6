/*
 * Keeps a record on disk, beside the library, of the copies a move to the trash concerns, and
 * later brings the list into line with what has really left its place. Writing encodes the journal
 * as JSON and renames it to a name built from the library path and the list number. Settling finds
 * such files by that name, decodes them, and asks the file system about each copy rather than
 * assuming that the move took place. Only after a journal is settled, or its list turns out to be
 * gone, is its file unlinked and the list reported.
 */
#include "store/lists/TrashJournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "model/Json.h"
#include "store/lists/Lists.h"
#include "store/types/FileStoreError.h"
#include "store/views/ViewSpec.h"
#include "store/views/Views.h"

namespace kel {

namespace {

constexpr std::string_view kSuffix = ".trash-moves-";

// A path is raw bytes and need not be UTF-8, which JSON strings must be, so the journal stores it
// as hexadecimal. The unsigned loop variable matters: a negative char would index before the
// digits.
std::string hexOf(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 0xF]);
    }
    return out;
}

// Accepts just what hexOf writes: an odd length or an uppercase digit gives nullopt.
std::optional<std::string> bytesOfHex(std::string_view hex) {
    if (hex.size() % 2) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]), low = digit(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // For "2f" this is 2 * 16 + 15 = 47, the byte of '/'.
        out.push_back(char(high * 16 + low));
    }
    return out;
}

Json toJson(const TrashJournal& journal) {
    Json copies = Json::array();
    for (const TrashJournalCopy& copy : journal.copies)
        copies.push_back({{"row", copy.row.rawValue},
                          {"inode", copy.inode},
                          {"path", hexOf(copy.path.bytes())}});
    return {{"version", 1},
            {"list", journal.list.rawValue},
            {"keepsRows", journal.keepsRows},
            {"copies", std::move(copies)}};
}

TrashJournal journalFromJson(const Json& value) {
    json::expectObject(value);
    // settleAll unlinks a journal it can't decode, so raising this number drops the journals
    // already on disk.
    if (json::requireInt64(value, "version") != 1)
        throw DecodingError::dataCorrupted("A journal of another version.");
    TrashJournal journal;
    journal.list = ListID(json::requireInt64(value, "list"));
    journal.keepsRows = json::requireBool(value, "keepsRows");
    for (const Json& entry : json::requireArray(value, "copies")) {
        TrashJournalCopy copy;
        copy.row = RowID(json::requireInt64(entry, "row"));
        copy.inode = json::asUInt64(json::require(entry, "inode"));
        std::optional<std::string> path = bytesOfHex(json::requireString(entry, "path"));
        if (!path) throw DecodingError::dataCorrupted("A path that is not hexadecimal.");
        copy.path = FilePath(*path);
        journal.copies.push_back(std::move(copy));
    }
    return journal;
}

std::optional<std::string> readAll(const FilePath& path) {
    // O_NOFOLLOW makes the open fail if a symbolic link stands at the journal's name.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, size_t(n));
    }
    ::close(fd);
    return text;
}

// Whether the copy has left its place: nothing there, or another file.
bool hasLeft(const TrashJournalCopy& copy) {
    struct stat st;
    // Other errors, such as EACCES, don't show that the file is gone, so the copy counts as still
    // there and its row is left alone.
    if (::lstat(copy.path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
    // An inode of 0 means there is none to compare: whatever lies at the path then counts as the
    // copy.
    return copy.inode != 0 && uint64_t(st.st_ino) != copy.inode;
}

}  // namespace

bool keepsRowsOfTrashedFiles(const std::optional<KelvaneInfo>& list) {
    return list && list->trackedFolderID.has_value();
}

// For library "/a/lib" and list 7 this is "/a/lib.trash-moves-7". There is one name per list, so a
// later write replaces the earlier journal.
FilePath TrashJournal::pathFor(const FilePath& library, ListID list) {
    return FilePath(library.bytes() + std::string(kSuffix) + std::to_string(list.rawValue));
}

void TrashJournal::write(const FilePath& library) const {
    const FilePath path = pathFor(library, list);
    const std::string text = toJson(*this).dump();
    // The temporary file lies in the same folder, so the rename stays within one file system and
    // replaces the old journal in one step. The dot before the random part keeps settleAll from
    // taking it for a list number.
    std::string temporary = path.bytes() + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("The move can't be recorded in " + path.text() + ": " +
                                 std::strerror(errno));
    size_t written = 0;
    int error = 0;
    while (written < text.size()) {
        // A write may take fewer bytes than asked, so the loop goes on from what was accepted.
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        written += size_t(n);
    }
    // close can report a write error that came late; an earlier error is kept, as it names the
    // first cause.
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error) {
        ::unlink(temporary.c_str());
        throw std::runtime_error("The move can't be recorded in " + path.text() + ": " +
                                 std::strerror(error));
    }
}

void TrashJournal::remove(const FilePath& library, ListID list) {
    ::unlink(pathFor(library, list).c_str());
}

void TrashJournal::settle(Lists& lists, Views& views) const {
    std::vector<RowID> gone;
    for (const TrashJournalCopy& copy : copies)
        if (copy.row.list() == list && hasLeft(copy)) gone.push_back(copy.row);
    if (gone.empty()) return;
    if (keepsRows) {
        std::map<RowID, std::optional<int64_t>> cleared;
        // An empty value clears the row's duplicate number while the row itself stays.
        for (RowID row : gone) cleared.emplace(row, std::nullopt);
        views.storeDuplicateGroups(cleared);
    } else {
        lists.removeRecords(gone);
    }
    // A set left with one copy is no set.
    ViewSpec view;
    view.list = list;
    view.filter = QueryFilter::duplicatesOnly();
    view.includeFolderRows = true;
    // Read after the step above, so rows just removed or cleared no longer count towards their
    // set.
    std::unordered_map<int64_t, std::vector<RowID>> rowsOfNumber;
    views.forEachRecord(view, {ColumnID::duplicateGroup}, [&](FileRecord&& record) {
        std::optional<CellValue> cell = record.value(ColumnID::duplicateGroup);
        if (std::optional<int64_t> number = cell ? cell->intValue() : std::nullopt)
            rowsOfNumber[*number].push_back(RowID::checked(list, record.id));
        return true;
    });
    // If two rows had number 5 and one has left, the other is alone under 5 and loses its number;
    // of three, the remaining two keep theirs.
    std::map<RowID, std::optional<int64_t>> alone;
    for (const auto& [number, rows] : rowsOfNumber)
        if (rows.size() == 1) alone.emplace(rows.front(), std::nullopt);
    if (!alone.empty()) views.storeDuplicateGroups(alone);
}

std::vector<ListID> TrashJournal::settleAll(Lists& lists, Views& views, const FilePath& library) {
    std::vector<ListID> settled;
    const FilePath folder = library.parent();
    const std::string prefix = std::string(library.lastComponent()) + std::string(kSuffix);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return settled;
    // Names are gathered before any journal is unlinked, so the folder doesn't change under
    // readdir through this loop's own work.
    std::vector<FilePath> journals;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (!name.starts_with(prefix)) continue;
        const std::string_view number = name.substr(prefix.size());
        if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos)
            continue;  // a journal still being written has a suffix of its own
        journals.push_back(folder.appending(std::string(name)));
    }
    ::closedir(dir);
    for (const FilePath& path : journals) {
        std::optional<TrashJournal> journal;
        try {
            if (std::optional<std::string> text = readAll(path))
                journal = journalFromJson(parseJson(*text));
        } catch (const DecodingError&) {
        } catch (const nlohmann::json::exception&) {
        }
        if (!journal) {
            ::unlink(path.c_str());
            continue;
        }
        try {
            journal->settle(lists, views);
        } catch (const FileStoreError& e) {
            // A list that is gone has nothing left to settle, so its journal is unlinked and its
            // identifier still returned. After any other FileStoreError the journal stays for a
            // later call.
            if (e.kind() != FileStoreError::Kind::listNotFound) continue;
        }
        ::unlink(path.c_str());
        settled.push_back(journal->list);
    }
    return settled;
}

}  // namespace kel
