// Printing the open list: the current view is laid out as the PDF table by
// the export controller's job "Preparing pages…", then the print dialog
// (window-modal) prints those pages with the page layout of Page Setup.
// Printing to a PDF file puts the prepared PDF itself in place; a printer
// gets each page drawn at its resolution, fitted to its printable area.
//
// Threading: main thread.
#pragma once

#include <QPageLayout>
#include <QPrinter>
#include <QWidget>

#include <string>

#include "app/export/ExportController.h"
#include "app/list/ListViewModel.h"

namespace kel {

// The page layout printing starts from: the locale's paper, landscape, as
// the PDF table is laid out.
QPageLayout defaultPrintPageLayout();

// Prints the PDF `pages` on `printer`; the sentence of what went wrong, or
// "" when the pages went out.
std::string printPages(const FilePath& pages, QPrinter& printer);

// Draws each page of the PDF `pages` on `printer` (a printer's road),
// through the media module: at the printer's resolution (at most 300 dots
// per inch), turned to the paper's orientation, scaled down to fit.
std::string renderPrintPages(const FilePath& pages, QPrinter& printer);

// Prepares the pages, asks with the print dialog on `window` and prints.
void printList(ExportController& exports, ListViewModel& list, QWidget* window,
               const QPageLayout& layout);

}  // namespace kel
