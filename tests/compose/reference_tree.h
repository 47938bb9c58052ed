// The layer records as a tree of groups, and each level's elements gathered with the layers clipped to them.
#pragma once

#include <vector>

#include "tests/compose/reference_input.h"

namespace composeref {

// A layer, or a group with its record (the closing one) and its elements bottom to top.
struct Node {
    const LayerRecord* record = nullptr;
    bool group = false;
    std::vector<Node> children;
};

// Kind 3 opens a group, kind 1 or 2 closes the innermost open one. A closing record with nothing
// open is a group with no elements; groups still open at the top are closed there, each standing
// for a visible pass-through group at full opacity and fill with no mask.
std::vector<Node> BuildTree(const std::vector<LayerRecord>& records);

// A visible element with the visible elements clipped to it.
struct ClippedRun {
    const Node* base = nullptr;
    std::vector<const Node*> clipped;
};

// The runs of one level, bottom to top: a hidden base takes its clipped elements with it, a hidden
// clipped element is dropped without ending the run. Clipped elements with no base below them
// (the first ones of a level) are elements of their own.
std::vector<ClippedRun> ClippedRuns(const std::vector<Node>& level);

}  // namespace composeref
