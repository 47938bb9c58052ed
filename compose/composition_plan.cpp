// The layer tree from the records, walked without recursion into the steps of the compositor.
#include "compose/composition_plan.h"

#include <cstring>

#include "compose/adjustment_settings.h"
#include "document/color_modes.h"

namespace imbrel {
namespace {

// Steps a plan may hold: a pass-through group that is a clipping base is drawn twice, so steps can
// outgrow the records; this bounds a document that nests such groups in each other.
constexpr std::int32_t kMostSteps = 1 << 22;

enum class NodeKind : std::uint8_t { Root, Layer, Adjustment, Group, EmptyGroup };

struct Node {
    NodeKind kind;
    std::int32_t record;       // a group's closing record; -1 for the root and a group closed at the top
    std::int32_t parent;       // the open group while building
    std::int32_t firstItem;    // a group's own layers and groups, bottom first
    std::int32_t lastItem;
    std::int32_t base;         // while building: the last item that is not clipped
    std::int32_t firstClipped;  // what is clipped to this item, bottom first
    std::int32_t lastClipped;
    std::int32_t next;         // the next item, or the next clipped member
};

enum class TaskKind : std::uint8_t { Items, Members, UnboundMembers, Emit };

// Work left to do, last in first out: the rest of a level's items, the rest of a base's clipped
// members, or one step.
struct Task {
    TaskKind kind;
    std::int32_t node;   // the next item or member; -1 when none is left
    std::int32_t base;   // UnboundMembers: their base
    std::int32_t start;  // Items: where a knockout starts from
    CompositionStep step;
};

class Planner {
public:
    Planner(const DocumentState& document, CompositionPlan& plan) noexcept : document_(document), plan_(plan) {}
    ~Planner() {
        Free(nodes_);
        Free(tasks_);
    }
    Planner(const Planner&) = delete;
    Planner& operator=(const Planner&) = delete;

    ZelResult Plan() noexcept;

private:
    void* Allocate(std::int64_t count, std::size_t size) noexcept {
        const std::int64_t bytes = count * static_cast<std::int64_t>(size);
        if (document_.allocator == nullptr || count <= 0 || bytes > 0x7FFFFFFF) return nullptr;
        return document_.allocator->Allocate(static_cast<std::uint32_t>(bytes));
    }
    void Free(void* address) noexcept {
        if (address != nullptr) document_.allocator->Free(address);
    }
    const LayerRecord& Record(std::int32_t node) const noexcept { return document_.layers[nodes_[node].record]; }

    std::int32_t NewNode(NodeKind kind, std::int32_t record, std::int32_t parent) noexcept;
    void Append(std::int32_t parent, std::int32_t node) noexcept;
    void BuildTree() noexcept;

    bool Shown(std::int32_t node) const noexcept { return nodes_[node].record < 0 || Record(node).shown != 0; }
    bool DrawsNothing(std::int32_t node) const noexcept;
    bool HasShownMembers(std::int32_t node) const noexcept;
    BlendMode GroupMode(std::int32_t node) const noexcept;
    bool PassesThrough(std::int32_t node) const noexcept;

    bool Push(const Task& task) noexcept;
    bool PushStep(StepKind kind, std::int32_t node, BlendMode mode = BlendMode::Normal, std::uint8_t factors = 0) noexcept;
    bool PushItems(std::int32_t parent, std::int32_t start) noexcept {
        return Push(Task{TaskKind::Items, nodes_[parent].firstItem, -1, start, {}});
    }
    bool Emit(const CompositionStep& step) noexcept;
    bool EmitKind(StepKind kind) noexcept { return Emit(CompositionStep{kind, BlendMode::Normal, 0, -1, kNoKnockout, -1}); }
    bool Item(std::int32_t node, std::int32_t start) noexcept;
    bool Base(std::int32_t node) noexcept;
    bool Member(std::int32_t node) noexcept;
    bool UnboundMember(std::int32_t node, std::int32_t base) noexcept;
    bool Adjustment(std::int32_t node, std::int32_t base) noexcept;

