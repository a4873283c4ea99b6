// A file's versions across the scans of its tracked folder, newest scan
// first, one row each: the status symbol (the current row's in the
// highlight colour, the others in the placeholder colour), when the scan
// ran (semibold for the inspected row) and the detail line. Rows of scans
// without the file are disabled; clicking another row opens that scan with
// the file selected.
//
// Threading: main thread. The application model must outlive it.
#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <string>
#include <vector>

#include "store/history/FileVersions.h"

namespace kel {

class AppModel;

// One row: one accessible element, its title and detail read together.
class HistoryRow : public QAbstractButton {
    Q_OBJECT

  public:
    HistoryRow(std::string symbol, QString title, QString detail, bool current,
               QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    const QString& detail() const { return detail_; }
    const std::string& symbol() const { return symbol_; }
    bool isCurrent() const { return current_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QFont titleFont() const;
    QFont detailFont() const;
    QStringList detailLines() const;

    std::string symbol_;
    QString title_;
    QString detail_;
    bool current_;
};

class FileHistoryView : public QWidget {
    Q_OBJECT

  public:
    FileHistoryView(AppModel& app, std::vector<FileVersion> versions, RowID current,
                    std::string currentPath, QWidget* parent = nullptr);

    // The rows, newest scan first.
    const std::vector<HistoryRow*>& rows() const { return rows_; }

  private:
    std::vector<HistoryRow*> rows_;
};

}  // namespace kel
