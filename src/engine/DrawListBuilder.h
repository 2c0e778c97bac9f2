#pragma once
// A frame's picture as a draw list: canvases of negative sort order, then the world's
// pictures in their sorting order, then the other canvases in sort order; each UI tree is
// drawn parent first, clipped by the scroll views around it. Building never changes state.
class World;
struct DrawList;

void BuildDrawList(World& world, DrawList& out);
