#pragma once
// The listeners registered with an ads service. Notifications go to a snapshot of the
// list, skipping any listener removed meanwhile (a listener may go away in a handler).
#include <string>
#include <vector>

#include "services/Ads.h"

class AdsListeners {
public:
    void Add(IAdsListener* l);
    void Remove(IAdsListener* l);
    bool Contains(IAdsListener* l) const;
    size_t Count() const { return list_.size(); }

    void Ready(const std::string& placementId);
    void Started(const std::string& placementId);
    void Error(const std::string& message);
    void Finished(const std::string& placementId, ShowResult result);

private:
    template <class F>
    void Each(F f);
    std::vector<IAdsListener*> list_;
};
