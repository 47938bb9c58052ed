// Documents the writer builds from the reference compositor's input, and what their import must deliver.
#pragma once

#include <cstdint>
#include <string>

#include "tests/compose/reference_input.h"
#include "tests/e2e/reference_model.h"
#include "tests/support/document_writer.h"

namespace composetest {

// The document as the writer stores it: its layers, every channel stored with `compression`, each
// record's adjustment blocks after its other blocks; a composite channel for the transparency after
// the colours with the layer count negated; resource 1057 saying the document stores no composite of
// its own (so that an import composes its layers), or that it does; and a stored composite that is
// white and transparent, which a composing import never delivers.
docwriter::Document Written(const composeref::Document& document, std::uint16_t compression = docwriter::Raw,
                            bool storesComposite = false);

// The composite the import delivers, as a stored composite of the reference's planes would be delivered:
// the reference's composite with its alpha, or matted with white without it.
e2e::Source DeliveredComposite(const composeref::Document& document, bool withAlpha);

// A group's marker record, which comes first (bottom up), and the record that closes the group with its
// mode, opacity and fill.
composeref::LayerRecord GroupEnd();
composeref::LayerRecord Group(std::string key, std::uint8_t opacity = 255, std::uint8_t fill = 255);

}  // namespace composetest