    const DocumentState& document_;
    CompositionPlan& plan_;
    Node* nodes_ = nullptr;
    std::int32_t nodeCount_ = 0;
    Task* tasks_ = nullptr;
    std::int32_t taskCount_ = 0;
    std::int32_t taskCapacity_ = 0;
    std::int32_t stepCapacity_ = 0;
    std::int32_t depth_ = 1;  // canvases on the stack after the steps so far: the document's
};

std::int32_t Planner::NewNode(NodeKind kind, std::int32_t record, std::int32_t parent) noexcept {
    const std::int32_t id = nodeCount_++;
    nodes_[id] = Node{kind, record, parent, -1, -1, -1, -1, -1, -1};
    return id;
}

// A clipped item joins the last unclipped item of its level; without one it draws as any other.
void Planner::Append(std::int32_t parent, std::int32_t node) noexcept {
    Node& level = nodes_[parent];
    const bool clipped = nodes_[node].record >= 0 && Record(node).clippingByte == 1;
    if (clipped && level.base >= 0) {
        Node& base = nodes_[level.base];
        if (base.lastClipped < 0) {
            base.firstClipped = node;
        } else {
            nodes_[base.lastClipped].next = node;
        }
        base.lastClipped = node;
        return;
    }
    if (level.lastItem < 0) {
        level.firstItem = node;
    } else {
        nodes_[level.lastItem].next = node;
    }
    level.lastItem = node;
    if (!clipped) level.base = node;
}

// Bottom to top: an end marker opens a group, which its closing record closes and describes; a
// group is placed among its level's items when it closes, after everything inside it.
void Planner::BuildTree() noexcept {
    std::int32_t open = NewNode(NodeKind::Root, -1, -1);
    for (std::int32_t i = 0; i < document_.layerCount; ++i) {
        const std::uint8_t kind = document_.layers[i].sectionKind;
        if (kind == 3) {
            open = NewNode(NodeKind::Group, -1, open);
        } else if (kind == 1 || kind == 2) {
            if (open == 0) {
                Append(open, NewNode(NodeKind::EmptyGroup, i, open));
            } else {
                const std::int32_t group = open;
                nodes_[group].record = i;
                open = nodes_[group].parent;
                Append(open, group);
            }
        } else {
            Append(open, NewNode(IsAdjustment(document_.layers[i]) ? NodeKind::Adjustment : NodeKind::Layer, i, open));
        }
    }
    while (open != 0) {
        const std::int32_t group = open;
        open = nodes_[group].parent;
        Append(open, group);
    }
}

bool Planner::DrawsNothing(std::int32_t node) const noexcept {
    switch (nodes_[node].kind) {
        case NodeKind::EmptyGroup: return true;
        case NodeKind::Layer: return !DrawsPixels(document_, Record(node));
        default: return false;
    }
}

bool Planner::HasShownMembers(std::int32_t node) const noexcept {
    for (std::int32_t m = nodes_[node].firstClipped; m >= 0; m = nodes_[m].next) {
        if (Shown(m)) return true;
    }
    return false;
}

BlendMode Planner::GroupMode(std::int32_t node) const noexcept {
    if (nodes_[node].record < 0) return BlendMode::PassThrough;
    const LayerRecord& group = Record(node);
    return BlendModeOfKey(group.sectionBlendKey != 0 ? group.sectionBlendKey : group.blendModeKey);
}

// A pass-through group below full fill draws as an isolated group in normal mode.
bool Planner::PassesThrough(std::int32_t node) const noexcept {
    return GroupMode(node) == BlendMode::PassThrough && (nodes_[node].record < 0 || Record(node).fill == 255);
}

bool Planner::Push(const Task& task) noexcept {
    if (taskCount_ == taskCapacity_) return false;
    tasks_[taskCount_++] = task;
    return true;
}

bool Planner::PushStep(StepKind kind, std::int32_t node, BlendMode mode, std::uint8_t factors) noexcept {
    return Push(Task{TaskKind::Emit, -1, -1, 0, CompositionStep{kind, mode, factors, nodes_[node].record, kNoKnockout, -1}});
}

bool Planner::Emit(const CompositionStep& step) noexcept {
    if (plan_.count == stepCapacity_) {
        if (stepCapacity_ >= kMostSteps) return false;
        const std::int32_t capacity = stepCapacity_ * 2;
        auto* steps = static_cast<CompositionStep*>(Allocate(capacity, sizeof(CompositionStep)));
        if (steps == nullptr) return false;
        std::memcpy(steps, plan_.steps, sizeof(CompositionStep) * static_cast<std::size_t>(plan_.count));
        Free(plan_.steps);
        plan_.steps = steps;
        stepCapacity_ = capacity;
    }
    plan_.steps[plan_.count++] = step;
    switch (step.kind) {
        case StepKind::PushTransparent:
        case StepKind::PushCopy:
        case StepKind::PushBase: ++depth_; break;
        case StepKind::PopGroup:
        case StepKind::PopPassThrough:
        case StepKind::PassThroughBase:
        case StepKind::PopClippedGroup:
        case StepKind::PopBase: --depth_; break;
        default: break;
    }
    if (depth_ > plan_.canvases) plan_.canvases = depth_;
    return true;
}

// One shown item of a level whose knockouts start from `start`; its clipped members go with it.
bool Planner::Item(std::int32_t node, std::int32_t start) noexcept {
    if (!Shown(node) || DrawsNothing(node)) return true;  // a base that draws nothing takes its members along
    if (nodes_[node].kind == NodeKind::Adjustment) {
        // An adjustment layer has no canvas for what is clipped to it: it draws, then they draw onto the
        // composite within its mask and opacity, also where it is passed over.
        return Adjustment(node, -1) && (!HasShownMembers(node) ||
                                        Push(Task{TaskKind::UnboundMembers, nodes_[node].firstClipped, node, 0, {}}));
    }
    if (HasShownMembers(node)) return Base(node);
    if (nodes_[node].kind == NodeKind::Layer) {
        const bool knockout = Record(node).knockout != 0;
        return Emit(CompositionStep{StepKind::DrawLayer, BlendModeOfKey(Record(node).blendModeKey), 0,
                                    nodes_[node].record, knockout ? start : kNoKnockout, -1});
    }
    if (PassesThrough(node)) {
        const std::int32_t before = depth_ - 1;
        return EmitKind(StepKind::PushCopy) && PushStep(StepKind::PopPassThrough, node) && PushItems(node, before);
    }
    const BlendMode mode = GroupMode(node) == BlendMode::PassThrough ? BlendMode::Normal : GroupMode(node);
    return EmitKind(StepKind::PushTransparent) && PushStep(StepKind::PopGroup, node, mode, kOpacityFactor | kFillFactor) &&
           PushItems(node, kTransparentStart);
}

// A base and its clipped members. Tasks run last in first out, so they are pushed in reverse.
bool Planner::Base(std::int32_t node) noexcept {
    const Task members{TaskKind::Members, nodes_[node].firstClipped, -1, 0, {}};
    if (nodes_[node].kind == NodeKind::Layer) {
        const LayerRecord& layer = Record(node);
        const BlendMode mode = BlendModeOfKey(layer.blendModeKey);
        if (layer.clipsAsGroup == 0) {
            return Emit(CompositionStep{StepKind::DrawLayer, mode, 0, nodes_[node].record, kNoKnockout, -1}) &&
                   Push(Task{TaskKind::UnboundMembers, nodes_[node].firstClipped, node, 0, {}});
        }
        return Emit(CompositionStep{StepKind::PushBase, mode, 0, nodes_[node].record, kNoKnockout, -1}) &&
               PushStep(StepKind::PopBase, node, mode, kOpacityFactor) && Push(members);
    }
    if (!PassesThrough(node)) {
        const BlendMode mode = GroupMode(node) == BlendMode::PassThrough ? BlendMode::Normal : GroupMode(node);
        return EmitKind(StepKind::PushTransparent) && PushStep(StepKind::PopBase, node, mode, kOpacityFactor) &&
               Push(members) && PushStep(StepKind::MaskBase, node) && PushItems(node, kTransparentStart);
    }
    // The group drawn through onto a copy of the composite, then again as if isolated.
    const std::int32_t before = depth_ - 1;
    return EmitKind(StepKind::PushCopy) && PushStep(StepKind::PopBase, node) && Push(members) &&
           PushStep(StepKind::PassThroughBase, node) && PushItems(node, kTransparentStart) &&
           PushStep(StepKind::PushTransparent, node) && PushStep(StepKind::EasePassThrough, node) &&
           PushItems(node, before);
}

// A member clipped to a clipping canvas: a layer, or a group drawn onto transparent as one layer.
bool Planner::Member(std::int32_t node) noexcept {
    if (!Shown(node) || DrawsNothing(node)) return true;
    if (nodes_[node].kind == NodeKind::Adjustment) return Adjustment(node, -1);
    if (nodes_[node].kind == NodeKind::Layer) {
        const LayerRecord& layer = Record(node);
        return Emit(CompositionStep{StepKind::ClipLayer, BlendModeOfKey(layer.blendModeKey), 0, nodes_[node].record,
                                    kNoKnockout, -1});
    }
    const BlendMode mode = GroupMode(node) == BlendMode::PassThrough ? BlendMode::Normal : GroupMode(node);
    return EmitKind(StepKind::PushTransparent) && PushStep(StepKind::PopClippedGroup, node, mode, kOpacityFactor) &&
           PushItems(node, kTransparentStart);
}

// An adjustment layer's own step, when it is applied; `base` limits it when it is clipped to one.
bool Planner::Adjustment(std::int32_t node, std::int32_t base) noexcept {
    const LayerRecord& layer = Record(node);
    if (!AppliesAdjustment(layer)) return true;
    return Emit(CompositionStep{StepKind::DrawAdjustment, BlendModeOfKey(layer.blendModeKey), 0, nodes_[node].record,
                                kNoKnockout, base});
}

// A member clipped to a layer whose "Lclb" is 0, or to an adjustment layer: drawn onto the composite,
// limited by the base.
bool Planner::UnboundMember(std::int32_t node, std::int32_t base) noexcept {
    if (!Shown(node) || DrawsNothing(node)) return true;
    const std::int32_t baseRecord = nodes_[base].record;
    if (nodes_[node].kind == NodeKind::Adjustment) return Adjustment(node, baseRecord);
    if (nodes_[node].kind == NodeKind::Layer) {
        return Emit(CompositionStep{StepKind::DrawLayer, BlendModeOfKey(Record(node).blendModeKey), 0,
                                    nodes_[node].record, kNoKnockout, baseRecord});
    }
    const BlendMode mode = GroupMode(node) == BlendMode::PassThrough ? BlendMode::Normal : GroupMode(node);
    return EmitKind(StepKind::PushTransparent) &&
           Push(Task{TaskKind::Emit, -1, -1, 0,
                     CompositionStep{StepKind::PopGroup, mode, kOpacityFactor, nodes_[node].record, kNoKnockout,
                                     baseRecord}}) &&
           PushItems(node, kTransparentStart);
}

ZelResult Planner::Plan() noexcept {
    const std::int32_t records = document_.layerCount;
    nodes_ = static_cast<Node*>(Allocate(std::int64_t{records} + 1, sizeof(Node)));
    // Each level open at once holds its rest of items and at most seven pending tasks.
    taskCapacity_ = 8 * (records + 2);
    tasks_ = static_cast<Task*>(Allocate(taskCapacity_, sizeof(Task)));
    stepCapacity_ = 2 * records + 16;
    plan_.steps = static_cast<CompositionStep*>(Allocate(stepCapacity_, sizeof(CompositionStep)));
    if (nodes_ == nullptr || tasks_ == nullptr || plan_.steps == nullptr) return kZelErr_NoMemory;
    plan_.canvases = 1;
    BuildTree();

    bool planned = PushItems(0, kTransparentStart);
    while (planned && taskCount_ > 0) {
        const Task task = tasks_[--taskCount_];
        if (task.kind == TaskKind::Emit) {
            planned = Emit(task.step);
            continue;
        }
        if (task.node < 0) continue;
        // The rest of the level or of the members waits until this one is done.
        Task rest = task;
        rest.node = nodes_[task.node].next;
        planned = Push(rest);
        if (!planned) break;
        if (task.kind == TaskKind::Items) {
            planned = Item(task.node, task.start);
        } else if (task.kind == TaskKind::Members) {
            planned = Member(task.node);
        } else {
            planned = UnboundMember(task.node, task.base);
        }
    }
    return planned ? kZelOk : kZelErr_NoMemory;
}

}  // namespace

ColourModel DocumentColourModel(const DocumentState& document) noexcept {
    if (document.colorMode == kColorModeRGB) return ColourModel::Rgb;
    if (document.colorMode == kColorModeCMYK) return ColourModel::Cmyk;
    return ColourModel::Grey;
}

bool IsAdjustment(const LayerRecord& layer) noexcept { return layer.adjustmentKind != 0; }

bool AppliesAdjustment(const LayerRecord& layer) noexcept {
    return IsAdjustment(layer) &&
           StatusOfCase(static_cast<AdjustmentCase>(layer.adjustmentCase)) != AdjustmentStatus::PassedOver;
}

bool DrawsPixels(const DocumentState& document, const LayerRecord& layer) noexcept {
    if (layer.bottom <= layer.top || layer.right <= layer.left) return false;
    const int colours = ColourChannels(DocumentColourModel(document));
    const int stored = layer.channelCount < kMaxStoredChannels ? layer.channelCount : kMaxStoredChannels;
    for (int colour = 0; colour < colours; ++colour) {
        bool found = false;
        for (int i = 0; i < stored && !found; ++i) found = layer.channelIds[i] == colour;
        if (!found) return false;
    }
    return true;
}

ZelResult PlanComposition(const DocumentState& document, CompositionPlan* plan) noexcept {
    *plan = CompositionPlan{};
    Planner planner(document, *plan);
    const ZelResult result = planner.Plan();
    if (result != kZelOk) ReleasePlan(document, plan);
    return result;
}

void ReleasePlan(const DocumentState& document, CompositionPlan* plan) noexcept {
    if (plan->steps != nullptr) document.allocator->Free(plan->steps);
    *plan = CompositionPlan{};
}

}  // namespace imbrel
