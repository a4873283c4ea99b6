// The stored records of the copies a set's detail shows, with only the
// cells its rows use (creation date, date, kind), read on the pool for the
// first 500 copies of the set. Records are keyed by record number; a read
// that fails gives none (the rows then show no creation date and reach
// their files through the list's first scan root). A result for a set no
// longer shown is dropped; the records of the earlier set stay until the
// new ones arrive, and rows find theirs by record number.
//
// Threading: a QObject of the main thread; the read runs on the pool and
// holds copies (the store, the row ids).
#pragma once

#include <QObject>
#include <QThreadPool>

#include <memory>
#include <optional>
#include <unordered_map>

#include "analysis/duplicates/DuplicateReport.h"
#include "model/FileRecord.h"
#include "store/FileStore.h"

namespace kel {

class CopyDetails : public QObject {
    Q_OBJECT

  public:
    using Records = std::unordered_map<int64_t, FileRecord>;

    explicit CopyDetails(QThreadPool& pool, QObject* parent = nullptr);

    // Starts reading the records of `group`'s first copies from the list.
    void load(std::shared_ptr<FileStore> store, ListID list, const DuplicateGroup& group);
    const Records& records() const { return records_; }
    // The set last asked for; none before the first load.
    const std::optional<int64_t>& setNumber() const { return setNumber_; }
    bool isLoading() const { return loading_; }

  signals:
    void recordsChanged();

  private:
    QThreadPool& pool_;
    Records records_;
    std::optional<int64_t> setNumber_;
    uint64_t serial_ = 0;
    bool loading_ = false;
};

}  // namespace kel
