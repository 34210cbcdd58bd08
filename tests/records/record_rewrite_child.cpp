// Child of the kill test: rewrites one data file again and again, as the
// record browser does on closing, alternating between the file after an edit
// and a delete and the file as stored, until it is killed. Each rewrite reads
// the file first, as an open data file has been read.
#include "datastore/DataFileStore.h"
#include "platform/base/DeviceFs.h"

#include <cstdio>
#include <string>

void EditLikeTheBrowser(CDataFileStore& store);
void UndoTheEdit(CDataFileStore& store, const CDataFileStore& original);

int main(int argc, char** argv)
{
    if (argc < 3 || !SetDeviceRoot(argv[1]))
        return 2;
    const std::wstring path(argv[2], argv[2] + std::char_traits<char>::length(argv[2]));
    CDataFileStore original;
    if (!original.Load(path, nullptr))
        return 3;
    std::printf("ready\n");
    std::fflush(stdout);
    for (bool edit = true;; edit = !edit) {
        CDataFileStore store;
        if (!store.Load(path, nullptr))
            return 3;
        if (edit)
            EditLikeTheBrowser(store);
        else
            UndoTheEdit(store, original);
        if (!store.Save())
            return 4;
    }
}
