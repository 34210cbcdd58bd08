// The edit both sides of the kill test make.
#include "datastore/DataFileStore.h"

// Renames element 1 and removes the middle vertex of element 2, as a browser session would.
void EditLikeTheBrowser(CDataFileStore& store)
{
    if (CFeature* f = store.FindFeatureById(1))
        f->attributes.name = L"改名";
    if (CFeature* f = store.FindFeatureById(2); f && f->vertices.size() > 1)
        f->vertices.erase(f->vertices.begin() + 1);
}
