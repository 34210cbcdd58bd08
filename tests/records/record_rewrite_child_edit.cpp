// The edit both sides of the kill test make, and its undoing.
#include "datastore/DataFileStore.h"

// Renames element 1 and removes the middle vertex of element 2, as a browser session would.
void EditLikeTheBrowser(CDataFileStore& store)
{
    if (CFeature* f = store.FindFeatureById(1)) {
        store.NoteChange(f);
        f->attributes.name = L"改名";
    }
    if (CFeature* f = store.FindFeatureById(2); f && f->vertices.size() > 1) {
        store.NoteChange(f);
        f->vertices.erase(f->vertices.begin() + 1);
    }
}

// Puts back what EditLikeTheBrowser changed: the name and the vertex, read from `original`.
void UndoTheEdit(CDataFileStore& store, const CDataFileStore& original)
{
    const CFeature* point = original.FindFeatureById(1);
    const CFeature* line = original.FindFeatureById(2);
    if (CFeature* f = store.FindFeatureById(1); f && point) {
        store.NoteChange(f);
        f->attributes.name = point->attributes.name;
    }
    if (CFeature* f = store.FindFeatureById(2); f && line && line->vertices.size() > 1 &&
                                                 f->vertices.size() + 1 == line->vertices.size()) {
        store.NoteChange(f);
        f->vertices.insert(f->vertices.begin() + 1, line->vertices[1]);
    }
}
