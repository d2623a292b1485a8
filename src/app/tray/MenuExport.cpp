/*
 * Mirrors a QMenu on D-Bus without keeping a copy of it. The DBusMenu pulls: it calls entries(),
 * which reads the actions as they stand at that moment. In the other direction a click arrives as
 * a position in the menu's action list and triggers the action found there. The event filter
 * watches the menu for added, removed and changed actions, and folds a burst of them into one
 * changed() call.
 */
#include "app/tray/MenuExport.h"

#include <QActionEvent>
#include <QMenu>
#include <QTimer>

namespace {

// "&&" is a "&", "&x" makes x the mnemonic; in a dbusmenu label "_" does that and "__" is a "_".
QString labelOf(const QString& text) {
    QString label;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // "&Save && quit_now" becomes "_Save & quit__now". A lone "&" at the very end has nothing
        // to mark and is kept as it is.
        if (c == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
            if (text.at(i) != QLatin1Char('&'))
                label += QLatin1Char('_');
            label += text.at(i);
        } else if (c == QLatin1Char('_')) {
            label += QStringLiteral("__");
        } else {
            label += c;
        }
    }
    return label;
}

// The keys of the first sequence, as dbusmenu names them: "Control", "Shift", "Alt", "Super".
QStringList keysOf(const QKeySequence& sequence) {
    if (sequence.isEmpty())
        return {};
    // Portable text keeps the key names independent of the user's language: Ctrl+Shift+Q gives
    // Control, Shift, Q.
    QStringList keys = QKeySequence(sequence[0])
                           .toString(QKeySequence::PortableText)
                           .split(QLatin1Char('+'), Qt::SkipEmptyParts);
    for (QString& key : keys) {
        if (key == QLatin1String("Ctrl"))
            key = QStringLiteral("Control");
        else if (key == QLatin1String("Meta"))
            key = QStringLiteral("Super");
    }
    return keys;
}

} // namespace

MenuExport::MenuExport(QMenu& menu, QObject* parent)
    : QObject(parent)
    , m_menu(menu)
    , m_dbus(new DBusMenu([this] { return entries(); }, this)) {
    connect(m_dbus, &DBusMenu::clicked, this, [this](int index) {
        const QList<QAction*> actions = m_menu.actions();
        // The menu may have shrunk since the tray read it, so the index is checked against the
        // actions of now.
        if (index >= 0 && index < actions.size())
            actions.at(index)->trigger();
    });
    m_menu.installEventFilter(this);
}

MenuEntry MenuExport::entryOf(const QAction& action) {
    MenuEntry entry;
    entry.separator = action.isSeparator();
    entry.label = entry.separator ? QString() : labelOf(action.text());
    entry.enabled = action.isEnabled();
    entry.visible = action.isVisible();
    entry.checkable = action.isCheckable();
    entry.checked = action.isChecked();
    entry.shortcut = keysOf(action.shortcut());
    return entry;
}

std::vector<MenuEntry> MenuExport::entries() const {
    std::vector<MenuEntry> out;
    // Separators and hidden actions get an entry too, so that positions here match the indexes the
    // click handler looks up.
    for (const QAction* action : m_menu.actions())
        out.push_back(entryOf(*action));
    return out;
}

bool MenuExport::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == &m_menu && !m_pending &&
        (type == QEvent::ActionAdded || type == QEvent::ActionRemoved ||
         type == QEvent::ActionChanged)) {
        // A rebuild changes many actions at once: announce once, after it.
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before the announcement, so that a change made during it is announced in its
            // turn.
            m_pending = false;
            m_dbus->changed();
        });
    }
    return QObject::eventFilter(watched, event);
}
