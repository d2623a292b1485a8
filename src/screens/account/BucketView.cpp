/*
 * Turns a bucket's browse state into rows, texts and button states, and writes them to the
 * widgets. `sync()` compares the store's state and the dashboard path with the last ones shown,
 * makes the file rows again where needed, has `look()` compose a plain value and `apply()` copy it
 * into the widgets. User actions go the other way: going up, opening a folder and loading more
 * call the store, and the screen changes when a later `sync()` finds a new state.
 */
#include "screens/account/BucketView.h"

#include "access/Fmt.h"
#include "core/AppStore.h"
#include "kit/Buttons.h"
#include "kit/Headers.h"
#include "kit/Pills.h"
#include "kit/PlainText.h"
#include "kit/RowDecor.h"
#include "kit/Screen.h"
#include "kit/Titles.h"
#include "screens/account/Parts.h"

#include <QRegularExpression>

using namespace AccountParts;

namespace {

const QString kDot = QStringLiteral(" \u00b7 ");

// The size is looked up by the whole folder string, not by the shown title. A folder without an
// entry passes `nullopt`, which `sizeText()` turns into the waiting text, so the row is there
// before its figures are.
Kit::ListRow folderRow(const QString& folder, const BrowseState& browse) {
    Kit::RowDecor decor;
    decor.symbol = "folder";
    decor.chevron = true;
    const auto size = browse.sizes.constFind(folder);
    return Kit::ListRow{
        BucketView::folderId(folder), BucketView::folderTitle(folder, browse.prefix),
        BucketView::sizeText(size == browse.sizes.constEnd() ? std::nullopt
                                                             : std::optional<FolderSize>(*size)),
        QString(), Kit::DecorPainter::data(decor)};
}

Kit::ListRow fileRow(const S3Object& object, const BrowseState& browse, const QLocale& locale,
                     const QTimeZone& zone) {
    Kit::RowDecor decor;
    decor.symbol = "doc";
    Kit::ListRow row{
        BucketView::fileId(object.key), BucketView::fileTitle(object.key, browse.prefix),
        BucketView::fileText(object, locale, zone), QString(), Kit::DecorPainter::data(decor)};
    row.inert = true; // a file opens nothing
    return row;
}

} // namespace

