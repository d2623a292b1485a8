/*
 * Initialises Fontconfig on a worker thread, which wait() or the destructor joins.
 */
#include "app/FontPreload.h"

#include <fontconfig/fontconfig.h>

FontPreload::FontPreload()
    : m_thread([] { FcInit(); }) {}

FontPreload::~FontPreload() {
    wait();
}

void FontPreload::wait() {
    if (m_thread.joinable())
        m_thread.join();
}
