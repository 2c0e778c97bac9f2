#pragma once
// The kind a coin on screen belongs to. It keeps the catalogue entry alive, so a coin
// that is still flying when a reset or a prestige rebuilds the catalogue goes on
// holding its old entry instead of a dangling one. It takes the raw entry pointers
// the selection operations hand out.
#include <cstddef>
#include <memory>

#include "game/coins/CoinBaseRuntime.h"

class CoinKindRef {
public:
    CoinKindRef() = default;
    CoinKindRef(std::nullptr_t) {}       // NOLINT: implicit, like clearing a pointer
    CoinKindRef(CoinBaseRuntime* entry)  // NOLINT: implicit on purpose
        : entry_(entry ? entry->weak_from_this().lock() : nullptr) {
        // An entry that no shared_ptr owns (a test's local) is held without owning it.
        if (entry && !entry_) entry_ = std::shared_ptr<CoinBaseRuntime>(std::shared_ptr<void>(), entry);
    }
    CoinKindRef(std::shared_ptr<CoinBaseRuntime> entry) : entry_(std::move(entry)) {}  // NOLINT

    CoinBaseRuntime* get() const { return entry_.get(); }
    CoinBaseRuntime* operator->() const { return entry_.get(); }
    CoinBaseRuntime& operator*() const { return *entry_; }
    explicit operator bool() const { return entry_ != nullptr; }

private:
    std::shared_ptr<CoinBaseRuntime> entry_;
};
