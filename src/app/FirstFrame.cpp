#include "app/FirstFrame.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// Lives under the context until it has run the task once.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* window, QObject* context, std::function<void()> task,
               std::chrono::milliseconds latest)
        : QObject(context)
        , m_task(std::move(task)) {
        if (window)
            window->installEventFilter(this);
        QTimer::singleShot(window ? latest : std::chrono::milliseconds(0), this,
                           [this] { fire(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The window's own paint comes first; its children and the flush to the screen follow in
        // the same turn of the event loop, so the task starts after them.
        if (event->type() == QEvent::Paint && !m_posted) {
            m_posted = true;
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { fire(); });
        }
        return false;
    }

private:
    void fire() {
        if (!m_task)
            return;
        const std::function<void()> task = std::exchange(m_task, nullptr);
        deleteLater();
        task();
    }

    std::function<void()> m_task;
    bool m_posted = false;
};

} // namespace

void afterFirstFrame(QWidget* window, QObject* context, std::function<void()> task,
                     std::chrono::milliseconds latest) {
    new FirstPaint(window, context, std::move(task), latest);
}
