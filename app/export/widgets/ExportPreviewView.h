// The export sheet's preview pane: the content of ExportPreviewContent in a
// rounded frame on the base colour. Text shows in a monospaced, selectable
// view; tables in a grid with bold headers (and a leading "Preview" column
// of file icons for a workbook with thumbnails) and a footer saying how
// many rows are left out; a page as a picture fitted to the pane with its
// caption; a message centred and muted; loading as a busy indicator.
//
// Threading: main thread.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStackedLayout>
#include <QTableWidget>
#include <QWidget>

#include "app/export/ExportPreview.h"

namespace kel {

// The page picture, scaled to fit with its aspect ratio kept.
class PreviewPageImage : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;
    void setImage(const QImage& image);
    QSize sizeHint() const override { return {200, 260}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage image_;
};

class ExportPreviewView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kCellWidth = 220;

    explicit ExportPreviewView(QWidget* parent = nullptr);
    void setContent(const ExportPreviewContent& content);
    const ExportPreviewContent& content() const { return content_; }

    // What is shown, for tests: the text, the table, the caption or message.
    QPlainTextEdit* textView() const { return text_; }
    QTableWidget* tableView() const { return table_; }
    QLabel* footer() const { return footer_; }
    QLabel* messageLabel() const { return message_; }
    QLabel* pageCaption() const { return pageCaption_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void showTable(const ExportPreviewContent& content);

    ExportPreviewContent content_;
    QStackedLayout* stack_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QWidget* tablePage_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* footer_ = nullptr;
    QWidget* pagePage_ = nullptr;
    PreviewPageImage* pageImage_ = nullptr;
    QLabel* pageCaption_ = nullptr;
    QLabel* message_ = nullptr;
    QWidget* loadingPage_ = nullptr;
};

}  // namespace kel
