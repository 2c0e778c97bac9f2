/*
 * Keeps a duplicate-free list of listener pointers and passes each ad event to them in order of
 * registration. The list does not own the listeners, so each must be removed before it is
 * destroyed.
 */
#include "services/AdsListeners.h"

#include <algorithm>

void AdsListeners::Add(IAdsListener* l) {
    if (l && !Contains(l)) list_.push_back(l);
}

void AdsListeners::Remove(IAdsListener* l) { list_.erase(std::remove(list_.begin(), list_.end(), l), list_.end()); }

bool AdsListeners::Contains(IAdsListener* l) const { return std::find(list_.begin(), list_.end(), l) != list_.end(); }

template <class F>
void AdsListeners::Each(F f) {
    // A listener added by a handler is not in the copy and first hears the next event.
    auto snapshot = list_;
    for (IAdsListener* l : snapshot)
        if (Contains(l)) f(l);
}

void AdsListeners::Ready(const std::string& p) {
    Each([&](IAdsListener* l) { l->OnAdReady(p); });
}
void AdsListeners::Started(const std::string& p) {
    Each([&](IAdsListener* l) { l->OnAdDidStart(p); });
}
void AdsListeners::Error(const std::string& m) {
    Each([&](IAdsListener* l) { l->OnAdDidError(m); });
}
void AdsListeners::Finished(const std::string& p, ShowResult r) {
    Each([&](IAdsListener* l) { l->OnAdDidFinish(p, r); });
}
