/*
 * Each builder creates a UI object under the given parent, adds its components and returns the
 * part a caller is likely to wire further. The larger ones are made from the smaller: dialogs and
 * scroll lists start from Panel, and a button's caption comes from Text. Rectangles come from At
 * or Fill, except for the scroll content, which is anchored by hand.
 */
#include "scenes/UiKit.h"

namespace ui {

// The anchor is the parent's corner and the pivot the element's own middle: At(450, 100, 700, 120)
// covers x 100 to 800 and y 40 to 160.
UIRect At(float cx, float cy, float w, float h) {
    UIRect r;
    r.anchor = {0, 0};
    r.pivot = {0.5f, 0.5f};
    r.position = {cx, cy};
    r.size = {w, h};
    return r;
}

UIRect Fill() {
    UIRect r;
    r.stretch = true;
    r.size = {0, 0};
    return r;
}

GameObject* MakeCanvas(World& w, const std::string& name, int sortOrder) {
    GameObject* c = w.CreateUIObject(name, nullptr, Fill());
    c->AddComponent<Canvas>()->sortOrder = sortOrder;
    return c;
}

GameObject* Panel(World& w, GameObject* parent, const std::string& name, UIRect r, Color fill,
                  const PanelStyle& style) {
    GameObject* p = w.CreateUIObject(name, parent, r);
    auto* im = p->AddComponent<Image>();
    im->color = fill;
    im->cornerRadius = style.radius;
    im->outline = style.outline;
    im->outlineWidth = style.outlineWidth;
    return p;
}

Image* Picture(World& w, GameObject* parent, const std::string& name, UIRect r, const std::string& sprite,
               bool raycast) {
    GameObject* p = w.CreateUIObject(name, parent, r);
    auto* im = p->AddComponent<Image>();
    im->sprite = sprite;
    im->raycastTarget = raycast;
    return im;
}

Label* Text(World& w, GameObject* parent, const std::string& name, UIRect r, const std::string& text,
            const TextStyle& style) {
    GameObject* p = w.CreateUIObject(name, parent, r);
    auto* l = p->AddComponent<Label>();
    l->text = text;
    l->fontSize = style.fontSize;
    l->color = style.color;
    l->align = style.align;
    return l;
}

Button* MakeButton(World& w, GameObject* parent, const std::string& name, UIRect r, const std::string& sprite,
                   std::function<void()> onClick, const ButtonCaption& caption) {
    GameObject* b = w.CreateUIObject(name, parent, r);
    auto* im = b->AddComponent<Image>();
    im->sprite = sprite;
    // Without a picture the image is drawn as a pill: a corner radius of half the height rounds
    // the ends fully, 45 for a height of 90.
    if (sprite.empty()) {
        im->color = Color::Hex(0x3d7be0);
        im->cornerRadius = r.size.y / 2;
        im->outline = Color(0.1f, 0.1f, 0.2f, 0.8f);
        im->outlineWidth = 5;
    }
    auto* btn = b->AddComponent<Button>();
    // An empty std::function throws when called, so it is never registered.
    if (onClick) btn->AddListener(std::move(onClick));
    if (!caption.caption.empty()) {
        UIRect lr = Fill();
        // On a stretched rectangle the size is relative to the parent, so the caption is 24 units
        // narrower than the button.
        lr.size = {-24, 0};
        Text(w, b, "Caption", lr, caption.caption, {.fontSize = caption.fontSize});
    }
    return btn;
}

// Looks at direct children only and takes the first one named "Caption", the name MakeButton
// gives; renaming it there would break this lookup. A null button gives nullptr.
Label* Caption(Button* b) {
    if (!b) return nullptr;
    for (GameObject* c : b->gameObject()->Children())
        if (c->name == "Caption") return c->GetComponent<Label>();
    return nullptr;
}

ScrollList MakeScrollList(World& w, GameObject* parent, const std::string& name, UIRect r, Color fill, Vec2 contentSize,
                          float radius) {
    GameObject* view = Panel(w, parent, name, r, fill, {.radius = radius});
    auto* sv = view->AddComponent<ScrollView>();
    UIRect cr;
    // Anchor and pivot both sit at the top centre, so a change in content height extends it
    // downwards while the top edge stays put.
    cr.anchor = {0.5f, 0};
    cr.pivot = {0.5f, 0};
    cr.size = contentSize;
    GameObject* content = w.CreateUIObject("Content", view, cr);
    sv->content = content;
    return {view, sv, content};
}

GameObject* Dialog(World& w, GameObject* parent, const std::string& name, Vec2 size, Color windowColor,
                   GameObject** window) {
    // The backdrop is a panel over the whole parent, so it also keeps presses from what lies
    // behind the dialog.
    GameObject* backdrop = Panel(w, parent, name, Fill(), Color(0, 0, 0, 0.55f), {.radius = 0});
    // (540, 960) is the middle of the 1080 x 1920 canvas, so the window is centred only if the
    // parent fills the canvas.
    GameObject* win = Panel(w, backdrop, "Window", At(540, 960, size.x, size.y), windowColor,
                            {.radius = 48, .outline = Color(0.1f, 0.07f, 0.05f, 0.9f), .outlineWidth = 8});
    if (window) *window = win;
    return backdrop;
}

}  // namespace ui
