// A record source that holds another to its count: its stream fails with
// ExportError::sourceEndedEarly when the records end before the number the
// source counted (a list deleted or emptied while it is exported), so that
// no export delivers a truncated table that announces the full count.
// Everything else passes through unchanged. The wrapped source must outlive
// this one and its streams.
#pragma once

#include "export/ExportRecordSource.h"

namespace kel {

class CompleteRecordSource : public ExportRecordSource {
  public:
    explicit CompleteRecordSource(const ExportRecordSource& source) : source_(source) {}

    int64_t count(const CancellationToken& token) const override { return source_.count(token); }
    ExportKindCounts kindCounts(const CancellationToken& token) const override {
        return source_.kindCounts(token);
    }
    std::unique_ptr<ExportBatchStream> batches() const override;

  private:
    const ExportRecordSource& source_;
};

}  // namespace kel
