#pragma once
// liborcus's ODS style reader stops the whole process, instead of throwing, on a style family it
// does not know or on column or row properties in a style of another family, so the parts it
// reads are looked over before a package is handed to it.
#include "roster/sheet.h"

class WorkbookPackage;

// Throws DamagedPartError when content.xml or styles.xml is unreadable, not well-formed XML, names
// a style:family that ODF 1.2/1.3 does not define, or gives a style table-column or table-row
// properties when the style is of another family (or of none); ListTooLarge when one unpacks past
// the part limit. The parts are read as they unpack, never whole. A package without content.xml
// holds no cells at all and is damaged; one without styles.xml is left to liborcus.
void CheckOdsParts(const WorkbookPackage &package);
