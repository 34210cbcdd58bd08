/*
 * Owns the features of a list and answers lookups by id while features are added, removed and
 * renumbered. The pool supplies their memory, and order_ holds their addresses in list order. Two
 * modes share this state: while ascending_ is true only order_ and highestId_ are kept; once an id
 * breaks strict growth, BuildTable fills byId_ and sharedIds_, and later changes update them entry
 * by entry. Of the methods, only Clear leads back to the first mode. Code that changes order_ or
 * an id must keep highestId_, and in the second mode the table, in step.
 */
#include "datastore/FeatureList.h"

#include <algorithm>
#include <new>

#include "datastore/LargePages.h"

namespace {
constexpr size_t kSlots = kLargePageBytes / sizeof(CFeature);
}  // namespace

CFeature* FeaturePool::Make()
{
    if (!free_.empty()) {
        // Free left a live object in the slot, so it is reused without being constructed again.
        CFeature* feature = free_.back();
        free_.pop_back();
        return feature;
    }
    // With no block yet lastUsed_ is 0, not kSlots, so the empty case needs its own test before
    // blocks_.back() is used.
    if (blocks_.empty() || lastUsed_ == kSlots) {
        // Room for the pointer comes first, so push_back cannot throw and lose a block just
        // allocated.
        blocks_.reserve(blocks_.size() + 1);
        blocks_.push_back(static_cast<CFeature*>(AllocateLargePageBlock(kLargePageBytes)));
        lastUsed_ = 0;
    }
    return new (blocks_.back() + lastUsed_++) CFeature();
}

// The slot keeps a feature in its first state (no storage of its own), so
// that every slot handed out once holds a live object until the pool goes.
void FeaturePool::Free(CFeature* feature)
{
    *feature = CFeature();
    free_.push_back(feature);
}

void FeaturePool::Release()
{
    for (size_t b = 0; b < blocks_.size(); ++b) {
        // Blocks before the last are full: of three, the first two hold kSlots objects and the
        // third lastUsed_. Freed slots hold live objects too, so free_ plays no part here.
        const size_t used = b + 1 == blocks_.size() ? lastUsed_ : kSlots;
        for (size_t i = 0; i < used; ++i) blocks_[b][i].~CFeature();
        std::free(blocks_[b]);
    }
    blocks_.clear();
    blocks_.shrink_to_fit();
    free_.clear();
    free_.shrink_to_fit();
    lastUsed_ = 0;
}

// Both moves rest on this: blocks change owner whole, so each is released once and feature
// addresses stay valid.
void FeaturePool::Swap(FeaturePool& other) noexcept
{
    blocks_.swap(other.blocks_);
    std::swap(lastUsed_, other.lastUsed_);
    free_.swap(other.free_);
}

void FeatureList::Clear()
{
    order_.clear();
    order_.shrink_to_fit();
    // This destroys the features themselves; pointers handed out earlier dangle from here on.
    pool_.Release();
    ascending_ = true;
    byId_.clear();
    sharedIds_ = 0;
    highestId_ = 0;
}

CFeature* FeatureList::Append(FeatureAttributes&& attributes, int32_t id)
{
    // Room first: the list cannot fail once the feature is made.
    if (order_.size() == order_.capacity()) order_.reserve(std::max<size_t>(16, order_.capacity() * 2));
    CFeature* feature = pool_.Make();
    feature->attributes = std::move(attributes);
    feature->attributes.id = id;
    // Compared before push_back, while back() is still the previous feature. An equal id is not
    // growth.
    const bool grows = order_.empty() || id > order_.back()->attributes.id;
    order_.push_back(feature);
    if (ascending_ && grows) {
        highestId_ = id;
    } else if (ascending_) {
        ascending_ = false;
        // The new feature is already in order_, so the rebuild covers it and IndexLast must not
        // run as well. Ids 3, 7 and then 5 give three entries and highestId_ 7.
        BuildTable();
    } else {
        IndexLast();
    }
    return feature;
}

void FeatureList::IndexLast()
{
    const CFeature* feature = order_.back();
    const int32_t id = feature->attributes.id;
    IdEntry& entry = byId_[id];
    // The test raises the count itself: a second holder makes the id shared, a third adds nothing
    // to sharedIds_.
    if (entry.count++ == 0)
        entry.feature = order_.back();
    else if (entry.count == 2)
        ++sharedIds_;
    // A list emptied by Remove has highestId_ 0, which a first id of -5 would not exceed; hence
    // the size test.
    if (order_.size() == 1 || id > highestId_) highestId_ = id;
}

void FeatureList::BuildTable()
{
    byId_.clear();
    byId_.reserve(order_.size());
    sharedIds_ = 0;
    highestId_ = 0;
    // Front to back, so the first holder met is the earliest. Ids 4, 9, 4 give id 4 a count of 2,
    // sharedIds_ 1 and highestId_ 9.
    for (size_t i = 0; i < order_.size(); ++i) {
        const int32_t id = order_[i]->attributes.id;
        IdEntry& entry = byId_[id];
        if (entry.count++ == 0)
            entry.feature = order_[i];
        else if (entry.count == 2)
            ++sharedIds_;
        if (i == 0 || id > highestId_) highestId_ = id;
    }
}

