#pragma once
// The scene table: the scenes a world can load by build index, the load waiting for the
// end of the frame, the active scene, and the handlers that hear of loads.
#include <functional>
#include <string>
#include <vector>

class Component;
class GameObject;
class World;

struct SceneDef {
    int buildIndex;
    std::string name;
    std::function<void(World&)> build;
};

class SceneTable {
public:
    void Register(SceneDef def) { scenes_.push_back(std::move(def)); }
    /// The scene with that build index (the last registered one wins), or null.
    const SceneDef* Find(int buildIndex) const;

    void Request(int buildIndex) { pending_ = buildIndex; }
    bool Pending() const { return pending_ >= 0; }
    /// The requested build index, which is no longer pending.
    int TakePending();

    void SetActive(const SceneDef& def);
    const std::string& ActiveName() const { return activeName_; }
    int ActiveIndex() const { return activeIndex_; }

    void OnLoaded(Component* owner, std::function<void(const std::string&)> handler);
    void OnUnload(Component* owner, std::function<void(bool)> handler);
    /// Handlers of owners that are still there; a handler may register more.
    void CallUnload(bool unloaded) const;
    void CallLoaded() const;
    /// The object is removed: its components' handlers go with it.
    void DropHandlersOf(const GameObject* obj);

private:
    template <class Fn>
    struct Handler {
        Component* owner;
        Fn fn;
    };
    std::vector<SceneDef> scenes_;
    int pending_ = -1;
    int activeIndex_ = -1;
    std::string activeName_;
    std::vector<Handler<std::function<void(const std::string&)>>> loaded_;
    std::vector<Handler<std::function<void(bool)>>> unload_;
};
