// Child of the kill test: rewrites one data file again and again, as the
// record browser does on closing, alternating between the file as stored and
// the file after an edit and a delete, until it is killed.
#include "datastore/DataFileStore.h"
#include "platform/base/DeviceFs.h"

#include <cstdio>
#include <string>

void EditLikeTheBrowser(CDataFileStore& store);

int main(int argc, char** argv)
{
    if (argc < 3 || !SetDeviceRoot(argv[1]))
        return 2;
    const std::wstring path(argv[2], argv[2] + std::char_traits<char>::length(argv[2]));
    CDataFileStore before, after;
    if (!before.Load(path, nullptr) || !after.Load(path, nullptr))
        return 3;
    EditLikeTheBrowser(after);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        if (!after.Save() || !before.Save())
            return 4;
    }
}
