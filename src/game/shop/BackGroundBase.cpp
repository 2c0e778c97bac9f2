#include "game/shop/BackGroundBase.h"

#include "engine/World.h"

void BackGroundBase::Awake() {
    if (BackGroundBase* first = _instance.get(); first && first != this) {
        gameObject()->SetActive(false);  // not drawn in the frame before it goes
        world().Destroy(gameObject());
        return;
    }
    _instance = this;
}

void BackGroundBase::Start() { world().DontDestroyOnLoad(gameObject()); }
