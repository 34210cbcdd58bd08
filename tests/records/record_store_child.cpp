// Child of the store kill test: stores points one after the other as the
// record dialog does (a new element, its epochs averaged, the epochs into the
// backup and the average into the data file), saying each one once it is
// stored, until it is killed.
#include "datastore/DataFileStore.h"
#include "platform/base/DeviceFs.h"
#include "tests/datastore/StoreTestSupport.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 4 || !SetDeviceRoot(argv[1]))
        return 2;
    const std::wstring sog(argv[2], argv[2] + std::char_traits<char>::length(argv[2]));
    const std::wstring bak(argv[3], argv[3] + std::char_traits<char>::length(argv[3]));
    RecordPar settings;
    settings.nRecordForm = 1;
    settings.nSmoothTimes = kStoreChildEpochs;
    CDataFileStore store(&settings);
    if (!store.Load(sog, nullptr))
        return 3;
    store.SetBackupPath(bak);
    for (int i = store.GetFeatureCount() + 1;; ++i) {
        FeatureAttributes a;
        a.name = L"点" + std::to_wstring(i);
        a.remark = L"界桩";
        if (!store.CreateFeature(a, nullptr))
            return 4;
        for (int e = 0; e < kStoreChildEpochs; ++e)
            store.epochBuffer.Add(Fix(30.5 + i * 1e-5, 114.3 + e * 1e-7, 25.0, 3000.0 + i, 500.0 + e * 0.01, 25.0));
        if (!store.AppendCurrentFeature(true))
            return 5;
        store.EndCurrentFeature();
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
}
