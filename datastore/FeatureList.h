// The features of a data file in their list order, kept in few large blocks:
// each feature lives in a slot of a block of thousands and never moves, the
// list holds their addresses. Features are found by id through the list
// itself while ids grow along it, as every file the program writes has them
// (a binary search, no table at all), and through a table of ids otherwise.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "datastore/Feature.h"

class FeaturePool {
public:
    FeaturePool() = default;
    FeaturePool(const FeaturePool&) = delete;
    FeaturePool& operator=(const FeaturePool&) = delete;
    FeaturePool(FeaturePool&& other) noexcept { Swap(other); }
    FeaturePool& operator=(FeaturePool&& other) noexcept
    {
        FeaturePool old(std::move(*this));
        Swap(other);
        return *this;
    }
    ~FeaturePool() { Release(); }

    // A feature in its first state, in a slot that stays its own until Free.
    CFeature* Make();
    void Free(CFeature* feature);
    void Release();

private:
    void Swap(FeaturePool& other) noexcept;

    std::vector<CFeature*> blocks_;
    size_t lastUsed_ = 0;  // slots used in the last block
    std::vector<CFeature*> free_;
};

class FeatureList {
public:
    size_t size() const { return order_.size(); }
    bool empty() const { return order_.empty(); }
    CFeature* operator[](size_t i) const { return order_[i]; }
    std::vector<CFeature*>::const_iterator begin() const { return order_.begin(); }
    std::vector<CFeature*>::const_iterator end() const { return order_.end(); }

    // Room in the list for that many features (a file's size tells roughly).
    void Reserve(size_t features) { order_.reserve(features); }
    // Gives back list room far beyond the features held (after a read that
    // reserved by the file's size).
    void TrimReserve()
    {
        if (order_.capacity() > 2 * order_.size() + 16) order_.shrink_to_fit();
    }
    void Clear();

    // A new feature at the end with these attributes and id.
    CFeature* Append(FeatureAttributes&& attributes, int32_t id);
    // The feature with the id; of two with the same id, the one in the last
    // tenth of the list, otherwise the earlier one.
    CFeature* FindById(int32_t id) const;
    // The highest id held, 0 for an empty list.
    int32_t HighestId() const { return highestId_; }
    // False for a feature not in the list.
    bool Remove(CFeature* feature);
    bool SetId(CFeature* feature, int32_t id);

private:
    std::vector<CFeature*>::const_iterator Position(const CFeature* feature) const;
    CFeature* ScanForId(int32_t id) const;
    void IndexLast();
    void BuildTable();
    void Unindex(const CFeature* feature);

    FeaturePool pool_;
    std::vector<CFeature*> order_;
    // While ids grow strictly along the list, the list is its own index and
    // the table stays empty.
    bool ascending_ = true;
    struct IdEntry {
        CFeature* feature = nullptr;  // the earliest holder of the id
        int32_t count = 0;
    };
    std::unordered_map<int32_t, IdEntry> byId_;
    size_t sharedIds_ = 0;  // ids held by more than one feature
    int32_t highestId_ = 0;
};
