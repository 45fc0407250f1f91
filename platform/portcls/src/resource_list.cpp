// Resource lists: the translated and the untranslated descriptors of one bus's resources, each kept
// as a CM_RESOURCE_LIST with one full descriptor, so that TranslatedList() hands out the list itself.
#include <vector>

#include "portcls.h"

namespace {

constexpr ULONG kResourceListTag = PoolTag("PcRl");

// Keeps two byte buffers, each sized for a CM_RESOURCE_LIST with one full descriptor and capacity_
// partial descriptors; entry i of the translated list pairs with entry i of the untranslated one,
// and both counts are always equal.
class ResourceList : public IResourceList, public CUnknown {
public:
    DECLARE_STD_UNKNOWN()
    explicit ResourceList(PUNKNOWN outer) : CUnknown(outer) {}

    // Must run before any other method: until then both vectors are empty and Translated() points
    // at no storage. Calling it again drops every entry.
    void Init(ULONG capacity, PCM_RESOURCE_LIST translated, PCM_RESOURCE_LIST untranslated) {
        capacity_ = capacity;
        translated_.assign(CmResourceListSize(capacity), 0);
        untranslated_.assign(CmResourceListSize(capacity), 0);
        InitHeader(Translated(), translated);
        // Without an untranslated source the untranslated header takes the translated list's bus
        // type and number.
        InitHeader(Untranslated(), untranslated ? untranslated : translated);
    }

    // Read from the translated list only; AddEntry keeps both counts equal, so either would do.
    ULONG STDMETHODCALLTYPE NumberOfEntries() override { return Partial(Translated()).Count; }

    ULONG STDMETHODCALLTYPE NumberOfEntriesOfType(CM_RESOURCE_TYPE type) override {
        ULONG n = 0;
        for (ULONG i = 0; i < NumberOfEntries(); ++i)
            if (Entry(Translated(), i)->Type == type) ++n;
        return n;
    }

    PCM_PARTIAL_RESOURCE_DESCRIPTOR STDMETHODCALLTYPE FindTranslatedEntry(CM_RESOURCE_TYPE type, ULONG index) override {
        return Find(Translated(), type, index);
    }

    PCM_PARTIAL_RESOURCE_DESCRIPTOR STDMETHODCALLTYPE FindUntranslatedEntry(CM_RESOURCE_TYPE type, ULONG index) override {
        return Find(Untranslated(), type, index);
    }

    NTSTATUS STDMETHODCALLTYPE AddEntry(PCM_PARTIAL_RESOURCE_DESCRIPTOR translated,
                                        PCM_PARTIAL_RESOURCE_DESCRIPTOR untranslated) override {
        if (!translated || !untranslated) return STATUS_INVALID_PARAMETER;
        const ULONG n = NumberOfEntries();
        // The buffers never grow after Init; e.g. a sublist made with maximumEntries 2 accepts two
        // entries, then fails every further AddEntry.
        if (n == capacity_) return STATUS_INSUFFICIENT_RESOURCES;
        *Entry(Translated(), n) = *translated;
        *Entry(Untranslated(), n) = *untranslated;
        // Both counts are set together so the lists stay paired by index.
        Partial(Translated()).Count = Partial(Untranslated()).Count = n + 1;
        return STATUS_SUCCESS;
    }

    // Each half is searched in its own parent list by type and index; if either is missing,
    // nothing is added.
    NTSTATUS STDMETHODCALLTYPE AddEntryFromParent(IResourceList* parent, CM_RESOURCE_TYPE type, ULONG index) override {
        if (!parent) return STATUS_INVALID_PARAMETER;
        PCM_PARTIAL_RESOURCE_DESCRIPTOR translated = parent->FindTranslatedEntry(type, index);
        PCM_PARTIAL_RESOURCE_DESCRIPTOR untranslated = parent->FindUntranslatedEntry(type, index);
        if (!translated || !untranslated) return STATUS_INVALID_PARAMETER;
        return AddEntry(translated, untranslated);
    }

    PCM_RESOURCE_LIST STDMETHODCALLTYPE TranslatedList() override { return Translated(); }
    PCM_RESOURCE_LIST STDMETHODCALLTYPE UntranslatedList() override { return Untranslated(); }

private:
    // The pointer is valid until Init reassigns the vector.
    PCM_RESOURCE_LIST Translated() { return reinterpret_cast<PCM_RESOURCE_LIST>(translated_.data()); }
    PCM_RESOURCE_LIST Untranslated() { return reinterpret_cast<PCM_RESOURCE_LIST>(untranslated_.data()); }
    // Only the first full descriptor is used; InitHeader sets the list's Count to 1.
    static CM_PARTIAL_RESOURCE_LIST& Partial(PCM_RESOURCE_LIST list) { return list->List[0].PartialResourceList; }
    static PCM_PARTIAL_RESOURCE_DESCRIPTOR Entry(PCM_RESOURCE_LIST list, ULONG i) {
        return Partial(list).PartialDescriptors + i;
    }

