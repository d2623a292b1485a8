#pragma once

// The bucket browser: one folder of an R2 bucket as the store's browse state holds it, folders
// (with their measured sizes) and then files in one painted list, further pages on request.
// Back goes up a folder, and from the bucket's root to the R2 screen. Keys and names are
// outside text: each row shows them on one line (see Kit::oneLine), cut at the end.

#include "access/RestModels.h"
#include "core/StoreTypes.h"
#include "kit/PaintedList.h"
#include "screens/ScreenView.h"

#include <QLocale>
#include <QTimeZone>

#include <optional>
#include <vector>

class DashboardLink;
class ErrorNote;
class FooterNote;
class HLButton;
class SubHeader;
namespace AccountParts {
class BodyText;
}

class BucketView : public ScreenView {
    Q_OBJECT
public:
    BucketView(ScreenContext context, QString name, QWidget* parent = nullptr);

    const QString& name() const { return m_name; }

    // What the screen shows for a browse state.
    struct Look {
        QString trailing; // the header's trailing text: "/" and the folder
        std::optional<QString> error;
        std::vector<Kit::ListRow> rows; // the folders, then the files
        std::optional<QString> more;    // the button's title while there is a further page
        bool moreEnabled = false;
        std::optional<QString> bodyText; // in place of the list when nothing is listed
        QString footer;                  // "2 folders · 5 files"
        QString dashboardPath;           // `dashboardPath(account, name)`

        bool operator==(const Look&) const = default;
    };
    // The browse state of the bucket `name` of the store's `account`.
    static Look look(const BrowseState& browse, const std::optional<Account>& account,
                     const QString& name, const QLocale& locale, const QTimeZone& zone);
    // The bucket's page in the dashboard: the account's id, "/r2/default/buckets/" and the name.
    static QString dashboardPath(const std::optional<Account>& account, const QString& name);
    // The file rows alone: they change only with a new page, while the folder rows change as
    // each folder's measurement arrives.
    static std::vector<Kit::ListRow> fileRows(const BrowseState& browse, const QLocale& locale,
                                              const QTimeZone& zone);

    // A folder's and a file's title under the current folder (its prefix cut off by length).
    static QString folderTitle(const QString& folder, const QString& prefix);
    static QString fileTitle(const QString& key, const QString& prefix);
    // A folder row's subtitle: "Calculating…" until it is measured, "≥ " before both figures
    // when the measurement stopped at its page limit.
    static QString sizeText(const std::optional<FolderSize>& size);
    // A file row's subtitle: the size, and the date of its last change in the local time zone.
    static QString fileText(const S3Object& object, const QLocale& locale, const QTimeZone& zone);
    // The locale's medium date: its long date without the weekday and with the month's short
    // name ("May 6, 2024", "6 May 2024", "6. Mai 2024").
    static QString mediumDate(const QDate& date, const QLocale& locale);

    // Row ids: a folder's and a file's, so that a folder and a file never share one.
    static QString folderId(const QString& folder) { return QStringLiteral("d") + folder; }
    static QString fileId(const QString& key) { return QStringLiteral("f") + key; }

    // ---- For tests ----
    SubHeader* header() const { return m_header; }
    ErrorNote* errorNote() const { return m_error; }
    Kit::PaintedList* list() const { return m_list; }
    HLButton* moreButton() const { return m_more; }
    AccountParts::BodyText* bodyText() const { return m_bodyText; }
    FooterNote* footerNote() const { return m_footer; }
    DashboardLink* dashboardLink() const { return m_link; }

protected:
    void sync() override;

private:
    // The look with the file rows made already.
    static Look look(const BrowseState& browse, const std::vector<Kit::ListRow>& files,
                     const QString& path);
    void apply(const Look& look);
    static QCoro::Task<> loadMore(TaskGuard<BucketView> self);
    void activate(const QString& id);

    QString m_name;
    SubHeader* m_header;
    ErrorNote* m_error;
    Kit::PaintedList* m_list;
    HLButton* m_more;
    AccountParts::BodyText* m_bodyText;
    FooterNote* m_footer;
    DashboardLink* m_link;
    // What the last look was made from: the browse state and the dashboard path.
    std::optional<BrowseState> m_shown;
    QString m_shownPath;
    std::vector<Kit::ListRow> m_fileRows; // the file rows of `m_shown`
};
