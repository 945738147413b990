#pragma once

#include "rich_document.h"

class QPrinter;

// Prints the whole document as one job: the default font's face and size, each character's own
// style and colour, laid out over the printer's page area page after page. A line wider than
// the page continues on the next printed line rather than being cut off.
void PrintRichText(const TRichDocument &doc, QPrinter &printer, const QString &jobTitle);
