/*
 * Shows the program's name above one line of text that follows the store. Each change signal
 * rebuilds that line from the store's current state, so nothing is cached here.
 */
#include "app/RootView.h"

#include "core/AppStore.h"

#include <QLabel>
#include <QVBoxLayout>

RootView::RootView(AppStore& store, QWidget* parent)
    : QWidget(parent)
    , m_store(store) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xF7, 0xF7, 0xF5));
    palette.setColor(QPalette::WindowText, QColor(0x1D, 0x1D, 0x1F));
    setPalette(palette);

    auto* name = new QLabel(QStringLiteral("Orvex"), this);
    name->setTextFormat(Qt::PlainText);
    name->setAlignment(Qt::AlignCenter);
    QFont font = name->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.6);
    name->setFont(font);

    m_state = new QLabel(this);
    // The line may show the store's error text, which must not be read as markup.
    m_state->setTextFormat(Qt::PlainText);
    m_state->setAlignment(Qt::AlignCenter);
    m_state->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(name);
    layout->addWidget(m_state);
    layout->addStretch();

    connect(&m_store, &AppStore::changed, this, &RootView::showState);
    // The signal reports only later changes, so the first text is set here.
    showState();
}

// The first match wins: a missing token hides everything else, and a running refresh hides an
// earlier error. With three zones and none of these, the line reads "Zones: 3".
void RootView::showState() {
    QString text;
    if (!m_store.hasToken())
        text = QStringLiteral("No API token yet.");
    else if (m_store.loading())
        text = QStringLiteral("Refreshing…");
    else if (m_store.error())
        text = *m_store.error();
    else
        text = QStringLiteral("Zones: %1").arg(m_store.zones().size());
    m_state->setText(text);
}
