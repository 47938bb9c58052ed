// The module's exported entry points.
#include <cstring>

#include "frame/class_table.h"
#include "frame/module_state.h"

#if defined(_WIN32)
#define IMBREL_EXPORT extern "C"
#else
#define IMBREL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace imbrel {
namespace {

// Carries the caller's output pointers through the void* of the class enumeration; found is what
// tells a class that was met from one that was not.
struct FormQuery {
    std::int32_t* formSize;
    ZelFormInit* init;
    ZelFormTerm* term;
    bool found;
};

// Compares no class id, so the match rests on the id DllGetClassForm passes to EnumerateClasses.
// All three output pointers must be valid, as each is written through.
ZelResult WriteForm(const ZelGuid&, std::uint32_t, std::int32_t formSize, ZelFormInit init, ZelFormTerm term,
                    void* user) {
    auto* query = static_cast<FormQuery*>(user);
    *query->formSize = formSize;
    *query->init = init;
    *query->term = term;
    query->found = true;
    return 1;
}

struct InterfaceQuery {
    const ZelGuid* interfaceId;
    // Stays nullptr until an entry matches, which is how DllGetInterface recognises an unknown
    // interface.
    ZelCreator creator;
};

ZelResult FindCreator(const ZelGuid&, std::uint32_t, const ZelGuid& interfaceId, std::uint32_t, ZelCreator creator,
                      void* user) {
    auto* query = static_cast<InterfaceQuery*>(user);
    if (!(interfaceId == *query->interfaceId)) return 0;
    query->creator = creator;
    return 1;
}

struct RecordWriter {
    ClassInfoRecord* next;  // none while only counting
    std::int32_t count;
};

// Serves both passes of DllGetClassInfo. The count goes up before the null test, so the size
// reckoned from the counting pass fits what the writing pass stores.
void AddRecord(RecordWriter& writer, const ZelGuid& classId, std::uint32_t classCode, const ZelGuid& interfaceId,
               std::uint32_t interfaceCode) {
    ++writer.count;
    if (writer.next == nullptr) return;
    writer.next->classId = classId;
    writer.next->classCode = classCode;
    writer.next->interfaceId = interfaceId;
    writer.next->interfaceCode = interfaceCode;
    ++writer.next;
}

ZelResult AddClassRecord(const ZelGuid& classId, std::uint32_t classCode, std::int32_t, ZelFormInit, ZelFormTerm,
                         void* user) {
    // The class itself takes a record, under the class factory's id, beside the records of its
    // interfaces.
    AddRecord(*static_cast<RecordWriter*>(user), classId, classCode, zel_id::kClassFactory, kClassRecordCode);
    return 0;
}

ZelResult AddInterfaceRecord(const ZelGuid& classId, std::uint32_t classCode, const ZelGuid& interfaceId,
                             std::uint32_t interfaceCode, ZelCreator, void* user) {
    AddRecord(*static_cast<RecordWriter*>(user), classId, classCode, interfaceId, interfaceCode);
    return 0;
}

}  // namespace
}  // namespace imbrel

using namespace imbrel;

#if defined(_WIN32)
extern "C" int ZEL_STDCALL DllMain(void* instance, unsigned long, void*) {
    // Stored on every call, whatever the reason passed; the nonzero answer lets loading go on.
    ModuleInstance = instance;
    return 1;
}
#endif

IMBREL_EXPORT ZelResult ZEL_STDCALL DllGetClassForm(const ZelGuid* classId, std::int32_t* formSize,
                                                    ZelFormInit* init, ZelFormTerm* term) noexcept {
    FormQuery query{formSize, init, term, false};
    EnumerateClasses(classId, &WriteForm, nullptr, &query);
    return query.found ? 0 : kZelErr_NoClass;
}

IMBREL_EXPORT ZelResult ZEL_STDCALL DllGetInterface(IZelHostObject* owner, const ZelGuid* classId,
                                                    const ZelGuid* interfaceId, void** out) noexcept {
    InterfaceQuery query{interfaceId, nullptr};
    EnumerateClasses(classId, nullptr, &FindCreator, &query);
    // *out is left as the caller set it here; past this point the creator answers for it.
    if (query.creator == nullptr) return kZelErr_NoInterface;
    return query.creator(owner, out);
}

IMBREL_EXPORT ZelResult ZEL_STDCALL DllGetClassInfo(IZelAllocator* allocator, ClassInfoRecord** out) noexcept {
    RecordWriter counter{nullptr, 0};
    EnumerateClasses(nullptr, &AddClassRecord, &AddInterfaceRecord, &counter);
    // One record more than counted leaves room for the end mark: 5 entries allocate 6 records.
    const auto bytes = static_cast<std::uint32_t>((counter.count + 1) * sizeof(ClassInfoRecord));
    // The list comes from the caller's allocator and the module keeps no pointer to it. *out is
    // set before the null test, so a failed allocation hands back nullptr.
    auto* list = static_cast<ClassInfoRecord*>(allocator->Allocate(bytes));
    *out = list;
    if (list == nullptr) return kZelErr_NoMemory;
    RecordWriter writer{list, 0};
    EnumerateClasses(nullptr, &AddClassRecord, &AddInterfaceRecord, &writer);
    // The second pass has moved next onto the extra record. Its two zeroed ids mark the end, since
    // the caller gets no count.
    std::memset(&writer.next->classId, 0, sizeof(ZelGuid));
    std::memset(&writer.next->interfaceId, 0, sizeof(ZelGuid));
    return 0;
}

IMBREL_EXPORT ZelResult ZEL_STDCALL DllGetClassObject(const ZelGuid*, const ZelGuid*, void**) noexcept {
    return kZelErr_NoClass;
}

IMBREL_EXPORT ZelResult ZEL_STDCALL DllCanUnloadNow() noexcept {
    // AllocateInterfaceObject raises the count and the final Release lowers it, so one object
    // still held keeps the module busy.
    return LiveObjectCount == 0 ? 0 : kZelErr_ModuleBusy;
}
