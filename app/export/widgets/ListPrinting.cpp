#include "app/export/widgets/ListPrinting.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <memory>

#include "app/window/Prompts.h"

namespace kel {

namespace {

constexpr const char* kPrintFailed = "The list couldn't be printed.";
// Pages are drawn at the printer's resolution, but no finer than this.
constexpr int kMostPrintDotsPerInch = 300;

}  // namespace

std::string renderPrintPages(const FilePath& pages, QPrinter& printer) {
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(pages.bytes()));
    if (!document || document->is_locked()) return "The prepared pages can't be read.";
    poppler::page_renderer renderer;
    renderer.set_render_hints(poppler::page_renderer::antialiasing |
                              poppler::page_renderer::text_antialiasing);
    const double dpi = std::min(printer.resolution(), kMostPrintDotsPerInch);
    QPainter painter;
    if (!painter.begin(&printer)) return "The printer can't be used.";
    for (int index = 0; index < document->pages(); ++index) {
        // One printed page per page, a blank one for a page that can't be drawn.
        if (index > 0) printer.newPage();
        std::unique_ptr<poppler::page> page(document->create_page(index));
        if (!page) continue;
        const poppler::image image = renderer.render_page(page.get(), dpi, dpi);
        if (!image.is_valid()) continue;
        const QImage picture(reinterpret_cast<const uchar*>(image.const_data()), image.width(),
                             image.height(), image.bytes_per_row(), QImage::Format_ARGB32);
        const QRect area = painter.viewport();
        const QSize fitted = picture.size().scaled(area.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(area.topLeft(), fitted), picture);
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

std::string printPages(const FilePath& pages, QPrinter& printer) {
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        // Printing to a PDF file: the prepared PDF is that file already.
        try {
            ExportController::placeExportedFile(
                pages, FilePath(QFile::encodeName(printer.outputFileName()).toStdString()));
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
    return renderPrintPages(pages, printer);
}

void printList(ExportController& exports, ListViewModel& list, QWidget* window,
               const QPageLayout& layout) {
    QPointer<ExportController> controller(&exports);
    QPointer<QWidget> anchor(window);
    exports.preparePrintPages(list, [controller, anchor,
                                     layout](ExportController::Result<FilePath> result) {
        if (!std::holds_alternative<FilePath>(result)) return;  // shown by the job runner
        const FilePath pages = std::get<FilePath>(result);
        const QString folder = QFileInfo(QFile::decodeName(pages.bytes().c_str())).path();
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        printer->setPageLayout(layout);
        auto* dialog = new QPrintDialog(printer.get(), anchor);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(anchor ? Qt::WindowModal : Qt::ApplicationModal);
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [controller, printer, pages, folder](int answer) {
                             if (answer == QDialog::Accepted) {
                                 const std::string problem = printPages(pages, *printer);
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
                             QDir(folder).removeRecursively();
                         });
        dialog->open();
    });
}

}  // namespace kel
