#pragma once
// Keeps one background holder (the object tagged "BGS" with the level backdrops)
// alive across scene changes; a copy brought by a later load removes itself.
#include "engine/Component.h"
#include "engine/GameObject.h"

class BackGroundBase : public Component {
public:
    static BackGroundBase* Instance() { return _instance.get(); }

    void Awake() override;
    void Start() override;

private:
    static inline Ref<BackGroundBase> _instance;
};
