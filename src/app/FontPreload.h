#pragma once

// Reads the font configuration on a thread of its own while the application object is made.
// Fontconfig's first use parses its configuration files and loads its caches of every installed
// font; the first text the window measures would otherwise wait for that on the main thread,
// after the connection to the display, the platform plugin and the rest of the application's
// own start, which can run meanwhile.
//
//     FontPreload fonts;              // first thing in main()
//     QApplication app(argc, argv);
//     fonts.wait();                   // before any widget measures a text

#include <thread>

class FontPreload {
public:
    FontPreload();
    ~FontPreload();
    FontPreload(const FontPreload&) = delete;
    FontPreload& operator=(const FontPreload&) = delete;

    // Returns once the configuration is read. Qt reads it on its first font look-up too, and two
    // threads reading it at once would each do the whole work, so wait before that.
    void wait();

private:
    std::thread m_thread;
};
