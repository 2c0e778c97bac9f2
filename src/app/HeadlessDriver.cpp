/*
 * Passes the headless backend a callback that steps the host.
 */
#include "app/HeadlessDriver.h"

void HeadlessDriver::Frame() {
    backend_.Frame([this](float dt) { host_.Step(dt); });
}
