/*
 * Prints the list from a PDF prepared beforehand by the controller. printList waits for that PDF,
 * opens the print dialog and, once it is accepted, takes one of two ways: a PDF target gets the
 * prepared file through savePrintedPages, while a printer gets pages drawn by renderPrintPages.
 * The steps run in callbacks after printList has returned, so they hold guarded pointers to the
 * controller and window. The folder of the prepared pages must outlast whichever way is taken and
 * is removed afterwards.
 */
#include "app/export/widgets/ListPrinting.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QTransform>

#include <algorithm>
#include <memory>

#include "app/window/Prompts.h"
#include "metadata/MediaModule.h"

namespace kel {

namespace {

constexpr const char* kPrintFailed = "The list couldn't be printed.";
// Pages are drawn at the printer's resolution, but no finer than this.
constexpr int kMostPrintDotsPerInch = 300;

}  // namespace

// The returned text is the detail that printList puts in its alert.
std::string renderPrintPages(const FilePath& pages, QPrinter& printer) {
    const MediaModule* module = mediaModuleOrReport();
    if (!module) return "The prepared pages can't be read.";
    const std::unique_ptr<PdfPageDrawer> document = module->pdfPageDrawer(pages.bytes());
    if (!document) return "The prepared pages can't be read.";
    // The cap bounds the size of each page image, and the division below makes up for it: at 1200
    // dots per inch a page is rendered at 300 and enlarged four times.
    const double dpi = std::min(printer.resolution(), kMostPrintDotsPerInch);
    QPainter painter;
    if (!painter.begin(&printer)) return "The printer can't be used.";
    for (int index = 0; index < document->pageCount(); ++index) {
        // One printed page per page, a blank one for a page that can't be drawn.
        if (index > 0) printer.newPage();
        QImage picture = document->page(index, dpi);
        if (picture.isNull()) continue;
        // Measured in the printer's own dots, the unit the picture's size is converted to below.
        const QRect area = painter.viewport();
        // Turned to the paper's orientation.
        if ((picture.width() > picture.height()) != (area.width() > area.height()))
            picture = picture.transformed(QTransform().rotate(90));
        // The page at its own size on the paper, scaled down to fit, never up.
        QSizeF size = QSizeF(picture.size()) * (printer.resolution() / dpi);
        // One side too long is enough to shrink both, so the proportions hold.
        if (size.width() > area.width() || size.height() > area.height())
            size.scale(QSizeF(area.size()), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(QPointF(area.topLeft()), size), picture);
    }
    painter.end();
    return "";
}

QPageLayout defaultPrintPageLayout() {
    QPrinter printer;
    QPageLayout layout = printer.pageLayout();
    layout.setOrientation(QPageLayout::Landscape);
    return layout;
}

std::optional<FilePath> printedFileOf(const QPrinter& printer) {
    // A PDF printer without a file name counts as a printer here, and its pages are drawn.
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty())
        return std::nullopt;
    return FilePath(QFile::encodeName(printer.outputFileName()).toStdString());
}

void printList(ExportController& exports, ListViewModel& list, QWidget* window,
               const QPageLayout& layout) {
    QPointer<ExportController> controller(&exports);
    QPointer<QWidget> anchor(window);
    exports.preparePrintPages(list, [controller, anchor,
                                     layout](ExportController::Result<FilePath> result) {
        if (!std::holds_alternative<FilePath>(result)) return;  // shown by the job runner
        const FilePath pages = std::get<FilePath>(result);
        // Removed whole later, so the pages must lie in a folder that holds nothing else worth
        // keeping.
        const QString folder = QFileInfo(QFile::decodeName(pages.bytes().c_str())).path();
        // The dialog borrows the printer by raw pointer; the copy captured by the finished handler
        // keeps it alive until then.
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        printer->setPageLayout(layout);
        auto* dialog = new QPrintDialog(printer.get(), anchor);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(anchor ? Qt::WindowModal : Qt::ApplicationModal);
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [controller, printer, pages, folder](int answer) {
                             // Asked only now, since the user picks the target in the dialog.
                             const std::optional<FilePath> file = printedFileOf(*printer);
                             if (answer == QDialog::Accepted && file && controller) {
                                 // The pages go once the job has put them
                                 // in place, or failed, or was cancelled.
                                 controller->savePrintedPages(
                                     pages, *file, [folder](ExportController::Result<bool>) {
                                         QDir(folder).removeRecursively();
                                     });
                                 // Skips the removal below, as the job may still be reading the
                                 // pages; its callback removes the folder instead.
                                 return;
                             }
                             if (answer == QDialog::Accepted && !file) {
                                 const std::string problem = renderPrintPages(pages, *printer);
                                 Prompts* prompts = controller ? controller->prompts() : nullptr;
                                 if (!problem.empty() && prompts) {
                                     Alert alert;
                                     alert.message = kPrintFailed;
                                     alert.informativeText = problem;
                                     alert.buttons = {"OK"};
                                     alert.warning = true;
                                     prompts->alert(alert, [](AlertAnswer) {});
                                 }
                             }
                             // Reached after a cancelled dialog or after drawing, which is
                             // finished when renderPrintPages returns, so the pages are no longer
                             // needed.
                             QDir(folder).removeRecursively();
                         });
        // Returns at once; the answer arrives in the finished handler.
        dialog->open();
    });
}

}  // namespace kel
