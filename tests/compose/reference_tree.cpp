// Group markers and clipping runs, read from the records in order.
#include "tests/compose/reference_tree.h"

#include <optional>
#include <utility>

namespace composeref {
namespace {

// Turns the flat run of layer records into nested nodes by keeping a stack of open levels, then
// sorts one level's nodes into bases and what is clipped to them. BuildTree comes first, and
// ClippedRuns takes the levels it made one at a time. Nodes point into the caller's records and
// runs point at nodes in the level, so both vectors must stay alive and unmoved while the results
// are used.
const LayerRecord& ClosedAtTop() {
    static const LayerRecord record = [] {
        LayerRecord r;
        r.blendKey = "pass";
        r.sectionKind = kOpenGroup;
        return r;
    }();
    return record;
}

bool ClosesGroup(const LayerRecord& record) {
    return record.sectionKind == kOpenGroup || record.sectionKind == kClosedGroup;
}

}  // namespace

std::vector<Node> BuildTree(const std::vector<LayerRecord>& records) {
    // The open groups' elements, outermost first; the document's own level at the bottom.
    std::vector<std::vector<Node>> open(1);
    for (const LayerRecord& record : records) {
        if (record.sectionKind == kGroupEnd) {
            open.emplace_back();
        } else if (ClosesGroup(record)) {
            Node group{&record, true, {}};
            if (open.size() > 1) {
                group.children = std::move(open.back());
                open.pop_back();
            }
            open.back().push_back(std::move(group));
        } else {
            open.back().push_back(Node{&record, false, {}});
        }
    }
    // Innermost first: with group B still open inside group A, B becomes the last child of A
    // before A is closed itself.
    while (open.size() > 1) {
        Node group{&ClosedAtTop(), true, std::move(open.back())};
        open.pop_back();
        open.back().push_back(std::move(group));
    }
    return std::move(open.front());
}

std::vector<ClippedRun> ClippedRuns(const std::vector<Node>& level) {
    std::vector<ClippedRun> runs;
    // The run clipped elements join: the last one begun by an unclipped element.
    std::optional<std::size_t> open;
    for (const Node& node : level) {
        const bool clipped = node.record->clipping == 1;
        if (clipped && open) {
            runs[*open].clipped.push_back(&node);
            continue;
        }
        runs.push_back({&node, {}});
        // An index, since push_back may move the runs. It stays empty after a clipped element
        // without a base, so the next clipped one gets a run of its own too.
        open = clipped ? std::nullopt : std::optional<std::size_t>(runs.size() - 1);
    }
    // Hidden bases go only after the gathering; removed earlier, their clipped elements would join
    // the base below.
    std::erase_if(runs, [](const ClippedRun& run) { return !run.base->record->visible; });
    for (ClippedRun& run : runs) {
        std::erase_if(run.clipped, [](const Node* node) { return !node->record->visible; });
    }
    return runs;
}

}  // namespace composeref