CFeature* FeatureList::FindById(int32_t id) const
{
    if (ascending_) {
        // A file read in order meets each new id past the last one.
        if (order_.empty() || id > order_.back()->attributes.id) return nullptr;
        auto it = std::lower_bound(order_.begin(), order_.end(), id,
                                   [](const CFeature* f, int32_t value) { return f->attributes.id < value; });
        return it != order_.end() && (*it)->attributes.id == id ? *it : nullptr;
    }
    // The table names the earliest holder, while one in the last tenth takes precedence, so a
    // single shared id sends every lookup to the scan.
    if (sharedIds_ == 0) {
        auto it = byId_.find(id);
        return it == byId_.end() ? nullptr : it->second.feature;
    }
    return ScanForId(id);
}

CFeature* FeatureList::ScanForId(int32_t id) const
{
    const size_t n = order_.size();
    // Rounded to nearest: of 26 features places 23 to 25 are searched first; 4 features give 0,
    // and only the full pass runs.
    const size_t tenth = static_cast<size_t>(static_cast<double>(n) * 0.1 + 0.5);
    // Recent features are the likely ones: look at the last tenth first.
    for (size_t i = n - std::min(tenth, n); i < n; ++i)
        if (order_[i]->attributes.id == id) return order_[i];
    for (size_t i = 0; i < n; ++i)
        if (order_[i]->attributes.id == id) return order_[i];
    return nullptr;
}

std::vector<CFeature*>::const_iterator FeatureList::Position(const CFeature* feature) const
{
    if (ascending_) {
        // The id leads straight to the feature.
        auto it = std::lower_bound(order_.begin(), order_.end(), feature->attributes.id,
                                   [](const CFeature* f, int32_t value) { return f->attributes.id < value; });
        // Addresses are compared, so a feature of another list with the same id is not mistaken
        // for this one.
        return it != order_.end() && *it == feature ? it : order_.end();
    }
    return std::find(order_.begin(), order_.end(), feature);
}

// Called while the feature is still in the list.
void FeatureList::Unindex(const CFeature* feature)
{
    const int32_t id = feature->attributes.id;
    auto it = byId_.find(id);
    if (it == byId_.end()) return;
    IdEntry& entry = it->second;
    if (--entry.count == 0) {
        byId_.erase(it);
    } else {
        if (entry.count == 1) --sharedIds_;
        if (entry.feature == feature) {
            // The earliest other holder of the id takes its place.
            for (CFeature* f : order_)
                if (f != feature && f->attributes.id == id) {
                    entry.feature = f;
                    break;
                }
        }
    }
    // Only when the last holder of the highest id goes is a new maximum sought; the feature is
    // still in order_ and has to be skipped.
    if (id == highestId_ && !byId_.count(id)) {
        highestId_ = 0;
        bool first = true;
        for (const CFeature* f : order_) {
            if (f == feature) continue;
            if (first || f->attributes.id > highestId_) highestId_ = f->attributes.id;
            first = false;
        }
    }
}

bool FeatureList::Remove(CFeature* feature)
{
    if (!feature) return false;
    auto at = Position(feature);
    if (at == order_.end()) return false;
    // Unindex reads the feature's id and walks order_, so it comes before the erase; Free resets
    // the id, so it comes last.
    if (!ascending_) Unindex(feature);
    order_.erase(at);
    if (ascending_) highestId_ = order_.empty() ? 0 : order_.back()->attributes.id;
    pool_.Free(feature);
    return true;
}

bool FeatureList::SetId(CFeature* feature, int32_t id)
{
    if (!feature) return false;
    auto at = Position(feature);
    if (at == order_.end()) return false;
    if (ascending_) {
        // The list stays ascending only if the new id fits strictly between its neighbours: in 3,
        // 5, 9 the 5 may become 8 but not 9.
        const bool afterPrevious = at == order_.begin() || (*(at - 1))->attributes.id < id;
        const bool beforeNext = at + 1 == order_.end() || id < (*(at + 1))->attributes.id;
        feature->attributes.id = id;
        if (afterPrevious && beforeNext) {
            highestId_ = order_.back()->attributes.id;
        } else {
            ascending_ = false;
            BuildTable();
        }
        return true;
    }
    // The old id must still be in place here, as it is the key to the entry being reduced.
    Unindex(feature);
    feature->attributes.id = id;
    // Back in the table at its place in the list: the earliest holder of an
    // id is the one the table names.
    IdEntry& entry = byId_[id];
    if (entry.count++ == 0) {
        entry.feature = feature;
    } else {
        if (entry.count == 2) ++sharedIds_;
        // Whichever of the two holders comes first in the list ends the walk and is the one named.
        for (CFeature* f : order_) {
            if (f == feature) {
                entry.feature = feature;
                break;
            }
            if (f == entry.feature) break;
        }
    }
    // For a sole feature Unindex left highestId_ at 0, which would win over a negative id in the
    // max below.
    if (byId_.size() == 1 && entry.count == 1)
        highestId_ = id;
    else
        highestId_ = std::max(highestId_, id);
    return true;
}
