// Printing the open list: the current view is laid out as the PDF table by
// the export controller's job "Preparing pages…", then the print dialog
// (window-modal) prints those pages with the page layout of Page Setup.
// Printing to a PDF file puts the prepared PDF itself in place, as a job
// like any export (a FIFO or link there is written to, never replaced, and
// Cancel ends the wait for a reader); a printer gets each page drawn at its
// resolution, fitted to its printable area.
//
// Threading: main thread.
#pragma once

#include <QPageLayout>
#include <QPrinter>
#include <QWidget>

#include <optional>
#include <string>

#include "app/export/ExportController.h"
#include "app/list/ListViewModel.h"

namespace kel {

// The page layout printing starts from: the locale's paper, landscape, as
// the PDF table is laid out.
QPageLayout defaultPrintPageLayout();

// The PDF file `printer` prints into, when it prints to one: the prepared
// pages are that file already, and the job "Saving pages…" puts them there
// (ExportController::savePrintedPages).
std::optional<FilePath> printedFileOf(const QPrinter& printer);

// Draws each page of the PDF `pages` on `printer` (a printer's road),
// through the media module: at the printer's resolution (at most 300 dots
// per inch), turned to the paper's orientation, scaled down to fit.
std::string renderPrintPages(const FilePath& pages, QPrinter& printer);

// Prepares the pages, asks with the print dialog on `window` and prints.
void printList(ExportController& exports, ListViewModel& list, QWidget* window,
               const QPageLayout& layout);

}  // namespace kel
