#pragma once

// A value a control shows and changes but does not own: it reads it through `get` and writes
// through `set`, so the owner (a screen, or the store's preferences) sees each change at once.

#include <functional>
#include <memory>

namespace Kit {

template <class T> struct Binding {
    std::function<T()> get;
    std::function<void(T)> set;

    // A value that cannot be changed from the control.
    static Binding constant(T value) {
        return {[value] { return value; }, [](T) {}};
    }
    // A value held by the binding itself (previews and tests).
    static Binding stored(T initial) {
        auto cell = std::make_shared<T>(std::move(initial));
        return {[cell] { return *cell; }, [cell](T v) { *cell = std::move(v); }};
    }
};

} // namespace Kit
