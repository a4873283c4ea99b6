// What a file table's cells show for a row, as the model's data: the
// display text of a column with its alignment by value type, the check
// box's state, the name column's issue explanation, the two-part path and
// what the icon painter needs. Reads only the record in hand, the list's
// check set and record; never the store or the disk.
//
// It also holds the folder access that reading thumbnails needs, exactly
// while thumbnails are shown.
//
// Threading: main thread.
#pragma once

#include <QVariant>

#include <memory>
#include <string>
#include <string_view>

#include "app/model/ScopedAccess.h"
#include "app/table/FileTableRoles.h"
#include "model/Column.h"
#include "model/FileRecord.h"

namespace kel {

class FolderAccess;
class ListViewModel;
class ValueFormatter;

class FileCells {
  public:
    // `folderAccess` may be null (then thumbnails open no folder).
    FileCells(ListViewModel& list, FolderAccess* folderAccess);
    ~FileCells();

    // The data of `role` for the section `identifier` ("checked",
    // "artwork", "path" or a column's raw value) of a row whose record is
    // `record`, or null for a row not read yet.
    QVariant data(const FileRecord* record, std::string_view identifier, int role) const;

    // The display text of one column: size and files-count of a folder row
    // (a directory that is not a package) are blank unless the list's scan
    // computed folder sizes.
    std::string cellText(const FileRecord& record, ColumnID column) const;
    // The path's parent relative to the scan root and its name, from the
    // path's bytes, shown as lossy UTF-8.
    static PathParts pathParts(const FileRecord& record);
    static Qt::Alignment alignment(ColumnID column);

    bool showsThumbnails() const { return showsThumbnails_; }
    // Whether it changed. Switching on opens the list's roots for reading;
    // switching off closes them.
    bool setShowsThumbnails(bool on);
    const ScopedAccess* thumbnailAccess() const { return thumbnailAccess_.get(); }
    // The fixed width of the "artwork" column.
    int artworkColumnWidth() const { return showsThumbnails_ ? 34 : 20; }
    // Closes the thumbnails' folder access (teardown).
    void stop();

    void setFormatter(ValueFormatter* formatter) { formatter_ = formatter; }

  private:
    ValueFormatter& formatter() const;

    ListViewModel& list_;
    FolderAccess* folderAccess_;
    ValueFormatter* formatter_ = nullptr;
    bool showsThumbnails_ = false;
    std::unique_ptr<ScopedAccess> thumbnailAccess_;
};

}  // namespace kel