    // One full descriptor of the source's bus with room for the capacity; entries are added after.
    static void InitHeader(PCM_RESOURCE_LIST list, PCM_RESOURCE_LIST source) {
        list->Count = 1;
        // A null or empty source gives PCIBus and bus 0.
        list->List[0].InterfaceType = source && source->Count ? source->List[0].InterfaceType : PCIBus;
        list->List[0].BusNumber = source && source->Count ? source->List[0].BusNumber : 0;
        Partial(list).Version = 1;
        Partial(list).Revision = 1;
        Partial(list).Count = 0;
    }

    // `index` counts only entries of `type`; e.g. index 1 over [Port, Interrupt, Port] returns the
    // third entry. The bound is the translated count, equal to this list's.
    PCM_PARTIAL_RESOURCE_DESCRIPTOR Find(PCM_RESOURCE_LIST list, CM_RESOURCE_TYPE type, ULONG index) {
        for (ULONG i = 0; i < NumberOfEntries(); ++i) {
            PCM_PARTIAL_RESOURCE_DESCRIPTOR entry = Entry(list, i);
            if (entry->Type == type && index-- == 0) return entry;
        }
        return nullptr;
    }

    ULONG capacity_ = 0;
    std::vector<unsigned char> translated_;
    std::vector<unsigned char> untranslated_;
};

NTSTATUS ResourceList::NonDelegatingQueryInterface(REFIID iid, PVOID* out) {
    if (iid == IID_IUnknown || iid == IID_IResourceList) {
        *out = static_cast<IResourceList*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

// Reads only the first full descriptor; a null or empty list counts as 0.
ULONG FirstListCount(PCM_RESOURCE_LIST list) {
    return list && list->Count ? list->List[0].PartialResourceList.Count : 0;
}

// Allocates and takes the caller's reference but leaves the buffers to Init; *created gives the
// concrete type, since Init is not on the interface.
NTSTATUS NewList(PRESOURCELIST* out, PUNKNOWN outer, POOL_TYPE pool, ULONG capacity, ResourceList** created) {
    if (!out) return STATUS_INVALID_PARAMETER;
    *out = nullptr;
    auto* list = new (pool, kResourceListTag) ResourceList(outer);
    if (!list) return STATUS_INSUFFICIENT_RESOURCES;
    list->NonDelegatingAddRef();
    *created = list;
    *out = list;
    return STATUS_SUCCESS;
}

}  // namespace

NTSTATUS PcNewResourceList(PRESOURCELIST* out, PUNKNOWN outer, POOL_TYPE pool, PCM_RESOURCE_LIST translated,
                           PCM_RESOURCE_LIST untranslated) {
    const ULONG count = FirstListCount(translated);
    // The two lists must have the same number of entries because they are paired by index.
    if (untranslated && FirstListCount(untranslated) != count) return STATUS_INVALID_PARAMETER;
    ResourceList* list = nullptr;
    NTSTATUS status = NewList(out, outer, pool, count, &list);
    if (!NT_SUCCESS(status)) return status;
    // Capacity equals the copied count, so the new list starts full and a later AddEntry fails.
    list->Init(count, translated, untranslated);
    // Each translated entry is paired with the untranslated entry at the same index, or with
    // itself when no untranslated list was given; AddEntry cannot run out of room here.
    for (ULONG i = 0; i < count; ++i) {
        PCM_PARTIAL_RESOURCE_DESCRIPTOR t = translated->List[0].PartialResourceList.PartialDescriptors + i;
        PCM_PARTIAL_RESOURCE_DESCRIPTOR u = untranslated ? untranslated->List[0].PartialResourceList.PartialDescriptors + i : t;
        list->AddEntry(t, u);
    }
    return STATUS_SUCCESS;
}

// Creates an empty list with room for maximumEntries on the parent's bus type and number; entries
// come later, e.g. through AddEntryFromParent.
NTSTATUS PcNewResourceSublist(PRESOURCELIST* out, PUNKNOWN outer, POOL_TYPE pool, PRESOURCELIST parent,
                              ULONG maximumEntries) {
    if (!parent || maximumEntries == 0) return STATUS_INVALID_PARAMETER;
    ResourceList* list = nullptr;
    NTSTATUS status = NewList(out, outer, pool, maximumEntries, &list);
    if (!NT_SUCCESS(status)) return status;
    list->Init(maximumEntries, parent->TranslatedList(), parent->UntranslatedList());
    return STATUS_SUCCESS;
}
