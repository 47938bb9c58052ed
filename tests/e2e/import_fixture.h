// Imports through the loaded module into a collecting sink, compared with the reference model.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "hostapp/pixel_sinks.h"
#include "tests/common/loaded_module.h"
#include "tests/e2e/reference_model.h"
#include "tests/support/document_writer.h"

namespace e2e {

struct Imported {
    ZelResult result = 0;
    hostapp::CollectedImage image;
};

class ImportTest : public LoadedModule {
protected:
    // One import on a fresh reader: SetStorage on `storage` (taken over), SelectLayer when a layer is
    // named, ReadIntoReceptor into a sink that asks for `target` when one is given. Afterwards the
    // reader and the sink are released and nothing may be left.
    Imported ImportFrom(IZelUnknown* storage, std::optional<std::int32_t> layer, std::optional<std::int32_t> target);
    // The same with a selection dictionary that `select` fills.
    Imported ImportSelected(const docwriter::Bytes& bytes, const std::function<void(IZelPropertyBag*)>& select,
                            std::optional<std::int32_t> target);
    Imported Import(const docwriter::Bytes& bytes, std::optional<std::int32_t> layer,
                    std::optional<std::int32_t> target) {
        return ImportFrom(host.NewMemoryStorage(bytes), layer, target);
    }

    // Imports the document under two block fills and expects the description and the pixels the
    // reference gives for `source`.
    void ExpectDelivered(const docwriter::Bytes& bytes, std::optional<std::int32_t> layer, const Source& source,
                         std::optional<std::int32_t> target, const Delivered& delivered);

    // One import on `reader` into a sink that asks for `target` when one is given; the sink is
    // released afterwards and nothing may hold it.
    Imported ReadInto(IZelReader* reader, std::optional<std::int32_t> target);
    // ReadInto, expected to succeed with the description and the pixels the reference gives.
    void ExpectImport(IZelReader* reader, std::optional<std::int32_t> target, const Source& source,
                      const Delivered& delivered);
};

// The description and the rows a sink received, against the reference; empty when they agree.
std::string CompareWithReference(const hostapp::CollectedImage& image, const Source& source,
                                 const Delivered& delivered);

}  // namespace e2e
