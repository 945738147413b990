#pragma once

#include "rich_document.h"

class QPrinter;

// Prints the whole document as one job: the default font's face and size, each character's own
// style and colour, laid out over the printer's page area, in the orientation it was given, page
// after page. Each line prints on one line: text whose widest line is wider than the page is
// drawn smaller, as a whole, so that it fits.
void PrintRichText(const TRichDocument &doc, QPrinter &printer, const QString &jobTitle);
