// A data file read on a worker thread: the worker fills a store of its own and
// readies it for the first picture, and the open store takes that store's
// records in on its own thread by moving them, never before the read has ended.
#include "datastore/DataFileStore.h"

#include <mutex>
#include <thread>
#include <utility>

struct CDataFileStore::PendingRead {
    CDataFileStore read;  // touched by the worker only, until it is joined
    std::function<void(bool)> installed;
    std::mutex mutex;
    bool ended = false;            // under mutex
    std::function<void()> notify;  // under mutex
    bool ok = false;               // the worker's, read after the join
    std::atomic<int> percent{0};   // how much of the file the worker has read
    std::atomic<bool> stop{false};  // the read is dropped: stop within a block
    CGraph* display = nullptr;
    std::thread worker;
};

int CDataFileStore::LoadPercent() const { return pending_ ? pending_->percent.load() : 100; }

CDataFileStore::CDataFileStore(const RecordPar* recordSettings) : epochBuffer(recordSettings) {}

CDataFileStore::~CDataFileStore() { CancelLoad(); }

void CDataFileStore::CancelLoad()
{
    if (!pending_)
        return;
    std::unique_ptr<PendingRead> p = std::move(pending_);
    p->stop = true;
    if (p->worker.joinable())
        p->worker.join();
}

bool CDataFileStore::StartLoad(const std::wstring& path, CGraph* display, std::function<void(bool ok)> installed,
                               std::function<void(CDataFileStore& read)> prepare)
{
    if (path.empty()) return false;
    FinishLoad();  // one read at a time, taken in in the order they were started
    auto pending = std::make_unique<PendingRead>();
    pending->installed = std::move(installed);
    PendingRead* p = pending.get();
    p->read.readPercent_ = &p->percent;
    p->display = display;
    p->worker = std::thread([p, path, display, gate = s_beforeBackgroundRead, prepare = std::move(prepare)] {
        if (gate) gate();
        p->read.stopRead_ = &p->stop;
        p->ok = p->read.Load(path, display);
        if (p->ok && !p->stop) {
            if (prepare) prepare(p->read);
            for (CFeature* f : p->read.features_) f->labels.reserve(f->vertices.size());
        }
        std::function<void()> notify;
        {
            std::lock_guard lock(p->mutex);
            p->ended = true;
            notify = std::move(p->notify);
        }
        if (notify) notify();
    });
    pending_ = std::move(pending);
    return true;
}

void CDataFileStore::NotifyWhenRead(std::function<void()> done)
{
    if (!pending_ || !done) return;
    {
        std::lock_guard lock(pending_->mutex);
        if (!pending_->ended) {
            // Each caller that asked is told, the earlier first.
            if (pending_->notify)
                done = [first = std::move(pending_->notify), then = std::move(done)] {
                    first();
                    then();
                };
            pending_->notify = std::move(done);
            return;
        }
    }
    done();
}

bool CDataFileStore::FinishLoad()
{
    if (!pending_) return true;
    // Taken out first: what `installed` calls sees a store with nothing pending.
    std::unique_ptr<PendingRead> p = std::move(pending_);
    p->worker.join();
    if (p->ok)
        Install(p->read, p->display);
    else
        lastReadError_ = p->read.lastReadError_;
    if (p->installed) p->installed(p->ok);
    return p->ok;
}

void CDataFileStore::Install(CDataFileStore& read, CGraph* display)
{
    // As a read on this thread ends, except for the epochs measured meanwhile:
    // they belong to the vertex being measured now.
    filePath_ = read.filePath_;
    features_.Clear();
    onFile_.clear();
    features_ = std::move(read.features_);
    unparsed_ = std::move(read.unparsed_);
    nothingReadable_ = read.nothingReadable_;
    stamp_ = read.stamp_;
    form_ = read.form_;
    deleted_.clear();
    readFailure_.clear();
    lastReadError_.clear();
    current_ = nullptr;
    TakeHeldIntoRead(display);
}
