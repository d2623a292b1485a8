#pragma once

// Keeps a view in step with the store: after any number of `changed()` signals in one turn of
// the event loop the view's refresh runs once, in the next turn. The view updates its widgets in
// place, so focus, hover and text being typed survive.

#include <QObject>

#include <functional>

class AppStore;

namespace Kit {

class StoreWatch : public QObject {
    Q_OBJECT
public:
    // Lives as long as `owner`.
    StoreWatch(AppStore* store, QObject* owner, std::function<void()> refresh);

    bool pending() const { return m_pending; }

private:
    void schedule();

    std::function<void()> m_refresh;
    bool m_pending = false;
};

} // namespace Kit