// With the prefix "a/" the folder "a/b/" leaves "b/"; its slash is cut and one is put back, so the
// title ends in a slash whether or not the folder did. The cut is by length alone, so `folder`
// must start with `prefix`.
QString BucketView::folderTitle(const QString& folder, const QString& prefix) {
    QString rest = folder.mid(prefix.size());
    if (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    return Kit::oneLine(rest + QLatin1Char('/'));
}

QString BucketView::fileTitle(const QString& key, const QString& prefix) {
    QString rest = key.mid(prefix.size());
    if (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    return Kit::oneLine(rest);
}

QString BucketView::sizeText(const std::optional<FolderSize>& size) {
    if (!size)
        return QStringLiteral("Calculating\u2026");
    const QString mark = size->partial ? QStringLiteral("\u2265 ") : QString();
    return mark + Fmt::bytes(size->bytes) + kDot + mark + Fmt::grouped(double(size->count)) +
           QStringLiteral(" objects");
}

QString BucketView::fileText(const S3Object& object, const QLocale& locale, const QTimeZone& zone) {
    const QString size = Fmt::bytes(object.size);
    if (!object.modified || !object.modified->isValid())
        return size;
    // The time zone is applied before the date is taken: 23:30 UTC on May 6 is already May 7 two
    // hours further east.
    return size + kDot + mediumDate(object.modified->toTimeZone(zone).date(), locale);
}

QString BucketView::mediumDate(const QDate& date, const QLocale& locale) {
    // The weekday with the commas and spaces that part it from the rest, first or last (or, in
    // a rare format, within: then only those before it go).
    static const QRegularExpression weekday(
        QStringLiteral("^dddd[,\\s]*|[,\\s]*dddd$|[,\\s]*dddd"));
    // Works on the format, not on the finished text: "dddd, MMMM d, yyyy" loses the weekday and
    // becomes "MMMM d, yyyy", then "MMM d, yyyy".
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(date, format.trimmed());
}

std::vector<Kit::ListRow> BucketView::fileRows(const BrowseState& browse, const QLocale& locale,
                                               const QTimeZone& zone) {
    std::vector<Kit::ListRow> rows;
    rows.reserve(browse.files.size());
    for (const S3Object& object : browse.files)
        rows.push_back(fileRow(object, browse, locale, zone));
    return rows;
}

QString BucketView::dashboardPath(const std::optional<Account>& account, const QString& name) {
    return (account ? account->id : QString()) + QStringLiteral("/r2/default/buckets/") + name;
}

BucketView::Look BucketView::look(const BrowseState& browse, const std::optional<Account>& account,
                                  const QString& name, const QLocale& locale,
                                  const QTimeZone& zone) {
    return look(browse, fileRows(browse, locale, zone), dashboardPath(account, name));
}

BucketView::Look BucketView::look(const BrowseState& browse, const std::vector<Kit::ListRow>& files,
                                  const QString& path) {
    Look look;
    look.trailing = Kit::oneLine(QStringLiteral("/") + browse.prefix);
    look.error = browse.error;
    look.rows.reserve(std::size_t(browse.folders.size()) + files.size());
    for (const QString& folder : browse.folders)
        look.rows.push_back(folderRow(folder, browse));
    look.rows.insert(look.rows.end(), files.begin(), files.end());
    // Listed rows stay visible during loading, and the button for the next page shows the wait
    // instead. Without rows the text says loading or empty; after a failed listing it stays unset,
    // so that an error is not taken for an empty folder.
    if (!look.rows.empty()) {
        if (browse.more) {
            look.more =
                browse.loading ? QStringLiteral("Loading\u2026") : QStringLiteral("Load more");
            look.moreEnabled = !browse.loading;
        }
    } else if (browse.loading) {
        look.bodyText = QStringLiteral("Loading\u2026");
    } else if (!browse.error) {
        look.bodyText = QStringLiteral("This folder is empty.");
    }
    look.footer = QString::number(browse.folders.size()) + QStringLiteral(" folders \u00b7 ") +
                  QString::number(browse.files.size()) + QStringLiteral(" files");
    look.dashboardPath = path;
    return look;
}

BucketView::BucketView(ScreenContext context, QString name, QWidget* parent)
    : ScreenView(std::move(context), parent)
    , m_name(std::move(name)) {
    // `name` has been moved from at this point, so the constructor reads `m_name`.
    m_header = new SubHeader(Kit::oneLine(m_name), QString(), QStringLiteral("/"), true,
                             [this] { writableStore().browseUp(); });
    Screen* frame = setScaffold(m_header, nullptr);

    m_error = hiddenErrorNote();
    frame->addContent(m_error);

    m_list = new Kit::PaintedList;
    m_list->setMono({.monoSubtitle = true});
    m_list->setPainter(std::make_shared<Kit::DecorPainter>());
    m_list->setOnActivate([this](const QString& id) { activate(id); });
    m_list->hide();
    frame->addContent(m_list);

    m_more = new HLButton(QStringLiteral("Load more"), {.small = true}, [this] {
        run(loadMore(guard(this)), QStringLiteral("Listing the next page"));
    });
    m_more->hide();
    frame->addContent(m_more);

    m_bodyText = new BodyText;
    frame->addContent(m_bodyText);

    m_footer = new FooterNote(QString(), false);
    frame->addFooter(m_footer, 1);
    // No account id yet: this equals `dashboardPath()` without an account, and `apply()` sets the
    // current path.
    m_link = makeDashboardLink(QStringLiteral("Open in R2"),
                               QStringLiteral("/r2/default/buckets/") + m_name, {.small = true});
    frame->addFooter(m_link);
}

// Only folder ids start with "d": "dphotos/2024/" opens "photos/2024/", while an "f" id is
// ignored.
void BucketView::activate(const QString& id) {
    if (id.startsWith(QLatin1Char('d')))
        writableStore().browseInto(id.mid(1));
}

// Static, with the guard passed by value: the coroutine has no bare `this` and touches no widget
// after the wait. The new page reaches the screen through `sync()`.
QCoro::Task<> BucketView::loadMore(TaskGuard<BucketView> self) {
    co_await self.store->loadBrowse(true);
}

void BucketView::sync() {
    const BrowseState& browse = store().browse();
    const QString path = dashboardPath(store().account(), m_name);
    if (m_shown && *m_shown == browse && m_shownPath == path)
        return; // another part of the store changed
    // While the folders' sizes arrive one by one only the folder rows change: the file rows (a
    // thousand of them on a full page) are made again only for new files.
    const bool sameFiles =
        m_shown && m_shown->prefix == browse.prefix && m_shown->files == browse.files;
    // The prefix counts as well as the files, because the titles are cut by it. On the first pass
    // `m_shown` is empty, so the rows are made.
    if (!sameFiles)
        m_fileRows = fileRows(browse, seams().locale, seams().timeZone);
    m_shown = browse;
    m_shownPath = path;
    apply(look(browse, m_fileRows, path));
}

void BucketView::apply(const Look& look) {
    m_header->setTrailing(look.trailing);
    showError(m_error, look.error);
    setShown(m_list, !look.rows.empty());
    m_list->setRows(look.rows);
    // Title and enabled state are set only while there is a further page; otherwise the button is
    // hidden and keeps its old ones.
    if (look.more) {
        m_more->setTitle(*look.more);
        m_more->setEnabled(look.moreEnabled);
    }
    setShown(m_more, look.more.has_value());
    m_bodyText->setText(look.bodyText);
    m_footer->setText(look.footer);
    m_link->setPath(look.dashboardPath);
}
