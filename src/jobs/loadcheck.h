#pragma once
// Whether a catalogue can draw what it offers, checked when it is loaded: by the server before
// it serves a catalogue (at the start and whenever its files change) and by a batch before it
// draws anything. A catalogue that fails is refused whole, at the file and line at fault,
// rather than found out one drawing at a time: a cylinder file cut in half refuses half the
// bores as "not in the catalogue", a shape library without a shape draws fewer lines.
//
// It is the cheap part of `pistra-cli catalog-check`: every file the drawings need present
// and readable, the settings file reading when there is one, the cylinder file holding a
// record for every bore and mount the builder offers, the shape library holding shapes, and
// a sample of the offered part numbers drawn.

#include <memory>
#include <string>
#include <vector>

#include "data/catalog.h"
#include "data/errors.h"

namespace pistra::jobs {

// The files every drawing reads; the others (order.dat, SETTINGS.DAT, REVISION.DAT) are
// optional and, when broken, disable only what reads them.
const std::vector<std::string>& RequiredFiles();

// Raises the DataError of the first fault found, cheapest checks first: a required file
// missing or unreadable, a cylinder file without cylinder records, a shape library without
// shapes. No drawing is built.
void CheckCatalogueFiles(const Catalog& catalog);
// The part of it that a check of a part number needs: the cylinder file readable and not
// empty (a check without error texts still refuses by number; shapes are for drawings).
void CheckCatalogueAnswers(const Catalog& catalog);

// CheckCatalogueFiles, then every offered bore and mount checked against the cylinder file
// and a sample of them drawn, as a drawing job draws them: a DataError names the file and
// line (a shape missing from the library, a record that does not read).
void CheckCatalogueDraws(const std::shared_ptr<const Catalog>& catalog);

}  // namespace pistra::jobs
