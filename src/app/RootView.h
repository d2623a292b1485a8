#pragma once

#include <QWidget>

class AppStore;
class QLabel;

// The popover's content until the screens are in place: the program's name and a line on the
// store's state. It keeps a reference to the store, which outlives it.
class RootView : public QWidget {
    Q_OBJECT
public:
    explicit RootView(AppStore& store, QWidget* parent = nullptr);

private:
    void showState();

    AppStore& m_store;
    QLabel* m_state;
};
